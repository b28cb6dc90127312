#!/usr/bin/env bash
# The end of `make ci`: a table with one line a step (its result, its time
# and its goal, and the test runner's closing line where it ran one); then
# the whole log of each failed step, named. A step with no result did not
# run, as a step it comes after failed. Exits 1 unless every step passed.
#   bash tools/ci-summary.sh LOGS NAME COMMAND [NAME COMMAND ...]
set -euo pipefail
logs=$1
shift
[ $# -gt 0 ] && [ $(($# % 2)) = 0 ] || { echo "usage: ci-summary.sh LOGS NAME COMMAND [NAME COMMAND ...]" >&2; exit 2; }
names=() commands=()
while [ $# -gt 0 ]; do
  names+=("$1") commands+=("$2")
  shift 2
done
echo
echo "== the steps:"
failed=() unfinished=()
for i in "${!names[@]}"; do
  name=${names[i]}
  if [ -f "$logs/$name.result" ]; then
    read -r status took <"$logs/$name.result"
    if [ "$status" = 0 ]; then
      result=$(printf 'ok, %4d s' "$took")
    else
      result="FAILED, $took s"
      failed+=("$i")
    fi
  else
    result="not run"
    unfinished+=("$name")
  fi
  printf '%-16s %-14s %s\n' "$name" "$result" "${commands[i]}"
  # The test runner's own closing line, so that its count shows here too.
  [ ! -f "$logs/$name.log" ] ||
    grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$' "$logs/$name.log" || true
done
for i in "${failed[@]}"; do
  echo
  echo "---- the whole log of the failed step ${names[i]} ($logs/${names[i]}.log):"
  cat "$logs/${names[i]}.log"
  echo "---- FAILED: ${names[i]} (${commands[i]})"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== FAILED:$(for i in "${failed[@]}"; do printf ' %s' "${names[i]}"; done)${unfinished[*]:+; not run: ${unfinished[*]}}"
  exit 1
fi
if [ ${#unfinished[@]} -gt 0 ]; then
  echo "== not run: ${unfinished[*]}"
  exit 1
fi
echo "== every step passed"
