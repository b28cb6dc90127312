#!/bin/sh
# Starts (or stops) the Wine server that the Windows tests share, in the
# throwaway prefix named by WINEPREFIX: the prefix is made whole first, then
# one server stays for all the tests. Its streams go to a file beside the
# prefix, never to the test's pipes: a Wine process that inherited them would
# hold that test open for seconds. A step that fails shows what Wine said.
set -eu
# wine_step COMMAND...: COMMAND with its words in the log; a failure stops
# the start with its status and what the steps said.
wine_step() {
  echo "== $*" >>"$log"
  status=0
  "$@" </dev/null >>"$log" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    echo "wine_server.sh: $* failed ($status); what Wine said ($log):" >&2
    cat "$log" >&2
    exit 1
  fi
}
case "${1:-}" in
  start)
    mkdir -p "$WINEPREFIX"
    log=$WINEPREFIX-start.log
    : >"$log"
    # The session's runtime folder, where the tests name one: the user's
    # alone, as a desktop gives it.
    if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
      mkdir -p "$XDG_RUNTIME_DIR"
      chmod 700 "$XDG_RUNTIME_DIR"
    fi
    # A server left by an interrupted run would keep the one below waiting.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wine_step wineboot --init
    wine_step wineserver -w
    # The persistent server, whose streams are the log's for as long as it
    # runs.
    wine_step wineserver -p
    # Wine's services start now, with these quiet streams, rather than with
    # the first test's pipes.
    wine_step wine wineboot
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
