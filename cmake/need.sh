#!/bin/sh
# Finds what a command of the project needs, by the names of the table in
# .ci/apt-packages, which also gives the Debian package of each.
#   need.sh WHO NAME...       prints nothing when every NAME is found; else
#                             one line, for WHO to stop with: the first one
#                             missing, its package, and the set-up that
#                             brings it
#   need.sh --path WHO NAME   prints where NAME is, or that line with status 1
table="$(dirname "$0")/../.ci/apt-packages"

# The C++ cross compiler for Debian's architecture ARCH, by dpkg's own
# table of GNU triplets (dpkg-dev comes with every cross compiler).
cross_compiler() {
  triplet=$(dpkg-architecture -a"$1" -qDEB_HOST_GNU_TYPE 2>/dev/null) && [ -n "$triplet" ] &&
    command -v "$triplet-g++"
}

# Where NAME is; nothing, and status 1, when it is not.
where() {
  case $1 in
  header:*)
    printf '#include <%s>\n' "${1#*:}" | g++ -E -x c++ - -o /dev/null 2>/dev/null && echo "${1#*:}"
    ;;
  *-header:*)
    compiler=$(cross_compiler "${1%%-header:*}") &&
      printf '#include <%s>\n' "${1#*:}" | "$compiler" -E -x c++ - -o /dev/null 2>/dev/null &&
      echo "${1#*:}"
    ;;
  *-library:*)
    # -print-file-name gives the bare name back when the library is nowhere.
    compiler=$(cross_compiler "${1%%-library:*}") &&
      found=$("$compiler" -print-file-name="${1#*:}" 2>/dev/null) &&
      [ "$found" != "${1#*:}" ] && [ -e "$found" ] && echo "$found"
    ;;
  engine:*)
    folder=$(openssl version -e 2>/dev/null | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')
    [ -n "$folder" ] && [ -e "$folder/${1#*:}.so" ] && echo "$folder/${1#*:}.so"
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

# The package whose line names NAME.
package() {
  sed 's/#.*//' "$table" | awk -v name="$1" '{ for (i = 2; i <= NF; i++) if ($i == name) { print $1; exit } }'
}

missing() {
  what=$(package "$2")
  if [ -z "$what" ]; then
    echo "$1: need.sh has no package for $2: add it to a line of .ci/apt-packages"
  else
    echo "$1: ${2#*:} is missing (Debian package $what): sudo make setup installs it"
  fi
}

# A name the table lacks is a fault of the caller's, found or not.
if [ "$1" = --path ]; then
  [ -n "$(package "$3")" ] && where "$3" || { missing "$2" "$3"; exit 1; }
  exit
fi
who=$1
shift
for name; do
  if [ -z "$(package "$name")" ] || ! where "$name" >/dev/null; then
    missing "$who" "$name"
    exit
  fi
done
