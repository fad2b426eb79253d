# make run   - build tovic and run it (the banner and usage until the compiler exists)
# make test  - build and run every test
# make test-sanitize - the same with AddressSanitizer and UndefinedBehaviorSanitizer
JOBS ?= $(shell nproc)

.PHONY: deps build run test build-sanitize test-sanitize clean

deps:
	@scripts/deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

run: build
	@build/bin/tovic; rc=$$?; [ $$rc -eq 255 ] || exit $$rc

test: build
	ctest --test-dir build -j $(JOBS) --output-on-failure

build-sanitize: deps
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVIC_SANITIZE=ON >/dev/null
	cmake --build build-sanitize -j $(JOBS)

test-sanitize: build-sanitize
	ctest --test-dir build-sanitize -j $(JOBS) --output-on-failure

clean:
	rm -rf build build-sanitize
