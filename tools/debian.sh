# The Debian releases of the project, for the checks that make a chroot of
# one, and where this machine takes them from. Sourced; it defines these
# names and nothing else.
#   debian_release, debian_version   the release that a check makes its
#                                    chroot of, codename and number: the
#                                    one that builds the release files, the
#                                    oldest of the list (a package built
#                                    there installs on every later one),
#                                    unless debian_pick chose another
#   debian_releases                  every release a contributor may work
#                                    on, codename:number, oldest first
#   debian_pick NAME                 debian_release and debian_version set
#                                    to the release of the list that NAME
#                                    (a codename or a number) names; one
#                                    the list lacks is refused in one line
#   debian_own                       debian_release and debian_version set
#                                    to this machine's own release where it
#                                    is one of the list; otherwise left as
#                                    they are
#   debian_archive SUITE             the address of this machine's package
#                                    source for SUITE (bookworm-security,
#                                    say): one of its own, or, for a suite
#                                    it lists no source of, its source of
#                                    that kind for the first release of the
#                                    list it has one for (a Debian 13
#                                    machine's for Debian 12), as a mirror
#                                    carries every suite; or nothing
#   debian_sources                   the sources.list lines of a stock
#                                    debian_release, one a line, from this
#                                    machine's sources: its main suite, its
#                                    updates and, where there is one, its
#                                    security suite; refused in one line
#                                    when the machine has no main suite
#   debian_network ROOT              this machine's own network settings
#                                    put into the root ROOT, which a stock
#                                    machine has its own of: resolv.conf,
#                                    hosts, and the certificate authorities
#                                    it adds (ROOT's ca-certificates takes
#                                    them in once it is installed)
#   debian_network_names             the variables that point programs at
#                                    those authorities and at a proxy
debian_release=bookworm
debian_version=12
debian_releases="bookworm:12 trixie:13"

debian_pick() {
  for pair in $debian_releases; do
    if [ "$1" = "${pair%:*}" ] || [ "$1" = "${pair#*:}" ]; then
      debian_release=${pair%:*}
      debian_version=${pair#*:}
      return 0
    fi
  done
  echo "FAIL: Debian $1 is none of the project's releases ($debian_releases; tools/debian.sh)" >&2
  exit 1
}

debian_own() {
  local own
  own=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  case " $debian_releases " in
  *" $own:"*) debian_pick "$own" ;;
  esac
}

debian_archive() {
  local kind=${1#"${1%-security}"} others="" pair
  for pair in $debian_releases; do
    others="$others ${pair%:*}$kind"
  done
  # shellcheck disable=SC2086 # the other releases' suites, a word each
  for suite in "$1" $others; do
    found=$(apt-get indextargets --format '$(REPO_URI) $(CODENAME)' | awk -v suite="$suite" '$2 == suite { print $1; exit }')
    if [ -n "$found" ]; then
      echo "$found"
      return
    fi
  done
}

debian_sources() {
  local main security
  main=$(debian_archive "$debian_release")
  [ -n "$main" ] || {
    echo "FAIL: no $debian_release in this machine's package sources" >&2
    exit 1
  }
  security=$(debian_archive "$debian_release-security")
  echo "deb $main $debian_release main"
  echo "deb $main $debian_release-updates main"
  [ -z "$security" ] || echo "deb $security $debian_release-security main"
}

debian_network_names="NODE_EXTRA_CA_CERTS SSL_CERT_FILE SSL_CERT_DIR http_proxy https_proxy HTTP_PROXY HTTPS_PROXY no_proxy NO_PROXY"

debian_network() {
  cp /etc/resolv.conf /etc/hosts "$1/etc/"
  if ls /usr/local/share/ca-certificates/*.crt >/dev/null 2>&1; then
    mkdir -p "$1/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$1/usr/local/share/ca-certificates/"
  fi
}
