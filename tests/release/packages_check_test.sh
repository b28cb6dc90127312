#!/usr/bin/env bash
# make packages' first check, in a throwaway clone with this tree's release
# scripts committed: a signed release is refused, before anything is built,
# from a commit that is not its version's tag, and from a tree where a
# tracked file differs from HEAD or an untracked file is not ignored, with
# one line naming it, and without a signing tool, in the one line that
# names its package; an unsigned one goes on and says in one line that its
# source holds uncommitted changes; the tag passes both.
#   bash tests/release/packages_check_test.sh
. "$(dirname "$0")/../preamble.sh"
# A throwaway OpenPGP key with no passphrase, for a signature to be asked
# for and checked; its agent is stopped with the test.
export GNUPGHOME=$work/gnupg
on_exit 'gpgconf --kill all 2>/dev/null'
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase "" --quick-gen-key "gjeje throwaway <check@gjeje.invalid>" ed25519 sign 1d \
  2>"$work/gpg.log" || { cat "$work/gpg.log"; echo "FAIL: gpg made no throwaway key"; exit 1; }
key=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
clone=$work/clone
git clone -q "$top" "$clone"
mkdir -p "$clone/release" "$clone/tools"
cp "$top"/release/*.sh "$top"/release/*.py "$clone/release/"
cp "$top/tools/need.sh" "$top/tools/table.sh" "$top/tools/apt-packages" "$top/tools/goals" "$clone/tools/"
cp "$top/tools/scratch.sh" "$clone/tools/"
cp "$top/.gitignore" "$clone/"
# Always a commit of its own, so that the clone has one before it, even
# from a clone with no history (the forge's checkout has one commit).
git -C "$clone" add -A
git -C "$clone" -c user.name=test -c user.email=test@invalid commit -q --allow-empty -m "this tree's release scripts"

# check SIGNED [TREE]: make packages' first check in TREE (the clone),
# signed or not (the throwaway OpenPGP key asks for a signature); its words
# in $said and its status in $status.
check() {
  local tree=${2:-$clone}
  status=0
  if [ "$1" = signed ]; then
    said=$(cd "$tree" && GJEJE_GPG_KEY=$key /usr/bin/python3 release/packages.py --check dist 2>&1) || status=$?
  else
    said=$(cd "$tree" && env -u GJEJE_GPG_KEY /usr/bin/python3 release/packages.py --check dist 2>&1) || status=$?
  fi
}

# A signed release is its version's tag: untagged, or with the tag on
# another commit, it is refused in one line that names the tag.
version=$(cd "$clone" && cmake -P cmake/Version.cmake | cut -d' ' -f1)
for tagged in untagged elsewhere; do
  [ $tagged = untagged ] || git -C "$clone" tag "v$version" HEAD~1
  check signed
  [ "$status" != 0 ] && [ "$(wc -l <<<"$said")" = 1 ] && grep -q "not its version's tag v$version: " <<<"$said" ||
    fail "a commit $tagged, signed: not refused in one line naming v$version: status $status, said: $said"
done
git -C "$clone" tag -f "v$version" HEAD >/dev/null
check signed
[ "$status" = 0 ] && [ -z "$said" ] || fail "a commit, signed: status $status, said: $said"
check unsigned
[ "$status" = 0 ] && [ -z "$said" ] || fail "a commit, unsigned: status $status, said: $said"

# A signing tool missing stops the release in the one line that names its
# package, before anything is made: this machine's tools but gpg.
nogpg=$work/nogpg
mkdir "$nogpg"
for program in /usr/bin/* /bin/*; do
  name=$(basename "$program")
  [ "$name" = gpg ] || [ -e "$nogpg/$name" ] || ln -s "$program" "$nogpg/$name"
done
status=0
said=$(cd "$clone" && GJEJE_GPG_KEY=$key PATH=$nogpg /usr/bin/python3 release/packages.py --check dist 2>&1) || status=$?
[ "$status" != 0 ] && [ "$(wc -l <<<"$said")" = 1 ] && grep -q "gpg is missing (Debian package gnupg)" <<<"$said" &&
  [ ! -e "$clone/dist" ] || fail "signed without gpg: not stopped in one line naming gnupg: status $status, said: $said"

for change in "edit README.md" "add notes.txt"; do
  case $change in
  edit*) echo "an edit" >>"$clone/README.md" && file=README.md ;;
  add*) echo "a note" >"$clone/notes.txt" && file=notes.txt ;;
  esac
  check signed
  [ "$status" != 0 ] && [ "$(wc -l <<<"$said")" = 1 ] && grep -q "not a commit: $file " <<<"$said" ||
    fail "$change, signed: not refused in one line naming $file: $said"
  [ ! -e "$clone/dist" ] && [ ! -e "$clone/build-deb" ] || fail "$change, signed: something was made"
  check unsigned
  [ "$status" = 0 ] && [ "$(wc -l <<<"$said")" = 1 ] && grep -q "uncommitted changes, such as $file" <<<"$said" ||
    fail "$change, unsigned: no one line naming $file: $said"
  git -C "$clone" checkout -q -- . && git -C "$clone" clean -qfx
done

# What git ignores is no change: a build tree beside the source.
mkdir -p "$clone/build-test" && echo "built" >"$clone/build-test/file"
check signed
[ "$status" = 0 ] || fail "an ignored build tree, signed: refused: $said"

# A tree that git cannot vouch for is refused, signed or not, in one line
# that says why, and nothing is made: an unpacked source tarball, the same
# inside another clone's ignored folder (where git would answer for that
# clone), and a clone whose index git cannot read.
unpacked=$work/unpacked
git -C "$clone" archive --prefix=unpacked/ HEAD | tar -x -C "$work"
cp -R "$clone/release" "$clone/tools" "$unpacked/"
cp -R "$unpacked" "$clone/build-test/unpacked"
broken=$work/broken
git clone -q "$clone" "$broken"
echo "not an index" >"$broken/.git/index"
cases=("unpacked:$unpacked:not the top of a git clone" "inside:$clone/build-test/unpacked:not the top of a git clone"
  "broken:$broken:git cannot tell whether")
# Another user's clone, as a forge's workspace is to its job's root: git's
# own reason is shown. Only root can give a clone to another user.
if [ "$(id -u)" = 0 ]; then
  theirs=$work/theirs
  git clone -q "$clone" "$theirs"
  chown 1001:1001 "$theirs"
  cases+=("theirs:$theirs:git says fatal: detected dubious ownership in repository")
else
  echo "not root: another user's clone is not tried"
fi
for case in "${cases[@]}"; do
  IFS=: read -r name tree reason <<<"$case"
  for kind in signed unsigned; do
    check "$kind" "$tree"
    [ "$status" != 0 ] && [ "$(wc -l <<<"$said")" = 1 ] && grep -q "^FAIL: .*$reason" <<<"$said" ||
      fail "$name, $kind: not refused in one line saying $reason: status $status, said: $said"
    [ ! -e "$tree/dist" ] && [ ! -e "$tree/build-deb" ] || fail "$name, $kind: something was made"
  done
done

echo "a signed release is a commit; an unsigned one says when it is not; neither comes from a tree git cannot vouch for"

# The Debian packages' version is a revision of the release's: a packaging
# entry of another release, or with no revision, is refused in one line
# that names it, signed or not, and nothing is made.
for entry in "1.0.1-1" "$version"; do
  sed -i "1s/^gjeje ([^)]*)/gjeje ($entry)/" "$clone/debian/changelog"
  git -C "$clone" -c user.name=test -c user.email=test@invalid commit -q -am "the packaging's entry $entry"
  git -C "$clone" tag -f "v$version" HEAD >/dev/null
  for kind in signed unsigned; do
    check "$kind"
    [ "$status" != 0 ] && [ "$(wc -l <<<"$said")" = 1 ] &&
      grep -q "debian/changelog's top entry is $entry, not a Debian revision of the release $version" <<<"$said" ||
      fail "the packaging's entry $entry, $kind: not refused in one line naming it: status $status, said: $said"
    [ ! -e "$clone/dist" ] && [ ! -e "$clone/build-deb" ] || fail "the packaging's entry $entry, $kind: something was made"
  done
  git -C "$clone" reset -q --hard HEAD~1
done
git -C "$clone" tag -f "v$version" HEAD >/dev/null
echo "a packaging entry that is no revision of the release is refused"

# A build that fails while the ones before it pass shows its own words and
# names its step: here the Windows archive, through a stand-in for cmake
# that fails that one build and passes every other to the real cmake.
cmake=$(command -v cmake)
mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<EOF
#!/bin/sh
case "\$*" in
"--build --preset windows --target archive") echo "FAILED: the stand-in's Windows archive" && exit 1 ;;
"--build --preset "*) exit 0 ;;
esac
exec "$cmake" "\$@"
EOF
chmod +x "$work/bin/cmake"
(cd "$clone" && mkdir -p build-portable build-windows build-web &&
  for arch in $(sh tools/platforms.sh --cross | cut -d' ' -f1); do mkdir -p "build-portable-$arch"; done)
status=0
said=$(cd "$clone" && PATH=$work/bin:$PATH env -u GJEJE_GPG_KEY /usr/bin/python3 release/packages.py dist 2>&1) || status=$?
[ "$status" != 0 ] && grep -q "^FAILED: the stand-in's Windows archive$" <<<"$said" &&
  grep -q "^FAIL: cmake --build --preset windows --target archive; its log is build-windows/archive.log$" <<<"$said" ||
  fail "a failing archive build: not shown with its step: status $status, said: $said"
[ ! -e "$clone/dist" ] || fail "a failing archive build left a dist/"
echo "a failing archive build shows its own output and names its step"

# A verb or a count of arguments that the release's scripts do not know
# stops them with their usage.
for script in archive.py sign.py; do
  for args in frobnicate "" "source" "check extra"; do
    status=0
    # shellcheck disable=SC2086
    said=$(python3 "$top/release/$script" $args 2>&1) || status=$?
    [ "$status" != 0 ] && grep -q "^usage: $script " <<<"$said" ||
      fail "$script $args: no usage: status $status, said: $said"
  done
done
echo "the release's scripts refuse what they do not know with their usage"

[ "$failures" = 0 ] || exit 1
