#!/bin/sh
# Finds what a command of the project needs, by the names of the table in
# tools/apt-packages, which also gives the Debian package of each.
#   need.sh WHO NAME...
# prints where each NAME is, one a line, and exits 0; at the first NAME that
# is missing, or that no line of the table names, it says so instead in one
# line on standard error, for WHO to stop with (the name, its package and
# the set-up that brings it), and exits 1. A NAME @GOAL stands for every
# tool of GOAL's line in tools/goals.
here=$(dirname "$0")
table="$here/apt-packages"
goals="$here/goals"
. "$here/table.sh"

# Where NAME is; nothing, and status 1, when it is not.
where() {
  case $1 in
  header:*)
    printf '#include <%s>\n' "${1#*:}" | g++ -E -x c++ - -o /dev/null 2>/dev/null && echo "${1#*:}"
    ;;
  *-header:*)
    compiler=$(command -v "${1%%-header:*}-g++") &&
      printf '#include <%s>\n' "${1#*:}" | "$compiler" -E -x c++ - -o /dev/null 2>/dev/null &&
      echo "${1#*:}"
    ;;
  *-library:*)
    # -print-file-name gives the bare name back when the library is nowhere.
    compiler=$(command -v "${1%%-library:*}-g++") &&
      found=$("$compiler" -print-file-name="${1#*:}" 2>/dev/null) &&
      [ "$found" != "${1#*:}" ] && [ -e "$found" ] && echo "$found"
    ;;
  engine:*)
    folder=$(openssl version -e 2>/dev/null | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')
    [ -n "$folder" ] && [ -e "$folder/${1#*:}.so" ] && echo "$folder/${1#*:}.so"
    ;;
  clang-runtime:*)
    # Named as clang names its own builtins, which it links from the same
    # folder: with the processor (Debian's clang 14 and 19) or in a folder
    # of the target's (-print-runtime-dir names that one even where it is
    # not used).
    builtins=$(clang++ --rtlib=compiler-rt -print-libgcc-file-name 2>/dev/null) &&
      found="${builtins%/*}/${1#*:}${builtins##*/libclang_rt.builtins}" &&
      [ -e "$found" ] && echo "$found"
    ;;
  libexec:*)
    for top in /usr/lib/*-linux-gnu* /usr/lib /usr/libexec /usr/lib64; do
      [ -x "$top/${1#*:}" ] && echo "$top/${1#*:}" && return
    done
    return 1
    ;;
  /*) [ -e "$1" ] && echo "$1" ;;
  *) command -v "$1" ;;
  esac
}

missing() {
  what=$(table_package "$table" "$2")
  if [ -z "$what" ]; then
    echo "$1: need.sh has no package for $2: add it to a line of tools/apt-packages" >&2
  else
    echo "$1: ${2#*:} is missing (Debian package $what): sudo make setup installs it" >&2
  fi
  exit 1
}

# A name the table lacks is a fault of the caller's, found or not.
who=$1
shift
names=
for name; do
  case $name in
  @*)
    tools=$(table_tools "$goals" "${name#@}" 2>&1) || {
      echo "$who: $tools" >&2
      exit 1
    }
    names="$names $tools"
    ;;
  *) names="$names $name" ;;
  esac
done
# No name holds a blank: each is one word of a table.
# shellcheck disable=SC2086
set -- $names
for name; do
  [ -n "$(table_package "$table" "$name")" ] || missing "$who" "$name"
  where "$name" || missing "$who" "$name"
done
