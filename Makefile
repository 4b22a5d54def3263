# Dimoria: `make run` starts the console, `make test` runs every test.
# Both install the Debian packages they need first.

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings are errors in every build this Makefile makes.
WERROR := -DDIMORIA_WERROR=ON
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: deps run build release install package test test-asan test-tsan test-fuzz bench clean

# The package check runs once per content of scripts/install-deps.sh: its
# stamp is named after the script's hash, so an edited script runs again.
DEPS_HASH := $(shell sha1sum scripts/install-deps.sh | cut -c1-16)
DEPS_RUN := build/.deps/run-$(DEPS_HASH)
DEPS_ALL := build/.deps/all-$(DEPS_HASH)

$(DEPS_RUN):
	bash scripts/install-deps.sh build run
	@mkdir -p build/.deps && rm -f build/.deps/run-* && touch $@

$(DEPS_ALL):
	bash scripts/install-deps.sh
	@mkdir -p build/.deps && rm -f build/.deps/* && touch $@ $(DEPS_RUN)

# An explicit `make deps` always checks.
deps:
	bash scripts/install-deps.sh

# The optimised build without sanitizers. CMake configures it once; later
# changes to the CMake files are picked up by ninja itself. CMAKE_FLAGS
# given on the command line configure again.
RELEASE_CONFIGURE = cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) $(CMAKE_FLAGS)

build/release/build.ninja: | $(DEPS_RUN)
	$(RELEASE_CONFIGURE)

release: build/release/build.ninja
	$(if $(CMAKE_FLAGS),$(RELEASE_CONFIGURE))
	cmake --build build/release -j $(JOBS)

build: release

# Only the console and the libraries it links: no tests, benchmarks or
# fuzzers.
run: build/release/build.ninja
	$(if $(CMAKE_FLAGS),$(RELEASE_CONFIGURE))
	cmake --build build/release -j $(JOBS) --target dimoria
	./build/release/shell/dimoria

# Builds the four installed programs (not the tests) and installs
# everything `cmake --install` installs under PREFIX; DESTDIR stages it.
PREFIX ?= /usr/local
INSTALLED_PROGRAMS := dimoria dimoria-render dimoria-tickstat dimoria-fixture-show
install: build/release/build.ninja
	$(if $(CMAKE_FLAGS),$(RELEASE_CONFIGURE))
	cmake --build build/release -j $(JOBS) --target $(INSTALLED_PROGRAMS)
	cmake --install build/release --prefix $(PREFIX)

# The .deb of the executables, the example configuration, the guide, the
# man pages and the systemd unit (build/release/dimoria_*.deb).
package: release
	cd build/release && cpack -G DEB

# Every test: the whole suite under AddressSanitizer and UBSan, the engine's
# concurrency tests under ThreadSanitizer, the fuzz targets under libFuzzer.
test: $(DEPS_ALL) test-tsan test-fuzz test-asan

test-asan:
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIMORIA_SANITIZE=address,undefined -DDIMORIA_BENCHMARKS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ctest $(CTEST_FLAGS)

test-tsan:
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIMORIA_SANITIZE=thread -DDIMORIA_BENCHMARKS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build build/tsan -j $(JOBS) --target tsan_tests
	cd build/tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/cmake/tsan.supp $$TSAN_OPTIONS" ctest $(CTEST_FLAGS) -L tsan

test-fuzz:
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIMORIA_SANITIZE=address,undefined -DDIMORIA_LIBFUZZER=ON -DDIMORIA_BENCHMARKS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build build/fuzz -j $(JOBS) --target fuzz_targets
	bash scripts/run-fuzzers.sh build/fuzz

bench: release
	bash scripts/run-benchmarks.sh build/release

clean:
	rm -rf build
