# `make run` starts the monitor; `make dist` lays out the installer's folder; `make test` builds and passes the tests; `make bench` measures.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
JOBS       ?= $(shell nproc)
# Tests run twice as many at once as there are build jobs: most of them wait on servers, time-outs and
# child programs rather than use a core.
TEST_JOBS  ?= $(shell echo $$(( 2 * $(JOBS) )))
CMAKE_ARGS ?=

.PHONY: deps configure build run dist test test-asan test-tsan fuzz bench clean

deps:
	@bash scripts/deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The monitor in service mode in the foreground on build/run/ with a sample list; Ctrl-C stops it.
run: build
	@bash scripts/run_norvan $(BUILD)

# The distribution folder $(BUILD)/dist/: setup, setup.ini and what it installs; run $(BUILD)/dist/setup.
dist: configure
	@bash scripts/make_dist $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DNV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

# The same tests under ThreadSanitizer (worker threads handing results to the main thread).
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DNV_TSAN=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS) --timeout 900 $(TSAN_TESTS)

# Every libFuzzer target of tests/fuzz built with clang, each run for FUZZ_SECONDS (FUZZ_TARGETS="a b"
# runs only those); prints the executions and findings per target and fails on a finding.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DNV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target nv_fuzz_targets
	@bash scripts/run_fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) "$(FUZZ_TARGETS)"

bench: configure
	cmake --build $(BUILD) -j $(JOBS)
	@set -e; for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] || continue; echo "== $$b"; "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
