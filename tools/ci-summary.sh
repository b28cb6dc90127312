#!/bin/sh
# The end of `make ci`: a table with one line a step (its result, its time
# and its goal, and the test runner's closing line where it ran one); then
# the whole log of each failed step, named. A step with no result did not
# run, as a step it comes after failed. Exits 1 unless every step passed.
#   sh tools/ci-summary.sh LOGS NAME COMMAND [NAME COMMAND ...]
set -eu
logs=$1
shift
[ $# -gt 0 ] && [ $(($# % 2)) = 0 ] || { echo "usage: ci-summary.sh LOGS NAME COMMAND [NAME COMMAND ...]" >&2; exit 2; }
echo
echo "== the steps:"
failed="" unfinished=""
set -- "$@" --
while [ "$1" != -- ]; do
  name=$1 command=$2
  shift 2
  set -- "$@" "$name" "$command"
  if [ -f "$logs/$name.result" ]; then
    read -r status took <"$logs/$name.result"
    if [ "$status" = 0 ]; then
      result=$(printf 'ok, %4d s' "$took")
    else
      result="FAILED, $took s"
      failed="$failed $name"
    fi
  else
    result="not run"
    unfinished="$unfinished $name"
  fi
  printf '%-16s %-14s %s\n' "$name" "$result" "$command"
  # The test runner's own closing line, so that its count shows here too.
  [ ! -f "$logs/$name.log" ] ||
    grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$' "$logs/$name.log" || true
done
shift
while [ $# -gt 0 ]; do
  case " $failed " in
  *" $1 "*)
    echo
    echo "---- the whole log of the failed step $1 ($logs/$1.log):"
    cat "$logs/$1.log"
    echo "---- FAILED: $1 ($2)"
    ;;
  esac
  shift 2
done
if [ -n "$failed" ]; then
  echo "== FAILED:$failed${unfinished:+; not run:$unfinished}"
  exit 1
fi
if [ -n "$unfinished" ]; then
  echo "== not run:$unfinished"
  exit 1
fi
echo "== every step passed"
