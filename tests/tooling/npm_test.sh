#!/usr/bin/env bash
# tools/npm-current.mjs, by which the commands that need the web tests'
# npm tools check them: in a folder holding the lockfile, the tools as npm
# ci left them are current; missing, or of another lockfile, they are
# brought by `npm ci` where npm is there (a second clone, with no root), and
# by `sudo make setup` where it is not.
#   bash tests/tooling/npm_test.sh
. "$(dirname "$0")/../preamble.sh"
cp "$top/package.json" "$top/package-lock.json" "$work/"
# A PATH with node alone, and none of npm.
mkdir "$work/bin"
ln -s "$(command -v node)" "$work/bin/node"
record=$top/node_modules/.package-lock.json
[ -f "$record" ] || { echo "FAIL: no $record: npm ci first"; exit 1; }
while IFS='|' read -r case held path words status; do
  rm -rf "$work/node_modules"
  case $held in
  npm-ci) mkdir "$work/node_modules" && cp "$record" "$work/node_modules/" ;;
  other) mkdir "$work/node_modules" && sed 's/"integrity": "sha512-./"integrity": "sha512-x/' "$record" >"$work/node_modules/.package-lock.json" ;;
  esac
  got=0
  said=$(cd "$work" && PATH=${path/NODE-ALONE/$work/bin} node "$top/tools/npm-current.mjs") || got=$?
  if [ "$said|$got" != "$words|$status" ]; then
    echo "FAIL: $case: said \"$said\", status $got; not \"$words\", $status"
    failures=$((failures + 1))
  fi
done <<EOF2
the tools as npm ci left them|npm-ci|$PATH|current|0
no tools, npm there|none|$PATH|npm ci|1
the tools of another lockfile|other|$PATH|npm ci|1
no tools, no npm|none|NODE-ALONE|sudo make setup|1
EOF2
# A lockfile whose package asks for an install script, which no npm ci of
# the project runs: refused, the package named, whatever node_modules/ holds.
mkdir "$work/node_modules" && cp "$record" "$work/node_modules/"
node -e '
  const fs = require("fs");
  const lock = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
  lock.packages["node_modules/yaml"].hasInstallScript = true;
  fs.writeFileSync(process.argv[1], JSON.stringify(lock));' "$work/package-lock.json"
got=0
said=$(cd "$work" && node "$top/tools/npm-current.mjs") || got=$?
if [ "$got" != 2 ] || [ "$said" != "FAIL: package-lock.json: yaml asks for an install script, which npm never runs here" ]; then
  echo "FAIL: a package with an install script: said \"$said\", status $got"
  failures=$((failures + 1))
fi
grep -qx "ignore-scripts=true" "$top/.npmrc" || { echo "FAIL: .npmrc lets install scripts run"; failures=$((failures + 1)); }
[ "$failures" = 0 ] || exit 1
echo "the npm tools: current as npm ci left them; otherwise npm ci where npm is there, sudo make setup where not;" \
  "a package asking for an install script refused"
