#!/bin/sh
# The one reader of tools/platforms: its rows, without the comments, one a
# line, their six columns as the table has them.
#   platforms.sh [--cross]
# --cross: the cross-built rows alone, every row but the first. A table it
# cannot read (a row without six columns, a first row that is not the
# machine's own, a later one without a cross compiler, a kind of .deb it
# does not know) is refused in one line on standard error, with status 1
# and no row printed.
table="$(dirname "$0")/platforms"
case ${1-} in
'' | --cross) ;;
*)
  echo "platforms.sh: $1: it takes --cross or nothing" >&2
  exit 1
  ;;
esac
sed 's/#.*//' "$table" | awk -v cross="${1-}" -v table="$table" '
  NF == 0 { next }
  NF != 6 { print table ": a row of " NF " columns, not 6: " $0 > "/dev/stderr"; failed = 1; exit 1 }
  { rows++ }
  rows == 1 && $3 != "-" { print table ": its first row, " $1 ", has a cross compiler" > "/dev/stderr"; failed = 1; exit 1 }
  rows > 1 && $3 == "-" { print table ": " $1 " has no cross compiler" > "/dev/stderr"; failed = 1; exit 1 }
  $6 != "built" && $6 != "static" { print table ": " $1 "\047s .deb is " $6 ": it is built or static" > "/dev/stderr"; failed = 1; exit 1 }
  { kept[rows] = $1 " " $2 " " $3 " " $4 " " $5 " " $6 }
  END {
    if (failed) exit 1
    for (i = (cross == "" ? 1 : 2); i <= rows; i++) print kept[i]
  }'
