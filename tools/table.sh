# The one reader of tools/apt-packages, sourced by tools/setup.sh and
# tools/need.sh. It defines these two functions and nothing else.
#   table_packages TABLE        every line's first word, its package
#   table_package TABLE NAME    the package whose line names NAME, or nothing
# "#" starts a comment, on a line of its own or after one.
table_packages() {
  sed 's/#.*//' "$1" | awk 'NF { print $1 }'
}

table_package() {
  sed 's/#.*//' "$1" | awk -v name="$2" '{ for (i = 2; i <= NF; i++) if ($i == name) { print $1; exit } }'
}
