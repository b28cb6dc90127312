#!/usr/bin/env bash
# CI's runner (make ci), with a stand-in for the make that runs each step's
# goal, which only notes when the goal starts and ends: steps that share
# nothing run side by side, a step waits for those it comes after, a failed
# step is named with its whole log while the others still finish and
# report, and what it does not know it refuses.
#   bash tests/tooling/ci_test.sh
. "$(dirname "$0")/../preamble.sh"

# Each step's goals, in place of make's: "start GOAL" and "end GOAL" in
# events for each; FAIL names the goals that fail; WAIT="A:B" makes goal A wait
# until B has started, at most 60 s.
cat >"$work/goal.sh" <<'EOF2'
#!/bin/sh
cd "$(dirname "$0")"
for goal; do
  case $goal in *=*) continue ;; esac
  echo "start $goal" >>events
  echo "$goal $(nice)" >>niceness
  case " $WAIT " in
  *" $goal:"*)
    other=$(echo " $WAIT " | sed "s/.* $goal:\([^ ]*\) .*/\1/")
    tries=0
    until grep -qx "start $other" events; do
      tries=$((tries + 1))
      [ $tries -le 600 ] || { echo "$other never started beside $goal"; exit 4; }
      sleep 0.1
    done
    ;;
  esac
  echo "the log of $goal"
  echo "end $goal" >>events
  case " $FAIL " in *" $goal "*) echo "planted failure in $goal" >&2 && exit 3 ;; esac
done
exit 0
EOF2
# run NAME [STEP...] -- ENV...: make ci, for the steps named (all, if
# none), with the stand-in's environment ENV; its output in NAME.out and
# its status in $status.
run() {
  local name=$1 steps=()
  shift
  while [ "$1" != -- ]; do
    steps+=("$1")
    shift
  done
  shift
  rm -rf "$work/events" "$work/niceness" "$work/logs"
  status=0
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$@" make --no-print-directory -C "$top" ci STEPS="${steps[*]}" CI_LOGS="$work/logs" \
    CI_MAKE="sh $work/goal.sh" >"$work/$name.out" 2>&1 || status=$?
}
steps=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C "$top" ci LIST=yes | cut -f1)
[ "$(wc -l <<<"$steps")" -gt 10 ] || fail "make ci LIST=yes names only $(wc -l <<<"$steps") steps"

# A planted failure: named, its whole log shown, the steps after it not
# run, and every other step run to its end and reported.
run planted -- FAIL=packages CI_JOBS=4
out=$work/planted.out
[ "$status" = 2 ] || fail "a failed step: make ci exited $status"
grep -q -- "^---- FAILED: packages (make packages " "$out" || fail "the failed step is not named at the end"
grep -A3 -- "the whole log of the failed step packages" "$out" | grep -qx "planted failure in packages" ||
  fail "the failed step's whole log is not shown"
for name in web windows signing debian-rebuild check-packages piuparts; do
  grep -qE "^$name +not run " "$out" || fail "$name, after the failed step, is not reported as not run"
  ! grep -qx "start ${name}" "$work/events" || fail "$name ran after the step it comes after failed"
done
for name in test asan tidy fuzz format dist platforms; do
  grep -qE "^$name +ok, " "$out" || fail "$name, which shares nothing with the failed step, did not pass"
done
[ "$(grep -cE '^[a-z0-9-]+ +(ok,|FAILED,|not run)' "$out")" = "$(wc -l <<<"$steps")" ] ||
  fail "the table has not one line for each step"
echo "a planted failure is named with its whole log; the others finish and report"

# Side by side: the web step passes only while the Windows one runs beside
# it; both wait for the release, which builds their trees, and the signed
# release for the Windows suite.
run together -- WAIT=test-web:test-windows CI_JOBS=4
[ "$status" = 0 ] || fail "with room for four steps, the web and Windows steps did not run side by side: $(cat "$work/together.out")"
line() { grep -nx "$1" "$work/events" | cut -d: -f1; }
for order in "packages test-web" "packages test-windows" "test-windows test-signing"; do
  read -r before after <<<"$order"
  [ "$(line "end $before")" -lt "$(line "start $after")" ] || fail "make $after started before make $before had ended"
done
echo "steps that share nothing run side by side; a step waits for the steps it comes after"
# The longest chains' steps take the machine's time first; the others make
# way for them.
base=$(nice)
for pair in "debian-armhf $base" "packages $base" "test-web $base" "test 19" "test-windows 19"; do
  grep -qx "$pair" "$work/niceness" || fail "make ${pair% *} did not run at niceness ${pair#* }: $(grep "^${pair% *} " "$work/niceness")"
done
echo "the longest chains' steps run first in the machine's time, the others niced"

# One at a time: every step ends before the next starts.
run alone -- CI_JOBS=1
[ "$status" = 0 ] || fail "one step at a time: make ci exited $status"
awk '$1 == "start" { if (running) bad = 1; running = 1 } $1 == "end" { running = 0 } END { exit bad }' \
  "$work/events" || fail "with CI_JOBS=1, two steps ran at once"
echo "CI_JOBS=1 runs one step at a time"

# Only the steps named, and a step it does not know refused.
run named format test -- CI_JOBS=2
[ "$status" = 0 ] && [ "$(sort "$work/events" | tr '\n' ' ')" = "end format-check end test start format-check start test " ] ||
  fail "the steps format and test ran: $(tr '\n' ' ' <"$work/events")"
run unknown format no-such-step --
[ "$status" = 2 ] && grep -q "make ci: no step no-such-step" "$work/unknown.out" && [ ! -e "$work/events" ] ||
  fail "an unknown step: status $status, $(cat "$work/unknown.out")"
echo "only the named steps run, and an unknown one is refused"

[ "$failures" = 0 ] || exit 1
echo "CI's runner runs its steps side by side and reports every one"
