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
# make install and make deb build only the door, without the tests (so no
# GoogleTest, libvterm, faketime or telnet), each in a folder of its own.
DOORBUILD  ?= build-door
DEBBUILD   ?= build-deb
# The user the board runs doors as, to own the door directory (make install).
DOORUSER   ?=
# Extra cmake -D settings for those builds.
CMAKEFLAGS ?=
# Warnings as errors: off for a sysop's build, on for the tests' own builds.
WERROR     ?= OFF

.PHONY: all deps configure test unit check format format-check tidy sanitize clang fuzz play \
  install uninstall deb bench clean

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

install:
	@tools/check-deps door
	@cmake -S . -B $(DOORBUILD) -DZELKVON_TESTS=OFF -DZELKVON_PACKAGE=OFF $(CMAKEFLAGS)
	@cmake --build $(DOORBUILD) -j $(JOBS) --target zelkvon
	@DOORUSER='$(DOORUSER)' cmake --install $(DOORBUILD) --prefix $(PREFIX) --strip

# Removes what install put in PREFIX; keeps the files changed since and the door's data.
uninstall:
	@cmake -DZELKVON_DOOR_DIR=$(PREFIX) -P install/uninstall.cmake

# A Debian package in $(DEBBUILD): the door, its man page, the sample door
# directory and the service files.
deb:
	@tools/check-deps deb
	@cmake -S . -B $(DEBBUILD) -DZELKVON_TESTS=OFF -DZELKVON_PACKAGE=ON $(CMAKEFLAGS)
	@cmake --build $(DEBBUILD) -j $(JOBS)
	@cd $(DEBBUILD) && cpack -G DEB

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zelkvon door_bench spin_door blocking_echo load_bench \
	  server_bench
	@bench/run-all $(BUILD)/zelkvon

clean:
	rm -rf $(BUILD) $(WERRORBUILD) $(SANBUILD) $(CLANGBUILD) $(DOORBUILD) $(DEBBUILD) build-fuzz play
