#!/usr/bin/env bash
# The scripts that remove a folder they are handed refuse one that is not
# theirs to remove: the checkout (.), a folder that holds it (..), /, the
# home folder, and a folder that exists with someone's files in it. Each is
# tried on a throwaway copy of the scripts laid out as a checkout, so that
# a refusal that fails removes nothing of the real one; every file of the
# copy and of the folders around it must still be there afterwards.
#   bash tests/tooling/scratch_test.sh
set -euo pipefail
top=$(realpath "$(dirname "$0")/../..")
outer=$(mktemp -d)
# The mounts this test made, undone by it whatever the scripts did.
mounts=()
trap 'for m in "${mounts[@]}"; do ! mountpoint -q "$m" || umount -l "$m"; done; chmod -R u+w "$outer"
  rm -rf --one-file-system "$outer"' EXIT
copy=$outer/checkout
home=$outer/home
mkdir -p "$copy/tests/release" "$copy/release" "$copy/tools" "$home" "$outer/theirs"
cp "$top/tests/release/distcheck.sh" "$top/tests/release/signing_test.py" "$copy/tests/release/"
cp "$top/tests/faults.py" "$copy/tests/"
cp "$top/tools/scratch.sh" "$top/tools/faults.sh" "$top/tools/platforms.sh" "$top/tools/platforms" "$copy/tools/"
cp "$top"/release/*.py "$top/release/own-revision.sh" "$copy/release/"
cp "$top/Makefile" "$copy/"
echo "someone's" >"$outer/theirs/file"
echo "kept" >"$copy/file" && echo "kept" >"$home/file"
: >"$outer/x.tar.gz"
listing() { find "$outer" -path "$outer/made" -prune -o -printf '%p\n' | sort; }
before=$(listing)

failures=0
# refused WHAT COMMAND...: COMMAND, run in the copy, must stop with a
# refusal and leave everything as it was (Python writing no bytecode of
# the tests' helper there, which is no file of the script's).
refused() {
  local what=$1 said
  shift
  if said=$(cd "$copy" && HOME=$home PYTHONDONTWRITEBYTECODE=1 "$@" 2>&1); then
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
  refused "distcheck.sh SCRATCH=$folder" bash tests/release/distcheck.sh "$outer/x.tar.gz" "$folder"
  refused "signing_test.py WORK=$folder" python3 tests/release/signing_test.py "$outer" "$folder"
  refused "packages.py DIST=$folder" /usr/bin/python3 release/packages.py "$folder"
  refused "scratch_folder $folder" bash -c '. tools/scratch.sh && scratch_folder "$1"' - "$folder"
done

# What a check may take: a folder of its own, made, marked and removed at
# the end, with the caller's own EXIT trap and its own fail() still its own.
made=$outer/made
said=$(cd "$copy" && bash -c 'fail() { echo "its own fail"; }
  trap "echo its own trap" EXIT
  . tools/scratch.sh && scratch_folder "$1" && [ -f "$1/.gjeje-scratch" ] && fail' - "$made") ||
  { echo "FAIL: scratch_folder did not make and mark a new folder"; failures=$((failures + 1)); }
[ "$said" = "its own fail
its own trap" ] || { echo "FAIL: scratch.sh took the caller's fail or trap: $said"; failures=$((failures + 1)); }
[ ! -e "$made" ] || { echo "FAIL: scratch_folder did not remove its folder at the end"; failures=$((failures + 1)); }

# make clean where a killed check left its mounts, as root can make them: a
# mount in a check's marked folder is unmounted and the tree removed; a
# mount that no check made stops it, with nothing removed. Either way the
# mounted folder's files are kept, whatever characters the mounts' paths
# hold: a space, a tab, a letter beyond ASCII.
if [ "$(id -u)" = 0 ]; then
  before_clean=$failures
  mounted=$outer/mounted
  mkdir -p "$mounted" && echo "the machine's" >"$mounted/file"
  root=$copy/build-chroot/setup/root
  theirs="$copy/build-test/a mount"
  mkdir -p "$root" "$copy/build-test"
  : >"$copy/build-chroot/setup/.gjeje-scratch"
  for point in "$root/dev" "$root/with space" "$root/with"$'\t'"tab" "$root/ëndërr" "$theirs"; do
    mkdir -p "$point"
    mount --bind "$mounted" "$point"
    mounts+=("$point")
  done
  if said=$(make -C "$copy" --no-print-directory clean 2>&1); then
    echo "FAIL: make clean went on past a mount that no check made"
    failures=$((failures + 1))
  elif ! grep -qF "FAIL: refusing to remove build-test: $theirs is mounted there" <<<"$said" ||
    [ ! -e "$root/dev/file" ]; then
    echo "FAIL: make clean, a mount no check made: not refused, or something removed: $said"
    failures=$((failures + 1))
  fi
  umount "$theirs"
  make -C "$copy" --no-print-directory clean >/dev/null 2>&1 ||
    { echo "FAIL: make clean failed with only a check's own mounts"; failures=$((failures + 1)); }
  for point in "${mounts[@]}"; do
    if mountpoint -q "$point"; then
      echo "FAIL: make clean left $point mounted"
      failures=$((failures + 1))
    fi
  done
  [ ! -e "$copy/build-chroot" ] && [ ! -e "$copy/build-test" ] ||
    { echo "FAIL: make clean left a build tree"; failures=$((failures + 1)); }
  [ "$(cat "$mounted/file")" = "the machine's" ] ||
    { echo "FAIL: make clean removed a file through a mount"; failures=$((failures + 1)); }
  [ "$failures" != "$before_clean" ] ||
    echo "make clean unmounted a check's own mount, refused another, and removed nothing through either"
else
  echo "make clean through a mount: not tried, as it needs root to mount"
fi
[ "$failures" = 0 ] || exit 1
echo "every refusal held, and a check's own folder was made and removed"
