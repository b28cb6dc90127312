#!/bin/sh
# Starts (or stops) the Wine server that the Windows tests share, in the
# throwaway prefix named by WINEPREFIX: the prefix is made whole first, then
# one server stays for all the tests. Its streams go to /dev/null: a Wine
# process that inherited a test's pipes would hold that test open for seconds.
set -eu
case "${1:-}" in
  start)
    mkdir -p "$WINEPREFIX"
    # The session's runtime folder, where the tests name one: the user's
    # alone, as a desktop gives it.
    if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
      mkdir -p "$XDG_RUNTIME_DIR"
      chmod 700 "$XDG_RUNTIME_DIR"
    fi
    # A server left by an interrupted run would keep the one below waiting.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineboot --init </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1
    # Wine's services start now, with these quiet streams, rather than with
    # the first test's pipes.
    wine wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    # The server of this prefix alone, none other.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: wine_server.sh start|stop" >&2
    exit 2
    ;;
esac
