# Zaprel: the two commands that work on a fresh Debian machine are `make run`
# and `make test`.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench install fuzz screenshot clean

all: build

deps:
	@scripts/install-deps

# The developer build makes warnings errors; a plain cmake build does not.
# Configured again when this file changes, so an older build folder picks
# up the options.
$(BUILD)/CMakeCache.txt: Makefile
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAPREL_WERROR=ON $(CMAKE_FLAGS) >/dev/null

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/zaprel

test: build
	@scripts/run-tests $(BUILD)

bench: build
	@scripts/run-bench $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

fuzz: deps
	@scripts/run-fuzz

screenshot: build
	@scripts/screenshot $(BUILD) docs/screenshot.png

clean:
	rm -rf $(BUILD) build-fuzz
