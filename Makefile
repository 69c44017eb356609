# Thin wrapper over CMake: `make` builds build/zelkvon, `make test` runs every test,
# `make play` starts a game for a local caller on the bundled demo door.
BUILD    ?= build
SANBUILD ?= build-san
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local/lib/zelkvon

.PHONY: all deps test check sanitize fuzz play install bench clean

all: deps
	@cmake -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

deps:
	@tools/check-deps

# The fast run: every test against the normal build.
check: all
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

# The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B $(SANBUILD) -DZELKVON_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(SANBUILD) -j $(JOBS)
	@cd $(SANBUILD) && ctest -j $(JOBS) --output-on-failure

# Every fuzz target for a bounded time (FUZZ_SECONDS each), from the committed corpus.
fuzz: deps
	@tools/fuzz

test: check sanitize fuzz

play: all
	@tools/play $(BUILD)/zelkvon

install: all
	@cmake --install $(BUILD) --prefix $(PREFIX) --strip

bench: all
	@bench/run-all $(BUILD)/zelkvon

clean:
	rm -rf $(BUILD) $(SANBUILD) build-fuzz play
