#!/usr/bin/env bash
# A newcomer's first hour, on a stock Debian: a chroot that mmdebstrap
# makes from the machine's own package sources (the release that DEBIAN
# names, a codename or a number of tools/debian.sh's list, by default the
# one that builds the release files; with its updates and security suites,
# --variant=apt, git added and nothing else), a clone of HEAD in it, and
# the documents' commands typed there as root, in order:
#   1. the README's play line (apt-get install ...), then `make play`, to
#      an ending;
#   2. the README's plain CMake line, and its build/gjeje played;
#   3. before any set-up, `make test` stops with one line that names
#      `sudo make setup`;
#   4. `make setup` passes (or `make setup GOALS="$SETUP_GOALS"`, the
#      set-up of those goals alone), and says how many packages it
#      installed;
#   5. `make test`, `make test-web` and `make test-windows` pass (or the
#      make goals that COMMANDS names: `ci` for everything CI runs);
#   6. `make setup` a second time changes nothing and says so.
# LAST_STEP stops after that step (CI takes 3).
#
# The chroot lives in SCRATCH/newcomer-RELEASE, each step's output in
# SCRATCH/newcomer-RELEASE-logs; the root itself (bound onto itself),
# /proc, /sys, /dev and /dev/pts are mounted only while a step runs, and
# everything is unmounted and removed afterwards, also on failure.
#   bash tests/tooling/newcomer_test.sh [LAST_STEP] [SCRATCH]   (6; SCRATCH: build-chroot/)
set -euo pipefail
last=${1:-6}
top=$(realpath "$(dirname "$0")/../..")
. "$top/tools/scratch.sh"
. "$top/tools/debian.sh"
[ -z "${DEBIAN:-}" ] || debian_pick "$DEBIAN"
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/faults.sh"
[ "$(id -u)" = 0 ] || stop "needs root, for the chroot"
# Each step's output, kept after the chroot is gone, in a folder of its own.
scratch_make "$(realpath -m "${2:-$top/build-chroot}")/newcomer-$debian_release-logs"
logs=$scratch
scratch_folder "$(realpath -m "${2:-$top/build-chroot}")/newcomer-$debian_release"
root=$scratch/root

# The machine's own Debian archives, where a stock Debian takes its
# packages from.
mapfile -t sources < <(debian_sources)
[ ${#sources[@]} -gt 0 ] || stop "no $debian_release in this machine's package sources"

echo "== a stock Debian $debian_version in $root"
TMPDIR="$scratch" mmdebstrap --variant=apt --mode=root --include=git --skip=cleanup/apt/lists $debian_release "$root" \
  "${sources[@]}"
# This machine's own network settings, and the variables that point
# programs at them and at a proxy.
debian_network "$root"
network=()
for name in $debian_network_names; do
  if [ -n "${!name:-}" ]; then
    network+=("$name=${!name}")
  fi
done
# The packages this machine has downloaded already, linked into the
# chroot's download cache so that apt there fetches only the rest: apt
# checks each against its archive's sums as it would a download.
cp -al /var/cache/apt/archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
# What is committed, as a newcomer's clone has it.
git clone -q "$top" "$root/root/gjeje"

# /dev with its pts and shm, as the terminal, display and browser tests
# need them; the root a mount of its own, as a machine's is, for what makes
# a namespace of its own there (the listening test's Orca).
mount_all() {
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
}
# What a step left running in the chroot (a Wine server, a display) is
# ended first, so that nothing holds the mounts.
unmount_all() {
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null || true
  done
  umount -R -l "$root"
}
# run STEP DESCRIPTION SCRIPT: SCRIPT in the clone, as root, with a clean
# environment as a login would have it; its output in SCRATCH-logs/STEP.log.
run() {
  local step=$1 description=$2 script=$3
  echo "== $step. $description"
  mount_all
  local status=0
  chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TERM=dumb LANG=C.UTF-8 "${network[@]}" bash -c "cd /root/gjeje && set -euo pipefail && $script" \
    >"$logs/$step.log" 2>&1 || status=$?
  unmount_all
  tail -n 20 "$logs/$step.log"
  return $status
}
# The README's lines, as they stand: the one that installs what `make
# play` needs, and plain CMake's.
play_line=$(grep -o 'sudo apt-get install [^#`]*' "$top/README.md" | head -n 1 | sed 's/ *$//')
[ -n "$play_line" ] || stop "README.md names no apt-get line for make play"
plain_line=$(grep -o 'cmake -S \. -B build[^`]*' "$top/README.md" | head -n 1)
[ -n "$plain_line" ] || stop "README.md names no plain CMake line"
# Ten replies of 0: always too small, so every game ends with the loss line.
zeros='printf "0\n%.0s" 1 2 3 4 5 6 7 8 9 10'
# The loss line, from the tests' own copy of the texts.
loss=$(sed -n 's/^ *"loss": "\(.*\)",$/\1/p' "$top/tests/texts.json")
[ -n "$loss" ] || stop "tests/texts.json has no loss line on a line of its own"

run 1 "the README's play line (${play_line#sudo }), then make play" \
  "${play_line#sudo } -y && $zeros | make play >/tmp/game; cat /tmp/game; [[ \"\$(tail -n 1 /tmp/game)\" == *': $loss' ]]" ||
  stop "the README's play line and make play do not play a game to its end: $logs/1.log"
echo "   the game played to its ending"
[ "$last" -ge 2 ] || exit 0

run 2 "the README's plain CMake line ($plain_line), then build/gjeje" \
  "$plain_line && $zeros | build/gjeje >/tmp/game; cat /tmp/game; [[ \"\$(tail -n 1 /tmp/game)\" == *': $loss' ]]" ||
  stop "plain CMake does not build a game that plays: $logs/2.log"
grep -E "not found: the (unit |other )?tests are not built" "$logs/2.log" || stop "plain CMake did not say which tests it left out"
echo "   built, and the game played to its ending"
[ "$last" -ge 3 ] || exit 0

run 3 "make test before the set-up" \
  "if make test >/tmp/said 2>&1; then echo 'make test passed'; exit 1; fi; cat /tmp/said" ||
  stop "make test passed, or did not run, before the set-up: $logs/3.log"
lines=$(wc -l <"$logs/3.log")
[ "$lines" = 1 ] && grep -q 'is missing.*sudo make setup installs it' "$logs/3.log" ||
  stop "make test before the set-up did not stop with one line naming sudo make setup: $logs/3.log"
echo "   stopped with that one line"
[ "$last" -ge 4 ] || exit 0

# The README says `sudo make setup`; a root shell types it without sudo.
setup="make setup${SETUP_GOALS:+ GOALS=\"$SETUP_GOALS\"}"
count='dpkg-query -W -f "\${db:Status-Abbrev}\n" | grep -c "^ii"'
run 4 "$setup" "before=\$($count) && $setup && echo \"$setup installed \$((\$($count) - before)) packages\"" ||
  stop "$setup failed: $logs/4.log"
[ "$last" -ge 5 ] || exit 0

for target in ${COMMANDS:-test test-web test-windows}; do
  run "5.$target" "make $target" "make $target" || stop "make $target failed after the set-up: $logs/5.$target.log"
done
[ "$last" -ge 6 ] || exit 0

listing='dpkg-query -W -f "\${binary:Package} \${Version}\n"; find node_modules -printf "%p %T@\n" | sort'
run 6 "make setup again" "$listing >/tmp/before && make setup && $listing >/tmp/after && cmp -s /tmp/before /tmp/after" ||
  stop "make setup changed something the second time: $logs/6.log"
grep -q "nothing changed" "$logs/6.log" || stop "make setup did not say that nothing changed: $logs/6.log"
echo "every step of a newcomer's set-up passed on a stock Debian $debian_version"
