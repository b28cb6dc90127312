#!/bin/sh
# Stops a make target at once, with one line, when a tool it needs is not
# installed: which one, and the line that installs it.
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
  case $package in
  *:arm64) install="sudo dpkg --add-architecture arm64 && sudo apt-get update && sudo apt-get install $package" ;;
  *) install="sudo apt-get install $package" ;;
  esac
  echo "make $target: $what is missing; install it with: $install" >&2
  exit 1
done
