#!/bin/sh
# A contributor's machine made ready for every command, and CI's too (run
# as root, from the top of a clone; `sudo make setup` runs it):
#   - every package of tools/apt-packages, without Recommends, with the
#     architectures that its packages name added (such as arm64);
#   - a Node.js (18 or later) with npm: the machine's own if it has one,
#     Debian's otherwise;
#   - the web tests' tools, `npm ci` from package-lock.json.
# Given GOALS (make setup GOALS="test test-web"), only the packages of those
# goals' tools (`make tools` names them), and Node.js and the npm tools only
# when one of them needs node.
# It only adds: apt may neither remove nor downgrade a package, and what is
# already there is kept. A second run finds everything in place and says so.
# A failure ends with one line: what failed, and which package or command.
set -eu
cd "$(dirname "$0")/.."
me="make setup"
fault_prefix="$me: "
. tools/faults.sh
changed=no
[ "$(id -u)" = 0 ] || stop "needs root to install packages: run sudo make setup"
command -v dpkg-query >/dev/null && command -v apt-get >/dev/null ||
  stop "needs Debian's dpkg and apt-get: this machine has neither"
export DEBIAN_FRONTEND=noninteractive

# The packages of LIST that are not installed yet.
# dpkg-query says "no packages found matching NAME" for one it has never
# seen: the last word is the package either way.
missing() {
  dpkg-query -W -f='${db:Status-Status} ${binary:Package}\n' "$@" 2>&1 |
    awk '$1 != "installed" { print $NF }'
}

# Installs PACKAGE..., after one `apt-get update` a run; on a failure, the
# last of apt's errors names what went wrong.
updated=no
log=$(mktemp)
status=$(mktemp)
trap 'rm -f "$log" "$status"' EXIT
install() {
  if [ $updated = no ]; then
    apt-get update >"$log" 2>&1 || stop "apt-get update failed: $(grep '^[EW]:' "$log" | tail -n 1)"
    updated=yes
  fi
  echo "installing: $*"
  # --no-remove: should a package conflict with one the machine has, apt
  # stops rather than remove that one. No Recommends: the table names every
  # package a command needs, and what they recommend would be most of the
  # download (wine64's wine32 among it, which apt would take from armhf and
  # which breaks the 64-bit Wine of the Windows tests). apt's own status,
  # not tee's, decides.
  : >"$status"
  { apt-get install -y --no-remove --no-install-recommends "$@" 2>&1 || echo $? >"$status"; } | tee "$log"
  [ ! -s "$status" ] || stop "apt-get install failed: $(grep '^E:' "$log" | tail -n 1)"
  still=$(missing "$@" | tr "\n" " " | sed "s/ $//")
  [ -z "$still" ] || stop "apt-get install left out: $still"
  changed=yes
}

# 1. Debian's packages, those of other architectures among them.
# The first word of each line of the table; Node.js is the next step's.
. tools/table.sh
web_tools=yes
if [ -z "${GOALS:-}" ]; then
  packages=$(table_packages tools/apt-packages | grep -vx nodejs)
else
  names=$(make --no-print-directory -s tools GOALS="$GOALS" 2>&1) || stop "$(echo "$names" | tail -n 1)"
  packages=
  for name in $names; do
    package=$(table_package tools/apt-packages "$name")
    [ -n "$package" ] || stop "no line of tools/apt-packages names $name, which GOALS need"
    packages="$packages
$package"
  done
  echo "$names" | grep -qx node || web_tools=no
  packages=$(echo "$packages" | grep -vx -e nodejs -e '' | sort -u)
  echo "the packages of $GOALS: $(echo "$packages" | wc -l)"
fi
for arch in $(echo "$packages" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u); do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "adding the $arch architecture (dpkg --add-architecture $arch)"
    dpkg --add-architecture "$arch"
    changed=yes
  fi
done
# shellcheck disable=SC2086
need=$(missing $packages)
if [ -n "$need" ]; then
  # shellcheck disable=SC2086
  install $need
fi

# 2. Node.js and npm, then 3. the npm tools; for the goals that need node.
web_setup() {
  # A newer Node.js than Debian's (NodeSource's, say)
  # brings its own npm, which Debian's npm package conflicts with: it is kept
  # as it is. Only a machine with neither gets Debian's.
  if ! command -v node >/dev/null; then
    install nodejs npm
  fi
  node_version=$(node -p process.versions.node) || stop "node is installed but does not start"
  [ "${node_version%%.*}" -ge 18 ] ||
    stop "Node.js $node_version is older than 18, which the web tests need; it is kept: install Node.js 18 or later"
  if ! command -v npm >/dev/null; then
    case $(dpkg-query -W -f='${Version}' nodejs 2>/dev/null || true) in
    *dfsg*) install npm ;; # Debian's own Node.js: Debian's npm goes with it
    *) stop "Node.js $node_version has no npm beside it, and Debian's would conflict with it: install the npm of that Node.js" ;;
    esac
  fi
  echo "Node.js $node_version, npm $(npm --version)"

  # 3. The web tests' tools, at the lockfile's versions, with no package's
  # install scripts (.npmrc). npm ci starts afresh every time, so it runs
  # only when node_modules/ is not the lockfile's.
  if node tools/npm-current.mjs >/dev/null; then
    echo "node_modules/ holds package-lock.json's versions"
  else
    # A clone belongs to whoever runs sudo: node_modules/ too.
    if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
      sudo -u "$SUDO_USER" npm ci --ignore-scripts --no-audit --no-fund || stop "npm ci failed"
    else
      npm ci --ignore-scripts --no-audit --no-fund || stop "npm ci failed"
    fi
    changed=yes
  fi
}

[ $web_tools = no ] || web_setup
if [ $changed = no ]; then
  echo "$me: everything was in place already; nothing changed"
else
  echo "$me: done"
fi
