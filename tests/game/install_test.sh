#!/bin/sh
# Installs the build into a throwaway DESTDIR, as a package would, checks
# that the program, its manual pages and its desktop files land in place,
# and plays a game with the installed program (through EMULATOR, for a
# cross build).
#   install_test.sh BUILD_DIR PYTHON PLAYER [EMULATOR...]
set -eu
build=$1 python=$2 player=$3
shift 3
dest=$(mktemp -d)
trap 'rm -rf --one-file-system "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
test -x "$dest/usr/bin/gjeje" || { echo "FAIL: no /usr/bin/gjeje" >&2; exit 1; }
# The listing under its id, as the build read it from its source.
app_id=$(sed -n 's/^GJEJE_APP_ID:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$app_id" ] || { echo "FAIL: the build names no AppStream id" >&2; exit 1; }
for file in man/man6/gjeje.6 man/sq/man6/gjeje.6 applications/gjeje.desktop \
  icons/hicolor/scalable/apps/gjeje.svg "metainfo/$app_id.metainfo.xml"; do
  test -f "$dest/usr/share/$file" || { echo "FAIL: no /usr/share/$file" >&2; exit 1; }
done
"$python" "$player" ten-zeros -- "$@" "$dest/usr/bin/gjeje"
