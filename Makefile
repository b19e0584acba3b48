# SPDX-License-Identifier: MIT
# Zaprel's developer targets. On a bare Debian system, where make itself may
# be missing, ./run and ./test install what is needed and then call `make run`
# and `make test`. Each target installs only the packages it needs
# (scripts/install-deps SET) before it builds.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# What `make run` starts the program under, if anything (RUN_WITH=gdb --args).
RUN_WITH ?=
CMAKE_FLAGS ?=
CONFIGURE = >/dev/null cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAPREL_WERROR=ON \
            $(CMAKE_FLAGS)
# The recursive calls say nothing of the directories they enter.
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build program run test stress bench install fuzz screenshot bare-system clean

all: build

deps:
	@scripts/install-deps

# The developer build makes warnings errors; a plain cmake build does not.
# Configured again when this file changes, so an older build folder picks
# up the options.
$(BUILD)/CMakeCache.txt: Makefile
	@$(CONFIGURE)

# The program alone: what running and installing it need, no tests.
program:
	@scripts/install-deps program
	@$(MAKE) $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target zaprel

# Everything, the benchmarks too, configured again so that packages
# installed since are found.
configure:
	@scripts/install-deps test bench
	@$(CONFIGURE) -DZAPREL_BENCH=ON

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: program
	$(RUN_WITH) $(BUILD)/zaprel

test:
	@scripts/install-deps test
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS)
	@JOBS=$(JOBS) scripts/run-tests $(BUILD)

# The whole suite five times over, twice the cores at a time, while
# stress-ng keeps every core busy: each failure is reported by test and round.
stress:
	@scripts/install-deps test
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS)
	@scripts/run-stress $(BUILD)

bench:
	@scripts/install-deps bench
	@$(CONFIGURE) -DZAPREL_BENCH=ON
	@cmake --build $(BUILD) -j $(JOBS)
	@scripts/run-bench $(BUILD)

install: program
	cmake --install $(BUILD) --prefix $(PREFIX)

fuzz:
	@scripts/install-deps fuzz
	@scripts/run-fuzz

screenshot:
	@scripts/install-deps test
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS) --target zaprel_screenshot
	@scripts/screenshot $(BUILD) docs/screenshot.png

# As root: ./run and ./test on a fresh minimal Debian 12 made by debootstrap,
# where only the clone is. Several minutes; skips when not root or when no
# mirror answers.
bare-system:
	@scripts/install-deps test
	@scripts/bare-system

clean:
	rm -rf $(BUILD) build-fuzz build-clang build-release
