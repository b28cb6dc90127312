#!/bin/sh
# Installs the build into a throwaway DESTDIR, as a package would, checks
# that the program and its manual page land in place, and plays a game with
# the installed program.
#   install_test.sh BUILD_DIR PYTHON PLAYER
set -eu
build=$1 python=$2 player=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
test -x "$dest/usr/bin/gjeje" || { echo "FAIL: no /usr/bin/gjeje" >&2; exit 1; }
test -f "$dest/usr/share/man/man6/gjeje.6" || { echo "FAIL: no manual page" >&2; exit 1; }
"$python" "$player" ten-zeros -- "$dest/usr/bin/gjeje"
