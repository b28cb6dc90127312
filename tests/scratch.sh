# Sourced by the chroot checks: `chroot_scratch FOLDER` makes FOLDER anew
# and, when the script exits, whatever happened, unmounts anything still
# mounted below it and removes it.
fail() { echo "FAIL: $*" >&2; exit 1; }

remove_scratch() {
  { findmnt -rn -o TARGET | grep "^$scratch/" || true; } | sort -r | xargs -r -n 1 umount -l
  rm -rf --one-file-system "$scratch"
}

chroot_scratch() {
  scratch=$1
  remove_scratch
  trap remove_scratch EXIT
  mkdir -p "$scratch"
}
