#!/usr/bin/env bash
# release/identity.py, the command behind `make identity`, in a throwaway
# copy of the packaging: it writes the forge's address and the maintainer
# into every place that carries them and changes no other line; written
# again with other values, it rewrites the same lines; it refuses an
# address that is not https://HOST/OWNER/REPO, a placeholder, a maintainer
# that is not "Name <address>" and a packaging that lacks a place, and
# writes nothing then; it reads back what it wrote, and refuses a tree
# whose places disagree; the release's check compares the forge's address
# without regard to case, and names the file and both spellings where they
# differ in more.
#   bash tests/release/identity_test.sh
. "$(dirname "$0")/../preamble.sh"
files="debian/changelog debian/control debian/copyright debian/upstream/metadata debian/watch
desktop/gjeje.metainfo.xml.in .github/CODEOWNERS"
original=$work/original
mkdir -p "$original"
(cd "$top" && cp --parents $files "$original/")
# The listing's ids as they are before a first identity, whatever the tree
# holds: a placeholder's, which the first writing replaces.
sed -i -e 's|^  <id>.*</id>$|  <id>org.example.gjeje</id>|' -e 's|^  <developer id=".*">$|  <developer id="org.example">|' \
  "$original/desktop/gjeje.metainfo.xml.in"
tree=$work/tree
fresh() {
  rm -rf "$tree"
  cp -r "$original" "$tree"
}
# identity ARGS...: the command in the copy; its words in $said, its status
# in $status.
identity() {
  status=0
  said=$(cd "$tree" && python3 "$top/release/identity.py" "$@" 2>&1) || status=$?
}
# The lines of the copy that differ from the tree's, as diff marks them.
changed() { (cd "$work" && diff -r original tree | grep '^[<>]' || true); }

# Every place, as a maintainer reads the packaging: the line that the
# identity Ana-Kola's gives, one a place.
fresh
identity write https://github.com/Ana-Kola/gjeje "Ana Kola <ana@gjeje-loja.al>"
[ "$status" = 0 ] || fail "write: status $status: $said"
while IFS='|' read -r file line; do
  grep -qxF -- "$line" "$tree/$file" || fail "$file has no line: $line"
done <<'EOF'
debian/control|Maintainer: Ana Kola <ana@gjeje-loja.al>
debian/control|Homepage: https://github.com/Ana-Kola/gjeje
debian/control|Vcs-Browser: https://github.com/Ana-Kola/gjeje
debian/control|Vcs-Git: https://github.com/Ana-Kola/gjeje.git
debian/copyright|Source: https://github.com/Ana-Kola/gjeje
debian/upstream/metadata|Bug-Database: https://github.com/Ana-Kola/gjeje/issues
debian/upstream/metadata|Bug-Submit: https://github.com/Ana-Kola/gjeje/issues/new
debian/upstream/metadata|Repository: https://github.com/Ana-Kola/gjeje.git
debian/upstream/metadata|Repository-Browse: https://github.com/Ana-Kola/gjeje
debian/watch|  https://api.github.com/repos/Ana-Kola/gjeje/releases?per_page=50 \
desktop/gjeje.metainfo.xml.in|  <url type="homepage">https://github.com/Ana-Kola/gjeje</url>
desktop/gjeje.metainfo.xml.in|  <id>io.github.ana_kola.gjeje</id>
desktop/gjeje.metainfo.xml.in|  <developer id="io.github.ana_kola">
.github/CODEOWNERS|/.github/ ana@gjeje-loja.al
.github/CODEOWNERS|/release/ ana@gjeje-loja.al
.github/CODEOWNERS|/debian/ ana@gjeje-loja.al
EOF
grep -q '^  https://github.com/Ana-Kola/gjeje/releases/download/v' "$tree/debian/watch" ||
  fail "debian/watch does not download from the forge's releases: $(cat "$tree/debian/watch")"
[ "$(grep -m1 '^ -- ' "$tree/debian/changelog")" = \
  " -- Ana Kola <ana@gjeje-loja.al>  $(grep -m1 '^ -- ' "$original/debian/changelog" | sed 's/.*>  //')" ] ||
  fail "the changelog's top trailer is not the maintainer's, on the entry's own day: $(grep -m1 '^ -- ' "$tree/debian/changelog")"
# No other line: the trailer of an earlier entry, the copyright's Format,
# the watch's options stay as they were. (A place that already held its
# value shows no change: the tree may hold any identity.)
! changed | grep '^>' | grep -v -e 'Ana-Kola' -e 'Ana Kola <ana@gjeje-loja.al>' -e 'ana_kola' -e ' ana@gjeje-loja.al$' ||
  fail "write changed other lines than the places: $(changed)"
identity forge
[ "$status:$said" = "0:https://github.com/Ana-Kola/gjeje" ] || fail "forge read back as $status: $said"
identity maintainer
[ "$status:$said" = "0:Ana Kola <ana@gjeje-loja.al>" ] || fail "maintainer read back as $status: $said"
echo "write: the forge and the maintainer in the sixteen places that carry them, the AppStream ids derived" \
  "from the forge, and no other line; read back"

# Written again, with other values: the same sixteen lines, as a first
# writing of those values gives them; and the ids as the first writing
# derived them, which a release may have published.
cp -r "$tree" "$work/first"
identity write https://github.com/ekipi/loja "Ekipi i lojes <ekipi@gjeje-loja.al>"
[ "$status" = 0 ] || fail "write again: status $status: $said"
again=$(cd "$work" && diff -r first tree | grep '^[<>]' || true)
[ "$(grep -c '^<' <<<"$again")" = 16 ] && [ "$(grep -c '^>' <<<"$again")" = 16 ] &&
  ! grep '^<' <<<"$again" | grep -v -e 'Ana-Kola' -e 'Ana Kola <ana@gjeje-loja.al>' -e ' ana@gjeje-loja.al$' ||
  fail "written again, other lines than the sixteen places changed: $again"
grep -qxF '  <id>io.github.ana_kola.gjeje</id>' "$tree/desktop/gjeje.metainfo.xml.in" ||
  fail "written again, the AppStream id changed: $(grep '<id>' "$tree/desktop/gjeje.metainfo.xml.in")"
cp -r "$tree" "$work/again"
fresh
identity write https://github.com/ekipi/loja "Ekipi i lojes <ekipi@gjeje-loja.al>"
diff -r -I '^  <id>' -I '^  <developer id=' "$work/again" "$tree" >/dev/null ||
  fail "written over another identity, the files differ from a first writing"
for line in '  <id>io.github.ekipi.loja</id>' '  <developer id="io.github.ekipi">'; do
  grep -qxF "$line" "$tree/desktop/gjeje.metainfo.xml.in" || fail "a first writing for github.com/ekipi/loja has no $line"
done
echo "write again with other values: the same sixteen lines, as a first writing gives them; the AppStream ids" \
  "kept as first derived"

# Refusals: each in one line, the files as they were.
while IFS='|' read -r case forge maintainer words; do
  fresh
  identity write "$forge" "$maintainer"
  [ "$status" != 0 ] && [ "$(wc -l <<<"$said")" = 1 ] && grep -qF -- "$words" <<<"$said" ||
    fail "$case: not refused in one line saying $words: status $status: $said"
  [ -z "$(changed)" ] || fail "$case: the files changed: $(changed)"
done <<'EOF'
http, not https|http://github.com/ana/gjeje|Ana <ana@gjeje-loja.al>|is not https://HOST/OWNER/REPO
no repository|https://github.com/ana|Ana <ana@gjeje-loja.al>|is not https://HOST/OWNER/REPO
a slash at the end|https://github.com/ana/gjeje/|Ana <ana@gjeje-loja.al>|is not https://HOST/OWNER/REPO
the clone's address|https://github.com/ana/gjeje.git|Ana <ana@gjeje-loja.al>|is not https://HOST/OWNER/REPO
a page of the repository|https://github.com/ana/gjeje/releases|Ana <ana@gjeje-loja.al>|is not https://HOST/OWNER/REPO
a forge of a reserved domain|https://git.example.org/ana/gjeje|Ana <ana@gjeje-loja.al>|is a placeholder's
a forge of no one's domain|https://git.gjeje.test/ana/gjeje|Ana <ana@gjeje-loja.al>|is a placeholder's
GitLab|https://gitlab.com/ana/gjeje|Ana <ana@gjeje-loja.al>|is not on github.com, the one forge whose addresses the release writes
Codeberg|https://codeberg.org/ana/gjeje|Ana <ana@gjeje-loja.al>|is not on github.com, the one forge
a forge of the project's own|https://git.gjeje-loja.al/ana/gjeje|Ana <ana@gjeje-loja.al>|is not on github.com, the one forge
an address alone|https://github.com/ana/gjeje|ana@gjeje-loja.al|is not "Name <address>"
no address|https://github.com/ana/gjeje|Ana Kola|is not "Name <address>"
two maintainers|https://github.com/ana/gjeje|Ana <ana@gjeje-loja.al>, Ben <ben@gjeje-loja.al>|is not "Name <address>"
an address of a reserved domain|https://github.com/ana/gjeje|Ana <ana@gjeje.example>|is a placeholder
EOF
fresh
sed -i '/^Vcs-Git:/d' "$tree/debian/control"
cp -r "$tree" "$work/lacking"
identity write https://github.com/ana/gjeje "Ana <ana@gjeje-loja.al>"
[ "$status" != 0 ] && grep -qF "debian/control has no line of the form ^Vcs-Git:" <<<"$said" &&
  diff -r "$work/lacking" "$tree" >/dev/null || fail "a packaging without Vcs-Git: status $status, $said"
echo "write refuses a forge that is not https://HOST/OWNER/REPO, a placeholder, another forge than GitHub, a maintainer that is not" \
  "\"Name <address>\" and a packaging without a place, in one line, writing nothing"

# A tree whose places disagree: the reading names the file.
fresh
identity write https://github.com/Ana-Kola/gjeje "Ana Kola <ana@gjeje-loja.al>"
sed -i 's|Ana-Kola/gjeje/issues$|tjeter/gjeje/issues|' "$tree/debian/upstream/metadata"
identity forge
[ "$status" != 0 ] && grep -qF "debian/upstream/metadata gives https://github.com/tjeter/gjeje/issues" <<<"$said" ||
  fail "places that disagree read back as $status: $said"
echo "forge: places that disagree refused, naming the file"

# The release's check, as the forge gives its address: in other capitals,
# taken; another owner, or another repository, refused with both spellings.
fresh
identity write https://github.com/Ana-Kola/gjeje "Ana Kola <ana@gjeje-loja.al>"
for given in https://github.com/Ana-Kola/gjeje https://github.com/ana-kola/Gjeje https://GitHub.com/ANA-KOLA/GJEJE; do
  identity check "$given"
  [ "$status" = 0 ] || fail "check $given: status $status: $said"
done
for given in https://github.com/ana-kola/gjeje-tjeter https://github.com/Ana-Kolaj/gjeje; do
  identity check "$given"
  [ "$status" != 0 ] &&
    grep -qF "debian/control names https://github.com/Ana-Kola/gjeje, which is not of the forge's address $given" <<<"$said" ||
    fail "check $given: status $status: $said"
done
echo "check: the forge's address in other capitals taken; another owner or repository refused, naming both"
# An id that is still the placeholder's would be published for good: the
# release's check refuses it, naming it.
sed -i 's|<id>io.github.ana_kola.gjeje</id>|<id>org.example.gjeje</id>|' "$tree/desktop/gjeje.metainfo.xml.in"
identity check https://github.com/Ana-Kola/gjeje
[ "$status" != 0 ] && grep -qF "gives the AppStream id org.example.gjeje, a placeholder's" <<<"$said" ||
  fail "check of a placeholder's AppStream id: status $status: $said"
echo "check: an AppStream id of a placeholder's refused"

[ "$failures" = 0 ] || exit 1
