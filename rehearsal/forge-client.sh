#!/bin/sh
# A stand-in for the forge's client, gh, for the release's tests and
# rehearsals: the few `gh release` calls that release/forge.sh makes,
# answered as gh answers them, with the releases kept under GH_STATE, one
# folder a tag, so that a second run sees what the first made; each asset
# with its state, "uploaded" once whole, its size, and its SHA-256 as the
# forge computes it when it takes the file. Every call is also
# appended to GH_STATE/calls, one a line. GH_FAIL=VERB makes that verb fail
# once, as a lost connection would, for the tests of re-runs; an upload cut
# off so leaves its first file in part, in the state "starter", as the
# forge keeps an upload that stopped half-way.
#   gh release view TAG --json isDraft,assets --jq EXPR   (EXPR below)
#   gh release create TAG --verify-tag --draft --title T --notes-file F
#   gh release upload TAG FILE...
#   gh release delete-asset TAG NAME --yes
#   gh release download TAG --pattern NAME --dir DIR
#   gh release edit TAG --draft=false
set -eu
state=${GH_STATE:?GH_STATE names the folder of the stand-in forge}
mkdir -p "$state/releases"
echo "$*" >>"$state/calls"
[ "${1:-}" = release ] || { echo "unknown command \"${1:-}\" for \"gh\"" >&2; exit 1; }
verb=${2:-}
tag=${3:-}
[ -n "$tag" ] || { echo "gh release $verb: a tag is needed" >&2; exit 1; }
shift 3
release="$state/releases/$tag"
cut_off=no
if [ "${GH_FAIL:-}" = "$verb" ] && [ ! -e "$state/failed-$verb" ]; then
  : >"$state/failed-$verb"
  if [ "$verb" != upload ]; then
    echo "HTTP 502: connection lost while on gh release $verb" >&2
    exit 1
  fi
  cut_off=yes
fi
case $verb in
view)
  [ -d "$release" ] || { echo "release not found" >&2; exit 1; }
  expression='.isDraft, (.assets[] | [.name, .state, .size, .digest] | @tsv)'
  [ "$*" = "--json isDraft,assets --jq $expression" ] ||
    { echo "the stand-in answers only --json isDraft,assets --jq '$expression', not: $*" >&2; exit 1; }
  if [ -e "$release/draft" ]; then echo true; else echo false; fi
  for asset in "$release/assets"/*; do
    [ -e "$asset" ] || continue
    name=$(basename "$asset")
    printf '%s\t%s\t%s\tsha256:%s\n' "$name" "$(cat "$release/states/$name")" "$(wc -c <"$asset" | tr -d ' ')" \
      "$(sha256sum <"$asset" | cut -d' ' -f1)"
  done
  ;;
create)
  [ ! -d "$release" ] || { echo "a release with the same tag name already exists: $tag" >&2; exit 1; }
  draft=no
  while [ $# -gt 0 ]; do
    case $1 in
    --verify-tag) ;;
    --draft) draft=yes ;;
    --title) title=$2 && shift ;;
    --notes-file) notes=$2 && shift ;;
    *) echo "the stand-in's gh release create takes no $1" >&2 && exit 1 ;;
    esac
    shift
  done
  mkdir -p "$release/assets" "$release/states"
  printf '%s\n' "${title:?}" >"$release/title"
  cp "${notes:?}" "$release/notes"
  [ $draft = no ] || : >"$release/draft"
  ;;
upload)
  [ -d "$release" ] || { echo "release not found" >&2; exit 1; }
  for file; do
    name=$(basename "$file")
    [ ! -e "$release/assets/$name" ] || { echo "asset under the same name already exists: [$name]" >&2; exit 1; }
  done
  for file; do
    name=$(basename "$file")
    if [ $cut_off = yes ]; then
      # Half the file, the rest never sent.
      head -c "$(($(wc -c <"$file") / 2))" "$file" >"$release/assets/$name"
      echo starter >"$release/states/$name"
      echo "HTTP 502: connection lost while uploading $name" >&2
      exit 1
    fi
    cp "$file" "$release/assets/"
    echo uploaded >"$release/states/$name"
  done
  ;;
delete-asset)
  [ -d "$release" ] || { echo "release not found" >&2; exit 1; }
  [ $# = 2 ] && [ "$2" = --yes ] || { echo "the stand-in's gh release delete-asset takes TAG NAME --yes alone" >&2; exit 1; }
  [ -e "$release/assets/$1" ] || { echo "asset $1 not found in release $tag" >&2; exit 1; }
  rm -f "$release/assets/$1" "$release/states/$1"
  ;;
download)
  [ -d "$release" ] || { echo "release not found" >&2; exit 1; }
  [ "$1" = --pattern ] && [ "$3" = --dir ] || { echo "the stand-in downloads --pattern NAME --dir DIR alone" >&2; exit 1; }
  [ -e "$release/assets/$2" ] || { echo "no assets match the file pattern" >&2; exit 1; }
  mkdir -p "$4"
  cp "$release/assets/$2" "$4/"
  ;;
edit)
  [ -d "$release" ] || { echo "release not found" >&2; exit 1; }
  [ "$*" = --draft=false ] || { echo "the stand-in's gh release edit takes --draft=false alone" >&2; exit 1; }
  rm -f "$release/draft"
  ;;
*)
  echo "unknown command \"$verb\" for \"gh release\"" >&2
  exit 1
  ;;
esac
