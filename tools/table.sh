# The one reader of the tools' two tables, tools/apt-packages (each tool's
# package) and tools/goals (each goal's tools), sourced by tools/setup.sh
# and tools/need.sh and run by the Makefile. It defines these functions
# and nothing else.
#   table_packages TABLE        every line's first word, its package
#   table_package TABLE NAME    the package whose line names NAME, or nothing
#   table_tools GOALS NAME...   the tools of those goals (or sets), one a
#                               line, each once; a name that no line gives,
#                               or a set that holds itself, is refused in
#                               one line on standard error, with status 1
#                               and no tool printed
#   table_goals GOALS           the goals that have a line, the sets aside
# "#" starts a comment, on a line of its own or after one. The goals'
# table has, after its own lines, those of each processor of
# tools/platforms, beside it (goals_lines).
table_packages() {
  sed 's/#.*//' "$1" | awk 'NF { print $1 }'
}

table_package() {
  sed 's/#.*//' "$1" | awk -v name="$2" '{ for (i = 2; i <= NF; i++) if ($i == name) { print $1; exit } }'
}

# A line of the goals' table that starts with a blank goes on with the line
# before; @NAME is every tool of NAME's line.
table_tools() {
  goals_table=$1
  shift
  goals_lines "$goals_table" | awk -v asked="$*" -v table="$goals_table" '
    function refuse(why) { print why > "/dev/stderr"; failed = 1; exit 1 }
    function expand(name,    parts, count, k) {
      if (!(name in tools)) refuse("no line of " table " names " name)
      if (name in open) refuse(table ": " name " holds itself, through @" name)
      open[name] = 1
      count = split(tools[name], parts, " ")
      for (k = 1; k <= count; k++) {
        if (parts[k] ~ /^@/) expand(substr(parts[k], 2))
        else if (!(parts[k] in seen)) { seen[parts[k]] = 1; found = found parts[k] "\n" }
      }
      delete open[name]
    }
    /^[^ \t]/ {
      if ($1 in tools) refuse(table ": two lines name " $1)
      name = $1; tools[name] = ""; first = 2
    }
    /^[ \t]/ && NF {
      if (name == "") refuse(table ": its first line goes on with no line before it")
      first = 1
    }
    NF { for (i = first; i <= NF; i++) tools[name] = tools[name] " " $i }
    END {
      if (failed) exit 1
      count = split(asked, names, " ")
      for (j = 1; j <= count; j++) expand(names[j])
      printf "%s", found
    }'
}

table_goals() {
  goals_lines "$1" | awk '/^[a-z]/ { print $1 }'
}

# The goals' table without its comments, and each cross-built processor's
# lines after it, by its row of the platforms' table beside it (its Debian
# architecture ARCH): CROSS_ARCH, its compiler and its C headers; ARCH,
# its suite's build, whose GoogleTest is the architecture's or, for a
# static program, built from its source; test-ARCH, that suite under its
# emulator. And for them all: CROSS, every compiler; DEBS, what each .deb
# takes beside its compiler; EMULATORS, every emulator; test-platforms,
# every suite.
goals_lines() {
  sed 's/#.*//' "$1"
  rows=$(sh "$(dirname "$1")/platforms.sh" --cross) || return 1
  [ -n "$rows" ] || return 0
  cross='' debs='' emulators='' suites=''
  while read -r arch _ triplet emulator _ deb; do
    echo "CROSS_$arch @BUILD $triplet-g++ $triplet-header:sys/types.h"
    if [ "$deb" = static ]; then
      echo "$arch @CROSS_$arch /usr/src/googletest @CONFIGURE_TESTS"
      echo "DEBS_$arch $triplet-strip"
    else
      echo "$arch @CROSS_$arch $triplet-library:libgtest.a @CONFIGURE_TESTS"
      echo "DEBS_$arch $triplet-library:libgtest.a"
    fi
    echo "test-$arch @$arch $emulator tmux"
    cross="$cross @CROSS_$arch" debs="$debs @DEBS_$arch" emulators="$emulators $emulator" suites="$suites @test-$arch"
  done <<EOF
$rows
EOF
  printf '%s\n' "CROSS$cross" "DEBS$debs" "EMULATORS$emulators" "test-platforms$suites"
}
