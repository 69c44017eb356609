# Thin wrapper over CMake: `make` builds build/zelkvon, `make unit` runs the
# in-process tests, `make check` all tests, `make test` everything CI runs,
# `make play` starts a game for a local caller on the bundled demo door.
BUILD      ?= build
# The tests' own builds, each in a folder of its own, so that switching
# between `make` and `make test` rebuilds nothing.
WERRORBUILD ?= build-werror
SANBUILD   ?= build-san
CLANGBUILD ?= build-clang
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local/lib/zelkvon
# Warnings as errors: off for a sysop's build, on for the tests' own builds.
WERROR     ?= OFF

.PHONY: all deps configure test unit check format format-check tidy sanitize clang fuzz play \
  install bench clean

all: configure
	@cmake --build $(BUILD) -j $(JOBS)

deps:
	@tools/check-deps

configure: deps
	@cmake -S . -B $(BUILD) -DZELKVON_WERROR=$(WERROR)

# The inner loop: only the in-process tests (label unit), a few seconds.
unit: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zelkvon_tests
	@tools/run-tests $(BUILD) unit

# The fast run: the in-process tests first, then the end-to-end ones.
check: all
	@tools/run-tests $(BUILD)

# Formats every C++ file in the house style (.clang-format), in place.
format:
	@tools/check-deps format
	@tools/format

# What make test checks of it: no file differs from the house style.
format-check:
	@tools/check-deps format
	@tools/format check $(FORMAT_COUNTS)

# clang-tidy (.clang-tidy) on the sources changed since main; TIDY=all for every one.
tidy: configure
	@tools/check-deps format
	@tools/tidy $(BUILD) $(TIDY)

# The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B $(SANBUILD) -DZELKVON_SANITIZE=ON -DZELKVON_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
	@cmake --build $(SANBUILD) -j $(JOBS)
	@tools/run-tests $(SANBUILD)

# The same tests built by clang.
clang:
	@tools/check-deps clang
	@cmake -S . -B $(CLANGBUILD) -DCMAKE_CXX_COMPILER=clang++ -DZELKVON_WERROR=ON
	@cmake --build $(CLANGBUILD) -j $(JOBS)
	@tools/run-tests $(CLANGBUILD)

# Every fuzz target for a bounded time (FUZZ_SECONDS each), from the committed corpus.
fuzz:
	@tools/check-deps clang
	@tools/fuzz

# What CI runs: every build's tests and the fuzz targets, then one summary line.
test:
	@tools/test-all

# Only the door: no tests, no benchmarks.
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zelkvon
	@tools/play $(BUILD)/zelkvon

install: all
	@cmake --install $(BUILD) --prefix $(PREFIX) --strip

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zelkvon door_bench spin_door blocking_echo idle_sleeper load_bench \
	  server_bench
	@bench/run-all $(BUILD)/zelkvon

clean:
	rm -rf $(BUILD) $(WERRORBUILD) $(SANBUILD) $(CLANGBUILD) build-fuzz play
