# A thin front over CMake's presets, one build tree each (build-PRESET/), so
# that the plain CMake route in build/ never meets them: each build is one
# workflow preset of CMakePresets.json (configure and build), and each
# suite the preset's three steps, its workflow test-PRESET's. Warnings are
# errors under CI (CMakePresets.json, from CI's own setting). `make` alone
# lists the goals, the one list of them that the guide points to: each
# goal's line is the "## " comment above it.
CXX_SOURCES := $(wildcard src/*.cpp tests/game/*.cpp fuzz/*.cpp bench/*.cpp)
# The web build's sources are formatted with the rest; clang-tidy reads them
# through the web build's compile commands, with emscripten's headers and
# target.
WEB_SOURCES := $(wildcard web/*.cpp tests/web/*.cpp)
CXX_HEADERS := $(wildcard src/*.hpp fixtures/*.hpp)

# Every other Linux processor of the release, one row each of
# tools/platforms: Debian's architecture names its goals, presets and CI's
# step.
PLATFORMS := $(shell sh tools/platforms.sh --cross | cut -d' ' -f1)
$(if $(PLATFORMS),,$(error make: tools/platforms gives no processor to cross-build for))

.DEFAULT_GOAL := help
.PHONY: help setup tools ci rehearse newcomer first-day identity play build test asan windows test-windows \
	platforms $(PLATFORMS) $(addprefix test-,$(PLATFORMS)) test-platforms web test-web portable packages check-packages \
	reproducible dist sign-check test-signing distcheck debian-rebuild debian-armhf \
	test-rehearsal screenshots \
	piuparts fuzz bench bench-suite format format-check tidy clean

## help: lists the goals, one line each
help:
	@sed -n 's/^## \([^:]*\): \(.*\)/\1\t\2/p' Makefile | awk -F '\t' '{ printf "  make %-16s %s\n", $$1, $$2 }'
	@echo "  ARCH: $(PLATFORMS) (tools/platforms)"

## setup: installs every tool of every goal (as root); GOALS="A B": only those goals' tools
GOALS ?=
setup:
	@GOALS="$(GOALS)" sh tools/setup.sh

# Each goal's tools are its line of tools/goals, which names them as
# tools/apt-packages does, and that gives their packages. Started without
# one of them, a goal stops before it runs anything, with one line: which
# tool, its package, and that `sudo make setup` brings it. Each goal's
# check is the first line of its recipe, and whatever it builds first comes
# after, by $(MAKE).
need = $(call need_stop,$(shell sh tools/need.sh "make $(goal)" @$@ 2>&1 >/dev/null))
need_stop = $(if $1,$(error $1))
# The command as typed: `make play` rather than the build it makes first.
goal = $(firstword $(MAKECMDGOALS) $@)

## tools: the tools that GOALS need, one a line, as tools/apt-packages names them
tools:
	$(if $(GOALS),,$(error make tools: name the goals, as in GOALS="test test-web"))
	$(foreach g,$(GOALS),$(if $(filter $g,ci $(GOALS_WITH_TOOLS)),,$(error make tools: no goal $g has tools: \
		the goals are $(sort ci $(GOALS_WITH_TOOLS)))))
	@. tools/table.sh && tools=$$(table_tools tools/goals $(foreach g,$(GOALS),$(if $(filter ci,$g),$(CI_GOALS),$g))) && \
		printf '%s\n' "$$tools" | LC_ALL=C sort

## play: builds the game (build-release/) and starts a game
play: build
	@./build-release/gjeje

## build: builds the game alone (build-release/), quietly unless the compiler warns
build:
	$(call need)
	@echo "Building the game in build-release/ ..."
	@mkdir -p build-release
	@cmake --workflow --preset release >build-release/build.log 2>&1 \
		|| { cat build-release/build.log; exit 1; }
	@! grep -q 'warning' build-release/build.log || cat build-release/build.log

# Every goal that runs a suite builds whatever changed first, so no test
# ever runs a stale build. TESTS=REGEX then runs only the tests whose names
# match it (ctest -R), and LIST=yes lists the names without running them.
TESTS ?=
LIST ?=
# suite PRESET: its three steps, the tests given the selection.
suite = $(suite_checks)cmake --preset $1 && cmake --build --preset $1 && \
	ctest --preset $1 $(if $(TESTS),-R '$(TESTS)') $(if $(LIST),-N)
suite_checks = $(if $(filter-out yes,$(LIST)),$(error make $@: LIST takes yes, not "$(LIST)"))$(if \
	$(findstring ',$(TESTS)),$(error make $@: TESTS cannot hold a single quote))

## test: the game and its tests (build-test/); TESTS=REGEX: only the tests it names; LIST=yes: their names
test:
	$(call need)
	$(call suite,test)

## asan: the same suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/); TESTS, LIST
asan:
	$(call need)
	$(call suite,asan)

## windows: the Windows console program and its installer, cross-built with MinGW-w64 (build-windows/)
windows:
	$(call need)
	cmake --workflow --preset windows

## test-windows: the Windows program and its installer, with their tests under Wine; TESTS, LIST
test-windows:
	$(call need)
	$(call suite,windows)

# The cross-built Linux programs of tools/platforms, as the players'
# packages hold them, each with its whole suite under qemu-user, as the
# processors its row names.
## ARCH: the game and its tests for another Linux processor, cross-built (build-ARCH/)
## test-ARCH: the same, with the whole suite under qemu-user; TESTS, LIST
## test-platforms: test-ARCH for every ARCH, side by side; TESTS, LIST
## platforms: the presets of tools/platforms' rows, written anew (cmake/PlatformPresets.json)
define cross_suite
$1:
	$$(call need)
	cmake --workflow --preset $1

test-$1:
	$$(call need)
	$$(call suite,$1)
endef
$(foreach platform,$(PLATFORMS),$(eval $(call cross_suite,$(platform))))

# Each its own make, its output kept together.
test-platforms:
	$(call need)
	@$(MAKE) --no-print-directory -O -j$(words $(PLATFORMS)) $(addprefix test-,$(PLATFORMS))

platforms:
	$(call need)
	python3 tools/presets.py

## web: the page (build-web/site/), whose index.html plays the game
web:
	$(call need)
	cmake --workflow --preset web
	@echo "The page: build-web/site/index.html"

# The web tests' tools come from the committed lockfile: where they are
# not current, the command that brings them, `npm ci` where npm is there
# (a second clone's case, with no root), `sudo make setup` otherwise.
NEED_NPM_TOOLS = $(call npm_stop,$(shell node tools/npm-current.mjs 2>/dev/null))
npm_stop = $(if $(filter current,$1),,$(if $(filter FAIL:,$(firstword $1)),$(error make $@: $(wordlist 2,999,$1)),\
	$(error make $@: the tests' npm tools are missing or not package-lock.json's: $(or $1,sudo make setup) installs them)))

## test-web: the page's tests: in node, in Chromium, Firefox ESR and WebKitGTK, and by ear with Orca; the forge's workflows; TESTS, LIST
test-web:
	$(call need)
	$(NEED_NPM_TOOLS)
	$(call suite,web)

# The web manifest's screenshots, made from the page itself playing a game
# (web/screenshots.mjs), into web/screenshots/, which git keeps; the page's
# tests say when they are older than the page's look.
## screenshots: the web manifest's screenshots, narrow and wide, made anew from the page playing a game
screenshots: web
	$(NEED_NPM_TOOLS)
	node web/screenshots.mjs build-web/site

## portable: the static programs of the portable Linux tarballs, one for each row of tools/platforms
portable:
	$(call need)
	for preset in portable $(addprefix portable-,$(PLATFORMS)); do cmake --workflow --preset $$preset || exit 1; done

# The whole release in dist/: the source tarball, the Debian source package
# and a .deb for each row of tools/platforms, the portable Linux tarballs, the
# Windows .zip and installer, the web page's .zip and SHA256SUMS; given
# FORGE, the forge's address of the project (https://HOST/OWNER/REPO),
# winget's manifests for the installer and the .zip that its release
# vVERSION holds. The amd64 .deb's build runs the unit tests, with
# GoogleTest.
## packages: the whole release in dist/; FORGE=https://HOST/OWNER/REPO: winget's manifests for its release
FORGE ?=
packages:
	$(call need)
	FORGE="$(FORGE)" /usr/bin/python3 release/packages.py --check dist
	@$(MAKE) --no-print-directory portable windows web
	FORGE="$(FORGE)" /usr/bin/python3 release/packages.py dist

# The project's identity, the forge's address and the maintainer, written
# into every place of the Debian packaging that carries it by
# release/identity.py, which refuses a placeholder; the forge's address as
# the tree holds it, for the steps that name it.
## identity: writes the project's identity into the packaging; FORGE=https://HOST/OWNER/REPO MAINTAINER="Name <address>"
MAINTAINER ?=
identity: export IDENTITY_FORGE = $(FORGE)
identity: export IDENTITY_MAINTAINER = $(MAINTAINER)
identity:
	$(call need)
	$(if $(and $(FORGE),$(MAINTAINER)),,$(error make identity: give both FORGE=https://HOST/OWNER/REPO and \
		MAINTAINER="Name <address>"))
	@python3 release/identity.py write "$$IDENTITY_FORGE" "$$IDENTITY_MAINTAINER"
# A source tarball has no packaging, and makes no release.
TREE_FORGE = $(if $(wildcard debian/control),$(or $(shell python3 release/identity.py forge),$(error make: the \
	tree's forge's address is not known)))

## check-packages: after make packages, the release's files checked as a distribution and a downloader would
check-packages:
	$(call need)
	$(if $(wildcard dist/SHA256SUMS),,$(error make check-packages: no release in dist/: run make packages first))
	bash tests/release/packages_test.sh dist

## reproducible: two fresh clones at two paths, two releases, compared byte for byte
reproducible:
	$(call need)
	sh tests/release/reproducible.sh

## dist: the source tarball alone, every file git tracks, in a folder made anew; DIST (dist/)
DIST ?= dist
dist:
	$(call need)
	/usr/bin/python3 release/packages.py --source $(DIST)

# The signing settings of the environment (MAINTAINING.md, Signing),
# checked as a release checks them before it builds: each names what it
# must, and each key makes a throwaway signature. Its tools are the signing
# tools, which the release's build job sets up by this goal.
## sign-check: the signing settings in the environment checked, each key by a throwaway signature
sign-check:
	$(call need)
	@asked=$$(python3 release/sign.py check) && \
		echo "make sign-check: $${asked:+the settings ask for $$asked, and each key made a throwaway signature}$${asked:-the settings ask for no signature}"

# The release signed with keys the test makes and removes again (a
# throwaway CA, a SoftHSM2 token, an OpenPGP key), verified, compared with
# the unsigned release in dist/, and installed under Wine.
## test-signing: after make packages, the release signed with throwaway keys and verified
test-signing:
	$(call need)
	$(if $(wildcard dist/SHA256SUMS),,$(error make test-signing: no unsigned release in dist/: run make packages first))
	python3 tests/release/signing_test.py dist build-signing

# The release's own checks: the source tarball that `make dist` or `make
# packages` left in dist/, built, tested and installed from a read-only
# tree; then, on what `make packages` left there, the amd64 .deb rebuilt
# from the .dsc in a clean Debian chroot, equal byte for byte, piuparts
# installing and purging it, autopkgtest running the installed game's own
# test (debian/tests/), and that Debian's lintian. The chroots need root.
VERSION = $(firstword $(shell cmake -P cmake/Version.cmake))
## distcheck: after make dist, the source tarball built, tested and installed from a read-only tree; DIST
distcheck:
	$(call need)
	$(if $(wildcard $(DIST)/gjeje-$(VERSION).tar.gz),,$(error make distcheck: no $(DIST)/gjeje-$(VERSION).tar.gz: run make dist first))
	bash tests/release/distcheck.sh $(DIST)/gjeje-$(VERSION).tar.gz

## debian-rebuild: after make packages, the amd64 .deb rebuilt in a clean chroot, byte for byte (root)
debian-rebuild:
	$(call need)
	bash tests/release/debian_rebuild.sh dist

## debian-armhf: the source package built natively in a clean Debian 12 armhf root under qemu, its unit tests run (root)
debian-armhf:
	$(call need)
	bash tests/release/armhf_native.sh

## piuparts: after make packages, the amd64 .deb installed and purged; the README's apt line, autopkgtest and lintian in chroots (root); DEBIAN
DEBIAN ?=
piuparts:
	$(call need)
	DEBIAN="$(DEBIAN)" bash tests/release/piuparts.sh dist

# One job of a forge workflow (.github/workflows/WORKFLOW), played here as
# a hosted runner would play it (rehearsal/rehearse.py): a stock Debian 12 on a
# disk of 14 GB, 4 cores and 16 GB, the workspace the runner's user's. A
# matrix job takes MATRIX, the entry's job name; REF, the commit or tag to
# check out; ATTEMPT, the run's attempt (a re-run's is 2 and on); SECRETS,
# NAME=FILE words; VARS, NAME=VALUE words; ENV, NAME=VALUE words added to
# every step's environment (a planted fault); REPO, OWNER/REPO as the
# forge spells it, where the clone's identity names it otherwise.
## rehearse: one job of a forge workflow, played as a hosted runner would (root); WORKFLOW, JOB, MATRIX, REF, ATTEMPT, REPO
WORKFLOW ?= ci.yml
JOB ?= ci
MATRIX ?=
REF ?= HEAD
ATTEMPT ?= 1
SECRETS ?=
VARS ?=
ENV ?=
REPO ?=
rehearse:
	$(call need)
	$(NEED_NPM_TOOLS)
	python3 rehearsal/rehearse.py $(WORKFLOW) $(JOB) $(if $(MATRIX),--matrix "$(MATRIX)") --ref $(REF) --attempt $(ATTEMPT) \
		$(if $(REPO),--repo '$(REPO)') \
		$(foreach s,$(SECRETS),--secret $s) $(foreach v,$(VARS),--var $v) $(foreach e,$(ENV),--env $e)

# The rehearsal itself, on a small workflow of its own
# (tests/tooling/rehearsal.yml) played end to end, so that a change that
# breaks it fails CI.
## test-rehearsal: the rehearsal of the forge's jobs, on a small workflow played end to end (root)
test-rehearsal:
	$(call need)
	$(NEED_NPM_TOOLS)
	bash tests/tooling/rehearsal_test.sh

# CI: every step of `make ci`, each one goal of this Makefile run by a make
# of its own, with its output in $(CI_LOGS)/STEP.log. The steps that share
# nothing (no build tree, Wine prefix, chroot or dist/) run side by side,
# CI_JOBS at once (by default all that can), by make's own -j, and -k lets
# the others run on past a failed one; a step waits for the steps it comes
# after, which are its prerequisites, and where several could start, they
# start in the order of this table. The steps of the longest chains,
# CI_FIRST, take the machine's time first: every other runs at the lowest
# priority (nice 19), as it has time to spare. STEPS names some of the
# steps: those run alone, each taking what the steps it comes after would
# have made as already there.
# ci_step NAME,COMMAND,AFTER: COMMAND, make's goal and its variables. A
# step is a name in CI_STEPS, its command, and its rule, which comes after
# the steps of AFTER that this run plays.
ci_step = $(eval $(call ci_step_rules,$1,$2,$3))
define ci_step_rules
CI_STEPS += $1
ci_command_$1 = $2
ci-$1: $$(call ci_after,$3)
endef
ci_after = $(addprefix ci-,$(filter $(CI_SELECTED),$1))
# The steps this run plays: those STEPS names, or all.
CI_SELECTED = $(or $(STEPS),$(CI_STEPS))
CI_STEPS :=
# The set-up that CONTRIBUTING.md gives a contributor's machine; every other
# step comes after it.
$(call ci_step,setup,setup)
# The source package built natively under armhf's emulation: of the tree,
# and so with no step before it; the longest step, so first.
$(call ci_step,debian-armhf,debian-armhf,setup)
# The release in dist/: it builds the trees of build-portable*/,
# build-windows/ and build-web/ that the release is packed from, so their
# suites come after it, and the signed release, packed again from
# build-windows/, after the Windows suite, which plays the .zip and the
# installer there.
$(call ci_step,packages,packages FORGE=$$(TREE_FORGE),setup)
$(call ci_step,web,test-web,setup packages)
$(call ci_step,windows,test-windows,setup packages)
$(call ci_step,signing,test-signing,setup packages windows)
$(call ci_step,piuparts,piuparts,setup packages)
$(call ci_step,piuparts-13,piuparts DEBIAN=13,setup packages)
# Two releases from two clones.
$(call ci_step,reproducible,reproducible,setup)
$(call ci_step,debian-rebuild,debian-rebuild,setup packages)
# The source tarball alone, in a folder of its own beside the release's.
$(call ci_step,dist,dist distcheck DIST=build-dist,setup)
$(call ci_step,check-packages,check-packages,setup packages)
$(call ci_step,fuzz,fuzz FUZZ_SECONDS=60,setup)
$(call ci_step,rehearsal,test-rehearsal,setup)
# A maintainer's first day, up to make test on the maintainer's identity.
$(call ci_step,first-day,first-day LAST_STEP=2,setup)
$(call ci_step,newcomer,newcomer LAST_STEP=3,setup)
$(call ci_step,newcomer-13,newcomer LAST_STEP=3 DEBIAN=13,setup)
$(call ci_step,asan,asan,setup)
# The README's test command.
$(call ci_step,test,test,setup)
$(call ci_step,tidy,tidy,setup)
$(call ci_step,platforms,test-platforms,setup)
$(call ci_step,format,format-check,setup)

STEPS ?=
CI_LOGS ?= build-ci
CI_JOBS ?= $(words $(CI_SELECTED))
# The native armhf build under emulation, the longest step; the release,
# and the page's suite after it.
CI_FIRST := debian-armhf packages web
# What runs each step's goal: make, out of this make's jobs and flags (a
# test plants a stand-in).
CI_MAKE ?= make
## ci: everything CI runs, its steps side by side, CI_JOBS at once; STEPS="A B": only those; LIST=yes: each step's goal; LIST=goals: the steps' goals
ci:
	$(foreach step,$(STEPS),$(if $(filter $(step),$(CI_STEPS)),,$(error make ci: no step $(step); the steps: $(CI_STEPS))))
	$(if $(shell [ "$(CI_JOBS)" -ge 1 ] 2>/dev/null && echo ok),,$(error make ci: CI_JOBS=$(CI_JOBS) is not a number of steps))
	$(if $(filter-out yes goals,$(LIST)),$(error make ci: LIST takes yes or goals, not "$(LIST)"))
	@$(if $(filter yes,$(LIST)),printf '%s\tmake %s\n' $(foreach step,$(CI_STEPS),$(step) '$(ci_command_$(step))'),\
		$(if $(LIST),echo $(ci_goals),$(ci_run)))

# The goals that the selected steps run, for `make setup GOALS=...`: each
# step's command, unexpanded (no tool is asked for anything before the
# set-up), less its variables.
ci_goals = $(sort $(foreach step,$(CI_SELECTED),$(foreach word,$(value ci_command_$(step)),\
	$(if $(findstring =,$(word)),,$(word)))))

ci_run = mkdir -p $(CI_LOGS) && rm -f $(CI_LOGS)/*.log $(CI_LOGS)/*.result && \
	echo "== $(words $(CI_SELECTED)) steps, at most $(CI_JOBS) at once; logs in $(abspath $(CI_LOGS))/" && \
	{ $(MAKE) --no-print-directory -k -O -j$(CI_JOBS) $(addprefix ci-,$(CI_SELECTED)) || true; } && \
	bash tools/ci-summary.sh $(CI_LOGS) $(foreach step,$(CI_SELECTED),$(step) 'make $(ci_command_$(step))')

# One step: its goal, its log, and STATUS SECONDS in $(CI_LOGS)/STEP.result;
# one line as it ends.
ci-%:
	@start=$$(date +%s); status=0; \
	$(if $(filter $*,$(CI_FIRST)),,nice -n 19) env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL $(CI_MAKE) $(ci_command_$*) \
		>$(CI_LOGS)/$*.log 2>&1 </dev/null || status=$$?; \
	took=$$(($$(date +%s) - start)); echo "$$status $$took" >$(CI_LOGS)/$*.result; \
	if [ $$status = 0 ]; then printf '== %-16s ok after %d s\n' $* $$took; \
	else printf '== %-16s FAILED after %d s (status %d)\n' $* $$took $$status; exit 1; fi

# A newcomer's first hour on a stock Debian, step by step in a chroot
# (tests/tooling/newcomer_test.sh): DEBIAN names its release (a codename or
# a number of tools/debian.sh's list; the one that builds the release files
# by default); LAST_STEP=3 stops before the set-up
# itself, SETUP_GOALS makes the set-up that of those goals alone, and
# COMMANDS are the make goals played after it (COMMANDS=ci: all of CI's).
## newcomer: a newcomer's first hour in a chroot of a stock Debian (root); DEBIAN, LAST_STEP, SETUP_GOALS, COMMANDS
LAST_STEP ?=
COMMANDS ?= test test-web test-windows
SETUP_GOALS ?=
newcomer:
	$(call need)
	DEBIAN="$(DEBIAN)" COMMANDS="$(COMMANDS)" SETUP_GOALS="$(SETUP_GOALS)" bash tests/tooling/newcomer_test.sh $(or $(LAST_STEP),6)

# A maintainer's first day in a throwaway clone of HEAD
# (tests/release/first_day_test.sh): the identity command with a forge
# whose owner has capitals, make test, make ci's steps that name the forge,
# and the release workflow rehearsed as the forge plays it, signed with
# throwaway secrets, for github.repository in other capitals; LAST_STEP=2
# stops after make test, as CI does.
## first-day: a maintainer's first day in a throwaway clone, from the identity to a published release (root); LAST_STEP
first-day:
	$(call need)
	bash tests/release/first_day_test.sh $(or $(LAST_STEP),4)

# The libFuzzer target (clang), fuzzed from the committed corpus for
# FUZZ_SECONDS; new inputs go to a throwaway folder, findings fail the run.
## fuzz: the fuzz target for FUZZ_SECONDS (60) from fuzz/corpus/ (build-fuzz/)
FUZZ_SECONDS ?= 60
fuzz:
	$(call need)
	cmake --workflow --preset fuzz
	sh fuzz/run.sh build-fuzz/gjeje_fuzz $(FUZZ_SECONDS)

# Every benchmark, as one table: for the page Chromium and puppeteer-core;
# for Wine, the Windows program.
## bench: every benchmark, as one table (build-bench/)
bench:
	$(call need)
	$(NEED_NPM_TOOLS)
	@$(MAKE) --no-print-directory web windows
	cmake --workflow --preset bench
	python3 bench/run.py build-bench build-web/site

# The suites side by side, as their presets run them, against one test at
# a time: the wall time of make test's and make test-windows's tests, on
# the cores bench/suite.py pins them to, once each suite has passed.
## bench-suite: the suites' wall time, one test at a time against side by side
bench-suite:
	$(call need)
	@$(MAKE) --no-print-directory test test-windows
	python3 bench/suite.py test windows

## format: clang-format on every C++ file
format:
	$(call need)
	clang-format -i $(CXX_SOURCES) $(WEB_SOURCES) $(CXX_HEADERS)

## format-check: the check that every C++ file is formatted
format-check:
	$(call need)
	clang-format --dry-run -Werror $(CXX_SOURCES) $(WEB_SOURCES) $(CXX_HEADERS)

# Every C++ file that `make format` formats; the headers through the files
# that include them. clang-tidy's own counts go to build-tidy/clang-tidy.log.
# The web build's sources (the page's entry and the transcripts' dump) are
# read through its compile commands, which come from a tree of tidy's own,
# so that it never reconfigures the page's.
EM_SYSROOT := /usr/share/emscripten/cache/sysroot
EM_TIDY_ARGS := --extra-arg=--target=wasm32-unknown-emscripten --extra-arg=-D__EMSCRIPTEN__ \
	--extra-arg=-isystem$(EM_SYSROOT)/include/c++/v1 --extra-arg=-isystem$(EM_SYSROOT)/include
# The tidy preset configures the tests and the benchmarks too, so it needs
# their tools.
## tidy: clang-tidy on every C++ file
tidy:
	$(call need)
	cmake --preset tidy >/dev/null
	cmake --preset web -B build-tidy-web >/dev/null
	@clang-tidy -p build-tidy --quiet $(CXX_SOURCES) 2>build-tidy/clang-tidy.log \
		|| { cat build-tidy/clang-tidy.log; exit 1; }
	@clang-tidy -p build-tidy-web --quiet $(EM_TIDY_ARGS) $(WEB_SOURCES) 2>build-tidy-web/clang-tidy.log \
		|| { cat build-tidy-web/clang-tidy.log; exit 1; }
	@echo "clang-tidy: no warning in $(words $(CXX_SOURCES) $(WEB_SOURCES)) files"

# What a check mounted in its scratch folder and left behind when killed is
# unmounted first; any other mount below a build tree stops it, and nothing
# is removed across a mount (tools/scratch.sh).
## clean: removes every build tree and dist/
clean:
	bash -c '. tools/scratch.sh && scratch_clean "$$@"' - build build-* dist

# The goals that have tools of their own; `make ci` runs its steps' goals,
# and `make setup GOALS=ci` takes all of theirs. Read by `make tools`
# alone, so only then.
GOALS_WITH_TOOLS = $(shell . tools/table.sh && table_goals tools/goals)
CI_GOALS = $(filter $(GOALS_WITH_TOOLS),$(sort $(foreach step,$(CI_STEPS),$(filter-out %=%,$(ci_command_$(step))))))
