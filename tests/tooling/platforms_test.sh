#!/usr/bin/env bash
# The processors' table (tools/platforms) and what is made from it: the
# committed presets are its rows' (tools/presets.py), and a row that its
# one reader cannot read is refused in one line, not passed on.
#   bash tests/tooling/platforms_test.sh
. "$(dirname "$0")/../preamble.sh"

said=$(python3 "$top/tools/presets.py" --check 2>&1) || fail "${said#FAIL: }"
# Each cross-built row's presets, as CMake lists them.
listed=$(cd "$top" && cmake --list-presets=all 2>&1) || fail "cmake --list-presets: $listed"
for arch in $(sh "$top/tools/platforms.sh" --cross | cut -d' ' -f1); do
  for preset in "$arch" "portable-$arch"; do
    grep -q "^  \"$preset\" " <<<"$listed" || fail "CMake lists no preset $preset"
  done
done
echo "the presets are tools/platforms' rows"

mkdir "$work/tools"
cp "$top/tools/platforms.sh" "$work/tools/"
while IFS='|' read -r rows expected; do
  printf '%b' "$rows" >"$work/tools/platforms"
  status=0
  said=$(sh "$work/tools/platforms.sh" 2>&1) || status=$?
  [ "$status" = 1 ] && [ "$said" = "$work/tools/platforms: $expected" ] ||
    fail "the table '$rows': status $status, said: $said"
done <<'EOF2'
amd64 x86_64 - - - built\nrv rv64 rv-linux-gnu qemu-rv built\n|a row of 5 columns, not 6: rv rv64 rv-linux-gnu qemu-rv built
rv rv64 rv-linux-gnu qemu-rv - built\n|its first row, rv, has a cross compiler
amd64 x86_64 - - - built\nrv rv64 - qemu-rv - built\n|rv has no cross compiler
amd64 x86_64 - - - built\nrv rv64 rv-linux-gnu qemu-rv - packed\n|rv's .deb is packed: it is built or static
EOF2
echo "a row that the table's reader cannot read is refused in one line"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
