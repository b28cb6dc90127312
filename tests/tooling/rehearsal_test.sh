#!/usr/bin/env bash
# rehearsal/rehearse.py, which plays the forge's jobs here, on a small
# workflow of its own (rehearsal.yml), so that a change that breaks it
# fails CI: the first job's step is given each level's env:, the ref's
# name, the matrix entry's word and the secret, runs as root in the
# container's root with the workspace the runner's user's, on a checkout
# of the tree, and its artifact is kept, and again by a wildcard; the second job downloads it and
# deploys it as the pages. A re-run with the artifact's upload planted to
# fail fails, and the step kept for a failure attests the step's file.
# Needs root, as the rehearsal does.
#   bash tests/tooling/rehearsal_test.sh
. "$(dirname "$0")/../preamble.sh"
state=$work/state
printf 'a throwaway secret' >"$work/secret"
# On the forge's runner the job is itself in a container, whose cgroup
# takes no child with a memory limit: the rehearsal runs unbounded there.
bounds=()
if [ "${GITHUB_ACTIONS:-}" = true ]; then
  bounds=(--unbounded)
  echo "on the forge's runner: the rehearsal's memory unbounded"
fi
# rehearse JOB [ARGS...]: the job of the fixture, its output in $work/JOB.log.
rehearse() {
  local job=$1
  shift
  status=0
  python3 "$top/rehearsal/rehearse.py" "$top/tests/tooling/rehearsal.yml" "$job" --state "$state" \
    ${bounds[@]+"${bounds[@]}"} "$@" >"$work/$job.log" 2>&1 || status=$?
}

rehearse make --matrix one --secret REHEARSAL_SECRET="$work/secret"
[ "$status" = 0 ] || fail "the job make: status $status: $(tail -n 20 "$work/make.log")"
said=$(cat "$state/artifacts/1/said/said" 2>/dev/null || true)
[ "$said" = "workflow job step
main
first
a throwaway secret
0
1001
the tree" ] || fail "the job make's step was given:
$said"
cmp -s "$state/artifacts/1/by-wildcard/said" "$state/artifacts/1/said/said" ||
  fail "the job make's upload by a wildcard kept $(ls "$state/artifacts/1/by-wildcard" 2>/dev/null)"
echo "the job make: each level's env:, the expressions, root in its root, the runner's workspace, its artifacts"

rehearse use
[ "$status" = 0 ] && cmp -s "$state/pages/said" "$state/artifacts/1/said/said" ||
  fail "the job use: status $status, the pages hold $(ls "$state/pages" 2>/dev/null): $(tail -n 20 "$work/use.log")"
echo "the job use: the artifact downloaded and deployed as the pages"

rehearse make --matrix one --attempt 2 --secret REHEARSAL_SECRET="$work/secret" --env REHEARSE_FAIL=actions/upload-artifact
sum=$(sha256sum <"$state/artifacts/1/said/said" | cut -d' ' -f1)
[ "$status" != 0 ] && grep -q "^$sum  out/said$" "$state/attestations" 2>/dev/null ||
  fail "a re-run whose upload fails: status $status, attested $(cat "$state/attestations" 2>/dev/null): $(tail -n 20 "$work/make.log")"
echo "a re-run whose upload fails: the job fails, and its step for a failure runs"
[ "$failures" = 0 ] || exit 1
