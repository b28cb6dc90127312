#!/usr/bin/env bash
# The tools' tables and their lookups (tools/need.sh): every goal's tools
# are its line of tools/goals, and every name of them has its package in
# tools/apt-packages; with a table of tools that no machine has, each kind
# of lookup that fails stops with one line naming what is missing, its
# package and `sudo make setup`; and a goal's line, its sets opened, gives
# its tools.
#   bash tests/tooling/need_test.sh
. "$(dirname "$0")/../preamble.sh"

# make -n runs each target's checks, and nothing else of it. Every command
# of the Makefile is phony, those that its define makes included: make's own
# database lists them.
goals=$(make -pq -C "$top" --no-print-directory .gjeje-no-such-goal 2>/dev/null | sed -n 's/^\.PHONY: //p' || true)
[ -n "$goals" ] || fail "make's database lists no goals"
for goal in $goals; do
  said=$(make -n -C "$top" --no-print-directory "$goal" 2>&1 || true)
  case $said in
  *"has no package"* | *"no line of"*) fail "make $goal: $(grep 'has no package\|no line of' <<<"$said")" ;;
  esac
done
# Each goal of the goals' table is one of the Makefile's, which a line that
# outlived its goal would not be.
. "$top/tools/table.sh"
goal_lines=$(tr ' ' '\n' <<<"$goals")
for goal in $(table_goals "$top/tools/goals"); do
  grep -qxF "$goal" <<<"$goal_lines" || fail "tools/goals gives tools to $goal, which is no goal"
done
echo "every goal's tools are a line of tools/goals, each name with its package in tools/apt-packages"

# A command whose tool is missing stops with need.sh's one line before it
# builds anything, what it builds first included: under make -n, any
# command printed before that line is one that would have run. Each hidden
# tool is one that many commands need.
# python3 and groff are tools that every preset with tests needs to
# configure: each command that configures one must name them first, where
# it has every other tool (a machine set up for some goals alone lacks
# some).
ready=$(for goal in $goals; do
  said=$(make -n -C "$top" --no-print-directory "$goal" 2>&1 || true)
  grep -q " is missing " <<<"$said" || echo "$goal"
done)
# Those goals, as TOOL:GOAL: each suite of another processor too.
configuring=$(printf '%s\n' python3:test-windows python3:test-web groff:test-windows
  for arch in $(sh "$top/tools/platforms.sh" --cross | cut -d' ' -f1); do
    printf '%s\n' "python3:test-$arch" "groff:test-$arch"
  done)
mkdir "$work/bin"
for hidden in cmake chromium wine python3 groff; do
  find /usr/local/bin /usr/bin /bin -maxdepth 1 \( -type f -o -type l \) ! -name "$hidden" \
    -exec ln -sf -t "$work/bin" {} + 2>/dev/null
  for goal in $goals; do
    said=$(PATH=$work/bin make -n -C "$top" --no-print-directory "$goal" 2>&1 || true)
    case $said in
    *"$hidden is missing"*)
      [ "$(wc -l <<<"$said")" = 1 ] || fail "make $goal without $hidden ran something before it stopped: $said"
      ;;
    *)
      if grep -qxF "$hidden:$goal" <<<"$configuring" && grep -qxF "$goal" <<<"$ready"; then
        fail "make $goal without $hidden does not stop for it: $said"
      fi
      ;;
    esac
  done
  rm -f "$work/bin"/*
done
echo "a command without its tool stops with one line, before it builds anything"

# Every step of CI is a make goal of its own, which a maintainer can run
# alone: each step's command is make and goals of the Makefile.
while read -r command; do
  # shellcheck disable=SC2086
  set -- $command
  [ "$1" = make ] || fail "a step of make ci is not a make goal: $command"
  shift
  for word in "$@"; do
    case $word in
    *=*) ;;
    *) grep -qxF -- "$word" <<<"$(tr ' ' '\n' <<<"$goals")" || fail "a step of make ci runs make $word, which is no goal" ;;
    esac
  done
done <<<"$(make --no-print-directory -C "$top" ci LIST=yes | cut -f2)"
[ -n "$(make --no-print-directory -C "$top" ci LIST=yes)" ] || fail "make ci has no step"
echo "every step of CI is a make goal"

# Every package of the table is one that apt can install: apt-cache policy
# gives each one it knows a block, with a candidate where one is to be had.
# A package of an architecture this machine has not added is looked for
# as this machine's own: the same name, in the same archive.
foreign=$(dpkg --print-foreign-architectures)
packages=$(table_packages "$top/tools/apt-packages" | while read -r package; do
  case $package in
  *:*) grep -qxF "${package#*:}" <<<"$foreign" && echo "$package" || echo "${package%%:*}" ;;
  *) echo "$package" ;;
  esac
done)
# shellcheck disable=SC2086
candidates=$(apt-cache policy $packages | awk '/^[^ ].*:$/ { name = substr($0, 1, length($0) - 1) }
  /^  Candidate: / && $2 != "(none)" { print name }')
for package in $packages; do
  grep -qxF "$package" <<<"$candidates" || fail "apt has no package $package to install"
done
echo "apt can install every package of the table"

mkdir -p "$work/tools"
cp "$top/tools/need.sh" "$top/tools/table.sh" "$top/tools/platforms.sh" "$work/tools/"
# This machine's processor alone, until the cross-built one below.
echo 'amd64 x86_64 - - - built' >"$work/tools/platforms"
cat >"$work/tools/apt-packages" <<'EOF2'
# A comment, then a tool every system has, then names of nothing installed.
coreutils         cat
gjeje-no-tool     gjeje-no-such-command   # and a comment after a line
gjeje-no-files    header:gjeje/no-such.h /usr/share/gjeje-no-such/file
gjeje-none:arm64  aarch64-linux-gnu-library:libgjeje-no-such.a engine:gjeje-no-such libexec:gjeje-no-such/Program
gjeje-none:armel  arm-linux-gnueabi-header:gjeje/no-such.h clang-runtime:libgjeje_no_such
EOF2
need() { sh "$work/tools/need.sh" "make play" "$@"; }
while read -r name package shown; do
  expected="make play: $shown is missing (Debian package $package): sudo make setup installs it"
  said=$(need cat "$name" 2>&1 >/dev/null) && fail "need.sh found $name"
  [ "$said" = "$expected" ] || fail "need.sh for $name said: $said"
done <<'EOF2'
gjeje-no-such-command gjeje-no-tool gjeje-no-such-command
header:gjeje/no-such.h gjeje-no-files gjeje/no-such.h
/usr/share/gjeje-no-such/file gjeje-no-files /usr/share/gjeje-no-such/file
aarch64-linux-gnu-library:libgjeje-no-such.a gjeje-none:arm64 libgjeje-no-such.a
engine:gjeje-no-such gjeje-none:arm64 gjeje-no-such
libexec:gjeje-no-such/Program gjeje-none:arm64 gjeje-no-such/Program
arm-linux-gnueabi-header:gjeje/no-such.h gjeje-none:armel gjeje/no-such.h
clang-runtime:libgjeje_no_such gjeje-none:armel libgjeje_no_such
EOF2
[ "$(need cat cat 2>&1)" = "$(command -v cat; command -v cat)" ] || fail "need.sh does not say where cat is"
# clang's runtime libraries, found where and as clang names its builtins:
# with the processor in the name, or in a folder of the target's.
mkdir -p "$work/bin"
for builtins in linux/libclang_rt.builtins-x86_64.a x86_64-pc-linux-gnu/libclang_rt.builtins.a; do
  printf '#!/bin/sh\necho "%s"\n' "$work/clang/$builtins" >"$work/bin/clang++"
  chmod +x "$work/bin/clang++"
  library="$work/clang/${builtins%/*}/libgjeje_no_such${builtins##*builtins}"
  mkdir -p "${library%/*}" && : >"$library"
  said=$(PATH="$work/bin:$PATH" need clang-runtime:libgjeje_no_such 2>&1)
  [ "$said" = "$library" ] || fail "need.sh for clang's runtime beside $builtins said: $said"
done
# A name that no line gives a package is a fault of the caller's, even when
# it is installed.
expected="make play: need.sh has no package for sh: add it to a line of tools/apt-packages"
said=$(need sh 2>&1 >/dev/null) && fail "need.sh found sh, which has no package"
[ "$said" = "$expected" ] || fail "a name with no package: $said"
echo "each kind of lookup that fails says what is missing and its package, in one line"

# A goal's tools: its line and the lines it goes on with, each set it names
# by @ opened in turn, each name once; a name of no line, or a set that
# holds itself, refused in one line.
cat >"$work/tools/goals" <<'EOF2'
# a comment, and a line that goes on after it
SHARED      cat   # a comment after a name
            gjeje-no-such-command
play        @SHARED cat header:gjeje/no-such.h
test        @play /usr/share/gjeje-no-such/file
LOOP        @AROUND
AROUND      cat @LOOP
EOF2
. "$work/tools/table.sh"
[ "$(table_tools "$work/tools/goals" test | tr '\n' ' ')" = "cat gjeje-no-such-command header:gjeje/no-such.h /usr/share/gjeje-no-such/file " ] ||
  fail "the tools of test are: $(table_tools "$work/tools/goals" test | tr '\n' ' ')"
[ "$(table_goals "$work/tools/goals" | tr '\n' ' ')" = "play test " ] || fail "the goals are: $(table_goals "$work/tools/goals")"
while IFS='|' read -r names expected; do
  # shellcheck disable=SC2086
  said=$(need $names 2>&1 >/dev/null) && fail "need.sh $names found them all"
  [ "$said" = "$expected" ] || fail "need.sh $names said: $said"
done <<EOF2
@play|make play: gjeje-no-such-command is missing (Debian package gjeje-no-tool): sudo make setup installs it
cat @nothing|make play: no line of $work/tools/goals names nothing
@LOOP|make play: $work/tools/goals: LOOP holds itself, through @LOOP
EOF2
printf 'play cat\n        cat\nplay cat\n' >"$work/tools/goals"
said=$(need @play 2>&1 >/dev/null) && fail "need.sh read a table with two lines for play"
[ "$said" = "make play: $work/tools/goals: two lines name play" ] || fail "two lines for one goal: $said"
echo "a goal's tools are its line and the sets it names, and a fault of the table is said in one line"

# A processor's row gives its goals and the sets of every processor their
# tools: its compiler, its kind of GoogleTest, its emulator.
printf 'BUILD g++\nCONFIGURE_TESTS python3\n' >"$work/tools/goals"
printf 'amd64 x86_64 - - - built\nrv rv64 rv-linux-gnu qemu-rv - static\nav av64 av-linux-gnu qemu-av a1,a2 built\n' \
  >"$work/tools/platforms"
while IFS='|' read -r goal expected; do
  said=$(table_tools "$work/tools/goals" "$goal" | tr '\n' ' ')
  [ "$said" = "$expected" ] || fail "a row's $goal: $said"
done <<'EOF2'
test-rv|g++ rv-linux-gnu-g++ rv-linux-gnu-header:sys/types.h /usr/src/googletest python3 qemu-rv tmux 
av|g++ av-linux-gnu-g++ av-linux-gnu-header:sys/types.h av-linux-gnu-library:libgtest.a python3 
DEBS|rv-linux-gnu-strip av-linux-gnu-library:libgtest.a 
EMULATORS|qemu-rv qemu-av 
EOF2
[ "$(table_goals "$work/tools/goals" | tr '\n' ' ')" = "rv test-rv av test-av test-platforms " ] ||
  fail "the rows' goals are: $(table_goals "$work/tools/goals" | tr '\n' ' ')"
echo "each processor's row gives its goals, with its compiler, GoogleTest and emulator"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
