# Sourced by the checks that work in a scratch folder. `scratch_folder
# FOLDER` makes FOLDER, marked as a scratch folder, and when the script
# exits, whatever happened, unmounts what is still mounted below it (matched
# by its exact path) and removes it, never crossing into another file
# system. It refuses /, the home folder, the checkout and every folder that
# holds it, and a FOLDER that exists without the mark: nothing is removed
# that a check did not make.
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch_mark=.gjeje-scratch

# refuse_folder FOLDER WHAT: stops unless FOLDER may be made and removed.
refuse_folder() {
  local folder top home
  folder=$(realpath -m "$1")
  top=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
  home=$(realpath -m "${HOME:-/}")
  [ "$folder" != / ] && [ "$folder" != "$home" ] || fail "refusing $1 as $2: it is / or the home folder"
  case $top/ in
  "$folder"/*) fail "refusing $1 as $2: it is the checkout or a folder that holds it" ;;
  esac
}

remove_scratch() {
  [ -n "${scratch:-}" ] && [ -f "$scratch/$scratch_mark" ] || return 0
  findmnt -rn -o TARGET | awk -v under="$scratch/" 'substr($0, 1, length(under)) == under' |
    sort -r | xargs -r -n 1 umount -l
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf --one-file-system "$scratch"
}

scratch_folder() {
  refuse_folder "$1" "a scratch folder"
  scratch=$(realpath -m "$1")
  if [ -e "$scratch" ] && [ ! -f "$scratch/$scratch_mark" ]; then
    fail "refusing $1 as a scratch folder: it exists, and no check made it"
  fi
  remove_scratch
  trap remove_scratch EXIT
  mkdir -p "$scratch"
  : >"$scratch/$scratch_mark"
}
