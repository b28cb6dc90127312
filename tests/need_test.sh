#!/usr/bin/env bash
# The tools' table and its lookups (cmake/need.sh): every name that a make
# target checks for has its package in .ci/apt-packages; and, with a table
# of tools that no machine has, each kind of lookup that fails stops with
# one line naming what is missing, its package and `sudo make setup`.
#   bash tests/need_test.sh
set -euo pipefail
top=$(realpath "$(dirname "$0")/..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# make -n runs each target's checks, and nothing else of it. Every command
# of the Makefile is phony, those that its define makes included: make's own
# database lists them.
goals=$(make -pq -C "$top" --no-print-directory .gjeje-no-such-goal 2>/dev/null | sed -n 's/^\.PHONY: //p' || true)
[ -n "$goals" ] || fail "make's database lists no goals"
for goal in $goals; do
  said=$(make -n -C "$top" --no-print-directory "$goal" 2>&1 || true)
  case $said in
  *"has no package"*) fail "make $goal: $(grep 'has no package' <<<"$said")" ;;
  esac
done
echo "every name the make targets check for has its package in .ci/apt-packages"

mkdir -p "$work/cmake" "$work/.ci"
cp "$top/cmake/need.sh" "$work/cmake/"
cat >"$work/.ci/apt-packages" <<'EOF'
# A comment, then a tool every system has, then names of nothing installed.
coreutils         cat
gjeje-no-tool     gjeje-no-such-command   # and a comment after a line
gjeje-no-files    header:gjeje/no-such.h /usr/share/gjeje-no-such/file
gjeje-none:arm64  arm64-library:libgjeje-no-such.a engine:gjeje-no-such libexec:gjeje-no-such/Program
gjeje-none:armel  armel-header:gjeje/no-such.h
EOF
while read -r name package shown; do
  expected="make play: $shown is missing (Debian package $package): sudo make setup installs it"
  said=$(sh "$work/cmake/need.sh" "make play" "$name")
  [ "$said" = "$expected" ] || fail "need.sh for $name said: $said"
  said=$(sh "$work/cmake/need.sh" --path "make play" "$name") && fail "--path found $name"
  [ "$said" = "$expected" ] || fail "need.sh --path for $name said: $said"
done <<'EOF'
gjeje-no-such-command gjeje-no-tool gjeje-no-such-command
header:gjeje/no-such.h gjeje-no-files gjeje/no-such.h
/usr/share/gjeje-no-such/file gjeje-no-files /usr/share/gjeje-no-such/file
arm64-library:libgjeje-no-such.a gjeje-none:arm64 libgjeje-no-such.a
engine:gjeje-no-such gjeje-none:arm64 gjeje-no-such
libexec:gjeje-no-such/Program gjeje-none:arm64 gjeje-no-such/Program
armel-header:gjeje/no-such.h gjeje-none:armel gjeje/no-such.h
EOF
[ -z "$(sh "$work/cmake/need.sh" "make play" cat)" ] || fail "need.sh does not find cat"
[ "$(sh "$work/cmake/need.sh" --path "make play" cat)" = "$(command -v cat)" ] || fail "--path cat"
# A name that no line gives a package is a fault of the caller's, even when
# it is installed.
expected="make play: need.sh has no package for sh: add it to a line of .ci/apt-packages"
said=$(sh "$work/cmake/need.sh" "make play" sh)
[ "$said" = "$expected" ] || fail "a name with no package: $said"
said=$(sh "$work/cmake/need.sh" --path "make play" sh) && fail "--path found sh, which has no package"
[ "$said" = "$expected" ] || fail "--path, a name with no package: $said"
echo "each kind of lookup that fails says what is missing and its package, in one line"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
