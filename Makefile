# Entry points; the build itself is CMake + Ninja.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build demo test asan bench fuzz docs clean

FUZZ_SECONDS ?= 60

all: build

build:
	@scripts/ensure-deps.sh
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scripts/demo.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

asan:
	@scripts/ensure-deps.sh
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBXKPATH_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan -j $(JOBS) --output-on-failure

bench:
	@scripts/ensure-deps.sh libbenchmark-dev python3 gnuplot-nox
	bench/run.sh

fuzz:
	@scripts/ensure-deps.sh clang libclang-rt-14-dev
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DBXKPATH_FUZZ=ON -DBXKPATH_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_strings fuzz_cache_load fuzz_stateful
	@scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

# Interface documentation: Doxygen HTML from include/, the POSIX adapter's
# header and docs/ into $(BUILD)/docs/html; any warning (an undocumented entry
# point included) fails the target.
docs:
	@scripts/ensure-deps.sh doxygen
	@mkdir -p $(BUILD)/docs
	( cat docs/Doxyfile; echo "OUTPUT_DIRECTORY = $(BUILD)/docs" ) | doxygen -
	@echo "docs: $(BUILD)/docs/html/index.html"

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz
