# How the shell tests and checks say a fault, sourced (tests/preamble.sh
# sources it too): `fail` says it in one FAIL line and counts it in
# `failures`, so that a test goes on to its other checks and ends with
# `[ "$failures" = 0 ] || exit 1`; `stop` says it on standard error and
# ends the script with status 1, where nothing after it could be checked.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
stop() {
  echo "FAIL: $*" >&2
  exit 1
}
