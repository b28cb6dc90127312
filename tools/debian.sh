# The Debian release that the project is built and tested on, for the checks
# that make a chroot of it, and where this machine takes it from. Sourced;
# it defines these names and nothing else.
#   debian_release, debian_version   its codename and number
#   debian_archive SUITE             the address of this machine's package
#                                    source for SUITE (bookworm-security, say),
#                                    or nothing
debian_release=bookworm
debian_version=12

debian_archive() {
  apt-get indextargets --format '$(REPO_URI) $(CODENAME)' | awk -v suite="$1" '$2 == suite { print $1; exit }'
}
