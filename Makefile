# A thin front over CMake's presets. `make play` builds and starts a game,
# `make test` builds and runs every test. Warnings are errors under CI.
WERROR := $(if $(CI),ON,OFF)

.PHONY: all play test asan windows test-windows packages fuzz bench format tidy clean

all:
	cmake --preset default -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)
	cmake --build --preset default

play: all
	./build/gjeje

test: all
	ctest --preset default

asan:
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# The Windows console program, cross-built with MinGW-w64, tested under Wine.
windows:
	cmake --preset windows -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)
	cmake --build --preset windows

test-windows: windows
	ctest --preset windows

# A Debian package and a .tar.gz in build/, a .zip for Windows in build-windows/.
packages: all windows
	cd build && cpack
	cd build-windows && cpack

# The libFuzzer target (clang), fuzzed from the committed corpus for
# FUZZ_SECONDS; new inputs go to a throwaway folder, findings fail the run.
FUZZ_SECONDS ?= 60
fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz
	sh fuzz/run.sh build-fuzz/gjeje_fuzz $(FUZZ_SECONDS)

# Every benchmark, as one table (needs hyperfine).
bench:
	cmake --preset default -B build-bench -DGJEJE_BENCHMARKS=ON -DBUILD_TESTING=OFF
	cmake --build build-bench
	python3 bench/run.py build-bench

format:
	clang-format -i src/*.cpp src/*.hpp tests/*.cpp tests/*.hpp fuzz/*.cpp bench/*.cpp

tidy: all
	clang-tidy -p build --quiet src/*.cpp tests/*.cpp

clean:
	rm -rf build build-*
