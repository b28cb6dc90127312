# What every shell test of the tooling and of the release opens with,
# sourced first, as `. "$(dirname "$0")/../preamble.sh"`: bash's strict
# mode; `top`, the checkout's top; `work`, a folder of the test's own,
# removed when the test exits, whatever happened, after what `on_exit
# COMMAND` adds (in the order added); and `fail` and `stop`
# (tools/faults.sh).
set -euo pipefail
top=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
work=$(mktemp -d)
preamble_cleanup=
on_exit() { preamble_cleanup="$preamble_cleanup$1; "; }
trap 'eval "$preamble_cleanup" || true; rm -rf --one-file-system "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../tools/faults.sh"
