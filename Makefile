# The front door: `make run` and `make test` install what is missing, build, and go.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test test-unit bench deb format format-check clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/stowly

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $$(( $(JOBS) + 1 ))

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -L unit -j $(JOBS)

bench: build
	bench/run $(BUILD)

# The Debian package, stowly_<version>_<arch>.deb, here: `sudo apt install ./stowly_….deb`.
deb: build
	cd $(BUILD) && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX=$(CURDIR)

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format:
	clang-format -i $(FORMAT_FILES)

format-check:
	clang-format --dry-run -Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD)
