# make run   - build tovic (Release) and run the example examples/shapes.tovic: it is copied into
#              build-release/examples/ (a compile writes its image beside the source) and run with
#              `tovic -NoShowVer -Run`, which prints "[OK] Return code = 57"; succeeds exactly when
#              the exit code is that documented 57
# make test  - check the layer order of the includes of src/ (scripts/check-layers), then build and
#              run every test
# make test-sanitize - the same with AddressSanitizer and UndefinedBehaviorSanitizer
# make bench - the benchmark programs, timed beside Lua 5.4 when it is installed (Release build):
#              medians, ratios and their geometric mean, peak memory, start-up time;
#              the everyday suite (bench/everyday) by CPU time, its ratios, their geometric mean
#              and the worst;
#              then compile time, lines a second and peak memory of generated programs beside luac5.4 -p,
#              and the growth of the compile time with the names one scope holds (5,000 and 20,000);
#              bench/profile build-release PROGRAM (fib, everyday/sieve, ...) shows one program's run
#              at small sizes: the rows and accessor calls the translator placed in its code, the
#              dispatches of the translated form, the instruction sequences that run most
JOBS ?= $(shell nproc)

.PHONY: deps check-layers build build-release run bench test build-sanitize test-sanitize clean

deps:
	@scripts/deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

# The faster configuration, for running programs and for timing them.
build-release: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build-release -j $(JOBS) --target tovic tovic_compile_bench tovic_placement

# The example that `make run` compiles and runs, and the exit code its header documents.
RUN_EXAMPLE := shapes
RUN_EXIT := 57

run: build-release
	@mkdir -p build-release/examples
	@cp examples/$(RUN_EXAMPLE).tovic build-release/examples/
	@build-release/bin/tovic -NoShowVer -Run build-release/examples/$(RUN_EXAMPLE).tovic; rc=$$?; \
	[ $$rc -eq $(RUN_EXIT) ] || { echo "make run: exit code $$rc, the example documents $(RUN_EXIT)" >&2; exit 1; }

bench: build-release
	bench/run build-release

# Includes of src/ against the layer order (scripts/layer-exceptions lists the ones kept for now).
check-layers:
	@scripts/check-layers

test: check-layers build
	ctest --test-dir build -j $(JOBS) --output-on-failure

build-sanitize: deps
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVIC_SANITIZE=ON >/dev/null
	cmake --build build-sanitize -j $(JOBS)

test-sanitize: build-sanitize
	ctest --test-dir build-sanitize -j $(JOBS) --output-on-failure

clean:
	rm -rf build build-release build-sanitize
