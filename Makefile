# SPDX-License-Identifier: MIT
# Zaprel's developer targets. No target installs packages but `make deps`:
# each checks that the packages of its use are there (scripts/install-deps
# --check SET) and names the missing ones. On a bare Debian system, where
# make itself may be missing, ./run and ./test install what is needed and
# then call `make run` and `make test`.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# The sets `make deps` installs (scripts/install-deps; empty: all of them).
SETS ?=
# What `make run` starts the program under, if anything (RUN_WITH=gdb --args).
RUN_WITH ?=
CMAKE_FLAGS ?=
CONFIGURE = >/dev/null cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAPREL_WERROR=ON \
            $(CMAKE_FLAGS)
# Where `make deb` builds the package, and the options of the build
# (DEB_BUILD_OPTIONS=nocheck leaves the tests out).
DEB_DIR ?= build-deb
# The recursive calls say nothing of the directories they enter.
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build program run test stress bench install deb fuzz screenshot \
        bare-system clean

all: build

deps:
	@scripts/install-deps $(SETS)

# The developer build makes warnings errors; a plain cmake build does not.
# Configured again when this file changes, so an older build folder picks
# up the options.
$(BUILD)/CMakeCache.txt: Makefile
	@$(CONFIGURE)

# The program alone: what running and installing it need, no tests.
program:
	@scripts/install-deps --check program
	@$(MAKE) $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target zaprel

# Everything there are packages for (the tests with GoogleTest, the header
# benchmark with Google Benchmark), configured again so that packages
# installed since are found.
configure:
	@scripts/install-deps --check program
	@$(CONFIGURE) -DZAPREL_BENCH=ON

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: program
	$(RUN_WITH) $(BUILD)/zaprel

test:
	@scripts/install-deps --check test
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS)
	@JOBS=$(JOBS) scripts/run-tests $(BUILD)

# The whole suite five times over, twice the cores at a time, while
# stress-ng keeps every core busy: each failure is reported by test and round.
stress:
	@scripts/install-deps --check test
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS)
	@scripts/run-stress $(BUILD)

bench:
	@scripts/install-deps --check bench
	@$(CONFIGURE) -DZAPREL_BENCH=ON
	@cmake --build $(BUILD) -j $(JOBS)
	@scripts/run-bench $(BUILD)

install: program
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, built from the tracked files in a clean tree under
# $(DEB_DIR), then checked by lintian. debian/rules is a makefile too: it
# gets none of this make's variables, which would override its own.
deb:
	@scripts/install-deps --check deb
	@MAKEFLAGS= MAKELEVEL= DEB_BUILD_OPTIONS="$(DEB_BUILD_OPTIONS)" DEB_DIR=$(DEB_DIR) JOBS=$(JOBS) \
	    scripts/build-deb

fuzz:
	@scripts/install-deps --check fuzz
	@scripts/run-fuzz

screenshot:
	@scripts/install-deps --check test
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS) --target zaprel_screenshot
	@scripts/screenshot $(BUILD) docs/screenshot.png

# As root: ./run and ./test on a fresh minimal Debian 12 made by debootstrap,
# where only the clone is. Several minutes; skips when not root or when no
# mirror answers.
bare-system:
	@scripts/install-deps --check test
	@scripts/bare-system

clean:
	rm -rf $(BUILD) build-fuzz build-clang build-release $(DEB_DIR)
