# The one home of the checks' scratch folders, and of what may be removed:
# sourced by the checks, called by `make clean`, release/packages.py and
# tests/release/signing_test.py. It defines the scratch_* functions below, sets
# `scratch` and `scratch_mark`, and nothing else; a refusal prints one FAIL
# line and exits 1.
#   scratch_refuse FOLDER WHAT   stops unless FOLDER may be made and removed:
#                                never /, the home folder, the checkout or a
#                                folder that holds it
#   scratch_make FOLDER          FOLDER made anew, marked as a check's own
#                                (`scratch` names it); one that exists
#                                without the mark is refused
#   scratch_folder FOLDER        the same, removed again when the script
#                                exits, whatever happened; the caller's own
#                                EXIT trap, set before, still runs after it
#   scratch_remove FOLDER        a marked FOLDER's mounts unmounted, then the
#                                folder removed, never crossing into a mount
#   scratch_clean PATH...        PATHs removed, as `make clean` does: a mount
#                                below a marked folder is unmounted first; any
#                                other mount is refused, and nothing is removed
scratch_mark=.gjeje-scratch

# A refusal's one line, and the end of the script.
scratch_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch_refuse() {
  local folder top home
  folder=$(realpath -m "$1")
  top=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
  home=$(realpath -m "${HOME:-/}")
  [ "$folder" != / ] && [ "$folder" != "$home" ] || scratch_fail "refusing $1 as $2: it is / or the home folder"
  case $top/ in
  "$folder"/*) scratch_fail "refusing $1 as $2: it is the checkout or a folder that holds it" ;;
  esac
}

# The mount points at or below FOLDER, deepest first, each ended by a NUL.
# They are read from the kernel's own table, undoing its \ooo escapes of a
# space, a tab, a line end and a backslash: a path of any characters is
# matched as it is, where findmnt's own escapes would hide it.
scratch_mounts() {
  local id parent device root point rest
  while read -r id parent device root point rest; do
    printf -v point '%b' "$point"
    if [ "$point" = "$1" ] || [ "${point#"$1"/}" != "$point" ]; then
      printf '%s\0' "$point"
    fi
  done </proc/self/mountinfo | sort -rz
}

# PATH's mounts unmounted, deepest first, then PATH removed without
# crossing into a mount.
scratch_delete() {
  scratch_mounts "$(realpath -m "$1")" | xargs -0 -r -n 1 umount -l
  chmod -R u+w "$1" 2>/dev/null || true
  rm -rf --one-file-system "$1"
}

scratch_remove() {
  [ -f "$1/$scratch_mark" ] || return 0
  scratch_delete "$1"
}

scratch_make() {
  scratch_refuse "$1" "a scratch folder"
  scratch=$(realpath -m "$1")
  [ ! -e "$scratch" ] || [ -f "$scratch/$scratch_mark" ] ||
    scratch_fail "refusing $1 as a scratch folder: it exists, and no check made it"
  scratch_remove "$scratch"
  mkdir -p "$scratch"
  : >"$scratch/$scratch_mark"
}

scratch_folder() {
  local previous
  scratch_make "$1"
  # `trap -p` gives the caller's trap as `trap -- 'COMMAND' EXIT`.
  previous=$(trap -p EXIT)
  eval "set -- ${previous:-trap -- '' EXIT}"
  # shellcheck disable=SC2064
  trap "scratch_remove $(printf %q "$scratch"); $3" EXIT
}

scratch_clean() {
  local path top mount marked failed=0
  for path; do
    [ -e "$path" ] || continue
    top=$(realpath "$path")
    while IFS= read -r -d '' mount; do
      # A check's own mount lies in a folder below PATH that carries the mark.
      marked=$(dirname "$mount")
      while [ ! -f "$marked/$scratch_mark" ] && [ "${marked#"$top"}" != "$marked" ]; do
        marked=$(dirname "$marked")
      done
      [ -f "$marked/$scratch_mark" ] ||
        scratch_fail "refusing to remove $path: $mount is mounted there, and no check of the project mounted it"
    done < <(scratch_mounts "$top")
  done
  for path; do
    [ -e "$path" ] || continue
    scratch_delete "$path" || failed=1
  done
  return $failed
}
