# How the project's shell scripts say a fault, sourced: the tests and
# checks (tests/preamble.sh sources it), the set-up, the release's and the
# rehearsal's scripts. `fail` says it in one FAIL line and counts it in
# `failures`, so that a test goes on to its other checks and ends with
# `[ "$failures" = 0 ] || exit 1`; `stop` says it on standard error and
# ends the script with status 1, where nothing after it could be done. Each
# line opens with the script's `fault_prefix`, where it sets one, and
# "FAIL: " otherwise.
failures=0
fail() {
  echo "${fault_prefix-FAIL: }$*"
  failures=$((failures + 1))
}
stop() {
  echo "${fault_prefix-FAIL: }$*" >&2
  exit 1
}
