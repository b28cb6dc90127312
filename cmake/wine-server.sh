#!/bin/sh
# Starts (or stops) the Wine server that the Windows tests share, in the
# prefix named by WINEPREFIX. Its streams go to /dev/null: a Wine process
# that inherited a test's pipes would hold that test open for seconds.
set -eu
case "${1:-}" in
  start)
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: wine-server.sh start|stop" >&2
    exit 2
    ;;
esac
