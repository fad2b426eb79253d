# make run   - build tovic and run it (the banner and usage until the compiler exists)
# make test  - build and run every test
# make test-sanitize - the same with AddressSanitizer and UndefinedBehaviorSanitizer
# make bench - the benchmark programs, timed beside Lua 5.4 when it is installed (Release build):
#              medians, ratios and their geometric mean, peak memory, start-up time;
#              then compile time, lines a second and peak memory of generated programs beside luac5.4 -p;
#              bench/profile build-release lists the instruction sequences each program runs most
JOBS ?= $(shell nproc)

.PHONY: deps build build-release run bench test build-sanitize test-sanitize clean

deps:
	@scripts/deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

# The faster configuration, for running programs and for timing them.
build-release: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build-release -j $(JOBS) --target tovic tovic_bench_images tovic_compile_bench

run: build-release
	@build-release/bin/tovic; rc=$$?; [ $$rc -eq 255 ] || exit $$rc

bench: build-release
	bench/run build-release

test: build
	ctest --test-dir build -j $(JOBS) --output-on-failure

build-sanitize: deps
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVIC_SANITIZE=ON >/dev/null
	cmake --build build-sanitize -j $(JOBS)

test-sanitize: build-sanitize
	ctest --test-dir build-sanitize -j $(JOBS) --output-on-failure

clean:
	rm -rf build build-release build-sanitize
