#!/usr/bin/env bash
# lintian on DIST's source package and every .deb, as the machine's
# lintian sees them, every tag shown: pedantic, informational and
# experimental ones too (each override has its reason beside it, in
# debian/), and Debian 13's validation of the AppStream listing. Any tag
# fails, but for one that says only how old this lintian
# is: newer-standards-version, where this lintian's policy is older than
# the one the package declares (Debian's current), which it cannot know.
#   bash tests/release/lintian.sh DIST
set -euo pipefail
dist=$1
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/faults.sh"
dsc=$(echo "$dist"/gjeje_*.dsc)
[ -f "$dsc" ] || stop "no source package in $dist"
suppress=()
declared=$(sed -n 's/^Standards-Version: //p' "$dsc")
known=$(sed -n 's/^ *"version" *: *"\([0-9.]*\)".*/\1/p' /usr/share/lintian/data/debian-policy/releases.json | head -n 1)
[ -n "$declared" ] && [ -n "$known" ] || stop "no Standards-Version in $dsc, or no policy known to lintian"
if dpkg --compare-versions "$known" lt "$declared"; then
  suppress+=(newer-standards-version)
  echo "lintian knows policy $known, older than the package's $declared: newer-standards-version is not counted"
fi
tags=$(lintian --pedantic --display-info --display-experimental -E --info ${suppress[@]+--suppress-tags "$(IFS=,; echo "${suppress[*]}")"} \
  "$dsc" "$dist"/gjeje_*.deb 2>/dev/null) || stop "lintian failed: $tags"
[ -z "$tags" ] || stop "lintian prints tags:
$tags"
echo "lintian $(lintian --print-version) --pedantic -E --display-experimental: no tag on the source package and every .deb"
