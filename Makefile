# A thin front over CMake's presets, one build tree each (build-PRESET/), so
# that the plain CMake route in build/ never meets them: each build is one
# workflow preset of CMakePresets.json (configure, build, and for test-*
# the tests). `make play` builds the game alone and starts it; `make test`
# builds and runs the test suite. Warnings are errors under CI
# (CMakePresets.json, from CI's own setting).
CXX_SOURCES := $(wildcard src/*.cpp tests/game/*.cpp fuzz/*.cpp bench/*.cpp)
# The web entry is formatted with the rest; clang-tidy reads it through the
# web build's compile commands, with emscripten's headers and target.
WEB_SOURCES := $(wildcard web/*.cpp)
CXX_HEADERS := $(wildcard src/*.hpp tests/game/*.hpp)

.PHONY: setup ci test-setup play release test asan windows test-windows arm64 test-arm64 armhf test-armhf web test-web \
	portable packages check-packages reproducible \
	dist test-signing distcheck debian-rebuild piuparts fuzz bench format \
	format-check tidy clean

# Every tool of every command below, and the web tests' npm tools: as root.
setup:
	@sh tools/setup.sh

# Started without a tool it needs, a command stops before it runs anything,
# with one line: which tool, its package, and that `sudo make setup` brings
# it. The tools are named as in tools/apt-packages, which gives their packages.
# Each command's check is the first line of its recipe, and whatever it
# builds first comes after, by $(MAKE).
need = $(call need_stop,$(shell sh tools/need.sh "make $(goal)" $(1) 2>&1 >/dev/null))
need_stop = $(if $1,$(error $1))
# The command as typed: `make play` rather than the release it builds first.
goal = $(firstword $(MAKECMDGOALS) $@)
BUILD_TOOLS = g++ cmake ninja
# What every preset with tests needs to configure: the tests' Python and the
# manual pages' check.
PRESET_TEST_TOOLS = python3 groff
TEST_TOOLS = $(BUILD_TOOLS) $(PRESET_TEST_TOOLS) header:gtest/gtest.h tmux Xvfb xdotool xterm git hunspell \
	/usr/share/hunspell/sq_AL.dic dpkg-parsechangelog node shellcheck

play: release
	@./build-release/gjeje

# The game alone, quietly: the build's output is shown only when it holds a
# warning or an error.
release:
	$(call need,$(BUILD_TOOLS))
	@echo "Building the game in build-release/ ..."
	@mkdir -p build-release
	@cmake --workflow --preset release >build-release/build.log 2>&1 \
		|| { cat build-release/build.log; exit 1; }
	@! grep -q 'warning' build-release/build.log || cat build-release/build.log

test:
	$(call need,$(TEST_TOOLS))
	$(NEED_NPM_TOOLS)
	cmake --workflow --preset test

asan:
	$(call need,$(TEST_TOOLS))
	$(NEED_NPM_TOOLS)
	cmake --workflow --preset asan

# What each cross build, the release and its checks need beyond `make test`;
# for Linux, by Debian's name of the architecture: its C++ cross compiler
# and C library.
WINDOWS_TOOLS = $(BUILD_TOOLS) $(PRESET_TEST_TOOLS) x86_64-w64-mingw32-g++-posix rsvg-convert icotool wrestool wixl \
	msiinfo faketime
CROSS_CXX_arm64 = aarch64-linux-gnu-g++
CROSS_CXX_armhf = arm-linux-gnueabihf-g++
CROSS_CXX_armel = arm-linux-gnueabi-g++
cross_tools = $(BUILD_TOOLS) $(foreach arch,$1,$(CROSS_CXX_$(arch)) $(arch)-header:sys/types.h)
WEB_TOOLS = $(BUILD_TOOLS) python3 emcc rsvg-convert
CHROOT_TOOLS = mmdebstrap dpkg-source

# The Windows console program, cross-built with MinGW-w64, tested under Wine.
windows:
	$(call need,$(WINDOWS_TOOLS))
	cmake --workflow --preset windows

test-windows:
	$(call need,$(WINDOWS_TOOLS) wine tmux Xvfb xdotool)
	cmake --workflow --preset test-windows

# The cross-built ARM Linux programs, each with its whole suite under
# qemu-user: arm64 (64-bit), armhf (32-bit, as a Raspberry Pi 2's
# Cortex-A7). $(call cross_suite,ARCH,QEMU) makes ARCH and test-ARCH.
define cross_suite
$1:
	$$(call need,$$(call cross_tools,$1) $1-library:libgtest.a $(PRESET_TEST_TOOLS))
	cmake --workflow --preset $1

test-$1:
	$$(call need,$$(call cross_tools,$1) $1-library:libgtest.a $(PRESET_TEST_TOOLS) $2 tmux)
	cmake --workflow --preset test-$1
endef
$(eval $(call cross_suite,arm64,qemu-aarch64-static))
$(eval $(call cross_suite,armhf,qemu-arm-static))

# The game in a browser: build-web/site/, whose index.html plays it, opened
# from the folder or served by any static host; then its tests, in node and
# in Chromium, Firefox and WebKit (their tools: sudo make setup).
web:
	$(call need,$(WEB_TOOLS))
	cmake --workflow --preset web
	@echo "The page: build-web/site/index.html"

# The web tests' tools come from the committed lockfile.
NEED_NPM_TOOLS = $(if $(shell node tools/npm-current.mjs && echo current),,$(error make $@: the tests' npm \
	tools are missing or not package-lock.json's: sudo make setup installs them))

test-web:
	$(call need,$(WEB_TOOLS) node chromium firefox-esr WebKitWebDriver libexec:webkit2gtk-4.1/MiniBrowser Xvfb \
		xdotool orca libexec:at-spi-bus-launcher dbus-run-session)
	$(NEED_NPM_TOOLS)
	cmake --workflow --preset test-web

# The static programs of the portable Linux tarballs: x86_64, aarch64, and
# armv6l, built on armel, for every 32-bit ARM.
portable:
	$(call need,$(call cross_tools,arm64 armel))
	for preset in portable portable-arm64 portable-armel; do cmake --workflow --preset $$preset || exit 1; done

# The whole release in dist/: the source tarball, the Debian source package
# and .debs for amd64, arm64 and armhf, the portable Linux tarballs, the
# Windows .zip and installer, the web page's .zip and SHA256SUMS; given
# DOWNLOAD, the address of the release's files, winget's manifests for the
# installer there. The amd64 .deb's build runs the unit tests, with
# GoogleTest.
DOWNLOAD ?=
PACKAGES_TOOLS = $(WINDOWS_TOOLS) $(call cross_tools,arm64 armhf armel) $(WEB_TOOLS) dpkg-buildpackage dh \
	dpkg-parsechangelog /usr/share/build-essential/list header:gtest/gtest.h
packages:
	$(call need,$(PACKAGES_TOOLS))
	DOWNLOAD="$(DOWNLOAD)" sh release/packages.sh --check dist
	@$(MAKE) --no-print-directory portable windows web
	DOWNLOAD="$(DOWNLOAD)" sh release/packages.sh dist

# The release that `make packages` left in dist/, checked as a distribution
# and a downloader would (tests/release/packages_test.sh).
CHECK_PACKAGES_TOOLS = cmake python3 dpkg-parsechangelog lintian hardening-check desktop-file-validate appstreamcli \
	qemu-aarch64-static qemu-arm-static unzip msiinfo
check-packages:
	$(call need,$(CHECK_PACKAGES_TOOLS))
	$(if $(wildcard dist/SHA256SUMS),,$(error make check-packages: no release in dist/: run make packages first))
	bash tests/release/packages_test.sh dist

# Two fresh clones at two paths, two releases, compared byte for byte.
reproducible:
	$(call need,$(PACKAGES_TOOLS) git)
	sh tests/release/reproducible.sh

# The source tarball alone, dist/gjeje-VERSION.tar.gz, in a dist/ made anew:
# every file git tracks, the same bytes as the release's.
dist:
	$(call need,cmake python3 git)
	sh release/packages.sh --source dist

# The release signed with keys the test makes and removes again (a
# throwaway CA, a SoftHSM2 token, an OpenPGP key), verified, compared with
# the unsigned release in dist/, and installed under Wine.
SIGNING_TOOLS = osslsigncode softhsm2-util /usr/lib/softhsm/libsofthsm2.so openssl engine:pkcs11 gpg p11tool certtool \
	msidump msiextract wine
test-signing:
	$(call need,$(SIGNING_TOOLS))
	$(if $(wildcard dist/SHA256SUMS),,$(error make test-signing: no unsigned release in dist/: run make packages first))
	python3 tests/release/signing_test.py dist build-signing

# The release's own checks: the source tarball that `make dist` or `make
# packages` left in dist/, built, tested and installed from a read-only
# tree; then, on what `make packages` left there, the amd64 .deb rebuilt
# from the .dsc in a clean Debian chroot, equal byte for byte, and piuparts
# installing and purging it. The chroots need root.
VERSION = $(firstword $(shell cmake -P cmake/Version.cmake))
distcheck:
	$(call need,$(TEST_TOOLS))
	$(if $(wildcard dist/gjeje-$(VERSION).tar.gz),,$(error make distcheck: no dist/gjeje-$(VERSION).tar.gz: run make dist first))
	bash tests/release/distcheck.sh dist/gjeje-$(VERSION).tar.gz

debian-rebuild:
	$(call need,$(CHROOT_TOOLS))
	bash tests/release/debian_rebuild.sh dist

# Everything CI runs, in its order (.ci/run).
ci:
	bash .ci/run

# A newcomer's set-up on a stock Debian 12, step by step in a chroot
# (tests/tooling/setup_test.sh); LAST_STEP=3 stops before the set-up itself, and
# COMMANDS are the make goals played after it (COMMANDS=ci: all of CI's).
LAST_STEP ?= 6
COMMANDS ?= test test-web test-windows
test-setup:
	$(call need,$(CHROOT_TOOLS) git)
	COMMANDS="$(COMMANDS)" bash tests/tooling/setup_test.sh $(LAST_STEP)

piuparts:
	$(call need,$(CHROOT_TOOLS) piuparts)
	bash tests/release/piuparts.sh dist

# The libFuzzer target (clang), fuzzed from the committed corpus for
# FUZZ_SECONDS; new inputs go to a throwaway folder, findings fail the run.
FUZZ_SECONDS ?= 60
fuzz:
	$(call need,cmake ninja clang++)
	cmake --workflow --preset fuzz
	sh fuzz/run.sh build-fuzz/gjeje_fuzz $(FUZZ_SECONDS)

# Every benchmark, as one table (needs hyperfine, Google Benchmark, and for
# the page Chromium and puppeteer-core; for Wine, the Windows program).
bench:
	$(call need,$(WEB_TOOLS) $(WINDOWS_TOOLS) hyperfine /usr/bin/time header:benchmark/benchmark.h python3 \
		chromium node)
	$(NEED_NPM_TOOLS)
	@$(MAKE) --no-print-directory web windows
	cmake --workflow --preset bench
	python3 bench/run.py build-bench build-web/site

format:
	$(call need,clang-format)
	clang-format -i $(CXX_SOURCES) $(WEB_SOURCES) $(CXX_HEADERS)

format-check:
	$(call need,clang-format)
	clang-format --dry-run -Werror $(CXX_SOURCES) $(WEB_SOURCES) $(CXX_HEADERS)

# Every C++ file that `make format` formats; the headers through the files
# that include them. clang-tidy's own counts go to build-tidy/clang-tidy.log.
# The tests' texts header, for the one test source that only the web build
# compiles (the transcripts' dump), which clang-tidy reads with the flags of
# its neighbours.
TIDY_ARGS := --extra-arg=-I$(CURDIR)/build-tidy/expected-texts
EM_SYSROOT := /usr/share/emscripten/cache/sysroot
EM_TIDY_ARGS := --extra-arg=--target=wasm32-unknown-emscripten --extra-arg=-D__EMSCRIPTEN__ \
	--extra-arg=-isystem$(EM_SYSROOT)/include/c++/v1 --extra-arg=-isystem$(EM_SYSROOT)/include
# The tidy preset configures the tests too, so it needs their tools.
tidy:
	$(call need,$(TEST_TOOLS) clang-tidy emcc)
	$(NEED_NPM_TOOLS)
	cmake --preset tidy >/dev/null
	cmake --preset web >/dev/null
	@clang-tidy -p build-tidy --quiet $(TIDY_ARGS) $(CXX_SOURCES) 2>build-tidy/clang-tidy.log \
		|| { cat build-tidy/clang-tidy.log; exit 1; }
	@clang-tidy -p build-web --quiet $(EM_TIDY_ARGS) $(WEB_SOURCES) 2>build-web/clang-tidy.log \
		|| { cat build-web/clang-tidy.log; exit 1; }
	@echo "clang-tidy: no warning in $(words $(CXX_SOURCES) $(WEB_SOURCES)) files"

# What a check mounted in its scratch folder and left behind when killed is
# unmounted first; any other mount below a build tree stops it, and nothing
# is removed across a mount (tools/scratch.sh).
clean:
	bash -c '. tools/scratch.sh && scratch_clean "$$@"' - build build-* dist
