#!/usr/bin/env bash
# The scripts that remove a folder they are handed refuse one that is not
# theirs to remove: the checkout (.), a folder that holds it (..), /, the
# home folder, and a folder that exists with someone's files in it. Each is
# tried on a throwaway copy of the scripts laid out as a checkout, so that
# a refusal that fails removes nothing of the real one; every file of the
# copy and of the folders around it must still be there afterwards.
#   bash tests/scratch_test.sh
set -euo pipefail
here=$(realpath "$(dirname "$0")")
outer=$(mktemp -d)
trap 'chmod -R u+w "$outer"; rm -rf "$outer"' EXIT
copy=$outer/checkout
home=$outer/home
mkdir -p "$copy/tests" "$copy/cmake" "$home" "$outer/theirs"
cp "$here/scratch.sh" "$here/distcheck.sh" "$here/signing_test.py" "$copy/tests/"
cp "$here/../cmake/packages.sh" "$copy/cmake/"
echo "someone's" >"$outer/theirs/file"
echo "kept" >"$copy/file" && echo "kept" >"$home/file"
: >"$outer/x.tar.gz"
listing() { find "$outer" -path "$outer/made" -prune -o -printf '%p\n' | sort; }
before=$(listing)

failures=0
# refused WHAT COMMAND...: COMMAND, run in the copy, must stop with a
# refusal and leave everything as it was.
refused() {
  local what=$1 said
  shift
  if said=$(cd "$copy" && HOME=$home "$@" 2>&1); then
    echo "FAIL: $what: not refused"
    failures=$((failures + 1))
  elif ! grep -q '^FAIL: refusing ' <<<"$said"; then
    echo "FAIL: $what: stopped otherwise: $said"
    failures=$((failures + 1))
  elif [ "$(listing)" != "$before" ]; then
    echo "FAIL: $what: files were removed or added"
    failures=$((failures + 1))
  else
    echo "refused: $what"
  fi
}
for folder in . .. / "$home" "$outer/theirs"; do
  refused "distcheck.sh SCRATCH=$folder" bash tests/distcheck.sh "$outer/x.tar.gz" "$folder"
  refused "signing_test.py WORK=$folder" python3 tests/signing_test.py "$outer" "$folder"
  refused "packages.sh DIST=$folder" sh cmake/packages.sh "$folder"
  refused "scratch_folder $folder" bash -c '. tests/scratch.sh && scratch_folder "$1"' - "$folder"
done

# What a check may take: a folder of its own, made, marked and removed.
made=$outer/made
(cd "$copy" && bash -c '. tests/scratch.sh && scratch_folder "$1" && [ -f "$1/.gjeje-scratch" ]' - "$made") ||
  { echo "FAIL: scratch_folder did not make and mark a new folder"; failures=$((failures + 1)); }
[ ! -e "$made" ] || { echo "FAIL: scratch_folder did not remove its folder at the end"; failures=$((failures + 1)); }
[ "$failures" = 0 ] || exit 1
echo "every refusal held, and a check's own folder was made and removed"
