#!/usr/bin/env bash
# The set-up's failures, each stopping it with one line naming what failed,
# with apt's own status deciding: apt-get update failing, apt-get install
# failing while its output goes on to the screen, and an install that
# reports success but leaves a package out. apt-get, dpkg, dpkg-query and id
# are stand-ins on PATH here, so nothing is installed or changed.
#   bash tests/tooling/setup_apt_test.sh
. "$(dirname "$0")/../preamble.sh"

mkdir "$work/bin"
# Root, with the foreign architectures already added, and no package
# installed.
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
printf '#!/bin/sh\n[ "$1" = --print-foreign-architectures ] && printf "arm64\\narmhf\\n"\n' >"$work/bin/dpkg"
cat >"$work/bin/dpkg-query" <<'EOF2'
#!/bin/sh
shift 2
for package; do echo "dpkg-query: no packages found matching $package" >&2; done
exit 1
EOF2
# apt-get as $APT says: update fails, install fails, or install "passes".
cat >"$work/bin/apt-get" <<'EOF2'
#!/bin/sh
case "$1:$APT" in
update:update-fails) echo "E: The repository is not signed."; exit 100 ;;
update:*) exit 0 ;;
install:install-fails) echo "Reading package lists..."; echo "E: Unable to locate package g++"; exit 100 ;;
install:*) echo "Setting up nothing at all"; exit 0 ;;
esac
EOF2
chmod +x "$work/bin"/*

while IFS='|' read -r case expected; do
  status=0
  said=$(cd "$top" && APT=$case PATH="$work/bin:$PATH" sh tools/setup.sh 2>&1) || status=$?
  last=$(tail -n 1 <<<"$said")
  if [ "$status" = 0 ]; then
    fail "$case: the set-up passed"
  elif [[ "$last" != "make setup: $expected"* ]]; then
    fail "$case: the set-up ended with: $last"
  else
    echo "$case: $last"
  fi
done <<'EOF2'
update-fails|apt-get update failed: E: The repository is not signed.
install-fails|apt-get install failed: E: Unable to locate package g++
install-leaves-out|apt-get install left out: g++ cmake ninja-build make googletest
EOF2

[ "$failures" = 0 ] || exit 1
echo "each failure of apt stops the set-up with one line that names it"
