#!/bin/sh
# Prints one line, for the Makefile to stop with, when a tool that a make
# target needs is not installed: which one, its package, and the set-up
# that brings it. Prints nothing when every tool is there.
#   need.sh TARGET NEED...   each NEED is COMMAND=PACKAGE or /PATH=PACKAGE
target=$1
shift
for need; do
  what=${need%%=*}
  package=${need#*=}
  case $what in
  /*) [ -e "$what" ] && continue ;;
  *) command -v "$what" >/dev/null && continue ;;
  esac
  echo "make $target: $what is missing (Debian package $package): sudo make setup installs it"
  exit
done
