# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The front door: `make run`, `make test` and `make deb` install what they are missing (each only
# what it needs: see scripts/install-deps), build, and go.
BUILD ?= build
# The package is built apart, with the program and what the package ships only.
DEB_BUILD ?= $(BUILD)-deb
JOBS ?= $(shell nproc)
# A compiler cache, where one is installed, makes rebuilds of a fresh clone cheap: paths are taken
# relative to the clone, so another clone of the same sources hits the same entries.
CCACHE := $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true
CMAKE_CONFIGURE = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	$(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))

.PHONY: all deps configure build run test test-unit bench deb format format-check clean

all: build

# Everything: building, running, packaging and every test.
deps:
	@scripts/install-deps

# The build with the tests and benchmarks (kept as it is when it already has them).
configure: deps
	@grep -qx 'STOWLY_BUILD_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || \
		$(CMAKE_CONFIGURE) -B $(BUILD) -DSTOWLY_BUILD_TESTS=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what building and running need; a build folder that has the tests keeps them.
run:
	@scripts/install-deps build run
	@[ -f $(BUILD)/build.ninja ] || $(CMAKE_CONFIGURE) -B $(BUILD) -DSTOWLY_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target stowly
	$(BUILD)/bin/stowly

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $$(( $(JOBS) + 1 ))

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -L unit -j $(JOBS)

bench: build
	bench/run $(BUILD)

# The Debian package, stowly_<version>_<arch>.deb, here: `sudo apt install ./stowly_….deb`.
deb:
	@scripts/install-deps build run package
	@[ -f $(DEB_BUILD)/build.ninja ] || \
		$(CMAKE_CONFIGURE) -B $(DEB_BUILD) -DSTOWLY_BUILD_TESTS=OFF -DSTOWLY_HARDENING=ON
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX=$(CURDIR)

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format:
	clang-format -i $(FORMAT_FILES)

format-check:
	clang-format --dry-run -Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD) $(DEB_BUILD)
