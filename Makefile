# Dimoria: `make run` starts the console, `make test` runs every test.
# Both install the Debian packages they need first.

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings are errors in every build this Makefile makes.
WERROR := -DDIMORIA_WERROR=ON
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: deps run build release test test-asan test-tsan test-fuzz bench clean

deps:
	bash scripts/install-deps.sh

# The console itself: an optimised build without sanitizers.
release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) $(CMAKE_FLAGS)
	cmake --build build/release -j $(JOBS)

build: release

run: release
	@if [ -x build/release/shell/dimoria ]; then ./build/release/shell/dimoria; \
	else echo "The console executable is not built yet: only the libraries and tools exist."; exit 1; fi

# Every test: the whole suite under AddressSanitizer and UBSan, the engine's
# concurrency tests under ThreadSanitizer, the fuzz targets under libFuzzer.
test: deps test-tsan test-fuzz test-asan

test-asan:
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIMORIA_SANITIZE=address,undefined -DDIMORIA_BENCHMARKS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ctest $(CTEST_FLAGS)

test-tsan:
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIMORIA_SANITIZE=thread -DDIMORIA_BENCHMARKS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build build/tsan -j $(JOBS) --target tsan_tests
	cd build/tsan && ctest $(CTEST_FLAGS) -L tsan

test-fuzz:
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIMORIA_SANITIZE=address,undefined -DDIMORIA_LIBFUZZER=ON -DDIMORIA_BENCHMARKS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build build/fuzz -j $(JOBS) --target fuzz_targets
	bash scripts/run-fuzzers.sh build/fuzz

bench: release
	bash scripts/run-benchmarks.sh build/release

clean:
	rm -rf build
