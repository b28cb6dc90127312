#!/bin/sh
# Fuzzes from the committed corpus for a number of seconds. New inputs and
# any finding go to a throwaway folder, so the corpus stays as committed;
# a finding fails the run and is kept in fuzz/findings/ to become a unit test.
#   fuzz/run.sh FUZZER SECONDS
set -eu
fuzzer=$1 seconds=$2
corpus=$(dirname "$0")/corpus
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT
if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/" "$work" "$corpus"; then
  mkdir -p "$(dirname "$0")/findings"
  cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* \
    "$(dirname "$0")/findings/" 2>/dev/null || true
  echo "FAIL: the fuzzer found an input that breaks the game: see fuzz/findings/" >&2
  exit 1
fi
