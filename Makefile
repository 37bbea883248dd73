# make       : install what is missing, build the player (build/src/vornplayer) and the tools
#              (build/tools/<tool>/<tool>: headless-run, make-demo, ...), without the tests
# make test  : install what is missing, build and run every test
# make asan  : the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer, built with
#              clang: the fuzz targets are libFuzzer binaries there, and CTest replays their corpora
# make demo  : the demo story in the player (headless to build/demo/ without a display)
# make demo-sheet : docs/demo-sheet.png, the README's small copy of the headless demo's contact sheet
# make bench : the benchmarks, for real
# make fuzz  : the ASan build without running the suite: build-asan/tests/fuzz/fuzz_<reader>
# make tsan  : the suites of libraries that run worker threads again under ThreadSanitizer
# make release : the libraries and the player in the Release configuration (-O3), build only
# Every build here treats warnings as errors (VORN_WERROR); a plain cmake configuration does not.
# A build folder is configured again when this file changes, so its settings follow it.
JOBS ?= $(shell nproc)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)
# Test suites of the libraries that run worker threads (binary <suite>_tests, CTest label <suite>).
TSAN_SUITES ?= foundation net platform media components_net
# The libraries those suites do not link, built too: the TSan build is the one that compiles every
# library source on its own (the others compile them in batches).
TSAN_ALSO ?= vorn_motion vorn_app vorn_platform_sdl
empty :=
space := $(empty) $(empty)
TSAN_LABELS = ^($(subst $(space),|,$(strip $(TSAN_SUITES))))$$

.PHONY: all test asan tsan release demo demo-sheet bench fuzz deps configure clean

all: configure
	cmake --build build -j $(JOBS) --target vornplayer tools

deps:
	@scripts/install-deps.sh

# The libraries in batches (VORN_UNITY), as in the ASan and Release builds: the TSan build compiles
# every library source on its own, so that a source missing an include still fails.
build/build.ninja: Makefile | deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_WERROR=ON -DVORN_UNITY=ON
	@touch $@

configure: deps build/build.ninja

test: configure
	cmake --build build -j $(JOBS)
	cd build && ctest $(CTEST_FLAGS)

# clang, so that CI builds everything with both compilers; the libraries carry libFuzzer's coverage
# counters. Line tables are all the debug information a sanitizer report needs. The libraries are
# compiled in batches (VORN_UNITY), as in the GCC builds.
build-asan/build.ninja: Makefile | deps
	@# A folder configured for GCC before would drop the options below when CMake swaps compilers.
	@grep -qs '^CMAKE_CXX_COMPILER:.*clang++' build-asan/CMakeCache.txt || rm -f build-asan/CMakeCache.txt
	cmake -S . -B build-asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_FUZZ=ON -DVORN_WERROR=ON -DVORN_UNITY=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only"
	@touch $@

asan: deps build-asan/build.ninja
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/.ci/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest $(CTEST_FLAGS)

# clang as well: its ThreadSanitizer build costs a fraction of GCC's (docs/build-cost.md).
build-tsan/build.ninja: Makefile | deps
	@grep -qs '^CMAKE_CXX_COMPILER:.*clang++' build-tsan/CMakeCache.txt || rm -f build-tsan/CMakeCache.txt
	cmake -S . -B build-tsan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug -DVORN_TSAN=ON -DVORN_WERROR=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only"
	@touch $@

tsan: deps build-tsan/build.ninja
	cmake --build build-tsan -j $(JOBS) --target $(addsuffix _tests,$(TSAN_SUITES)) $(TSAN_ALSO)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/.ci/tsan.supp \
	  ctest $(CTEST_FLAGS) -L '$(TSAN_LABELS)'

# The libraries in batches (VORN_UNITY): at -O3 less than half the compile time.
build-release/build.ninja: Makefile | deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_WERROR=ON -DVORN_UNITY=ON
	@touch $@

release: deps build-release/build.ninja
	cmake --build build-release -j $(JOBS) --target vornplayer

demo: configure
	cmake --build build -j $(JOBS)
	scripts/run-demo.sh

demo-sheet: configure
	cmake --build build -j $(JOBS) --target make-demo headless-run
	env -u DISPLAY -u WAYLAND_DISPLAY scripts/run-demo.sh
	mkdir -p docs
	convert build/demo/contact-sheet.png -resize 800x docs/demo-sheet.png

bench: configure
	cmake --build build -j $(JOBS)
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

fuzz: deps build-asan/build.ninja
	cmake --build build-asan -j $(JOBS)

clean:
	rm -rf build build-asan build-tsan build-release
