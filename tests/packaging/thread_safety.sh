#!/bin/sh
# SPDX-License-Identifier: MIT
# The locks of platform/base/mutex.h carry clang's thread-safety annotations
# and the build asks clang to check them: touching guarded data without its
# lock, or calling what requires a lock without it, fails a clang build with
# warnings as errors; the same code with the lock held compiles. Should the
# annotations ever expand to nothing under clang, every check of the tree
# would pass unseen: this is what shows they do not.
#   thread_safety.sh SOURCE_DIR
cd "${1:?usage: thread_safety.sh SOURCE_DIR}" || exit 1
. "$(dirname "$0")/need_tools.sh"
need_tools clang++:clang

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The flags the build gives every clang compile (CMakeLists.txt).
flags=$(sed -n 's/^ *add_compile_options(\(-Wthread-safety\))$/\1/p' CMakeLists.txt)
[ "$flags" = -Wthread-safety ] || fail "CMakeLists.txt does not give clang -Wthread-safety"

compile() { # NAME BODY: the status of compiling it, its messages in $work/NAME.out
    cat >"$work/$1.cpp" <<CODE
#include <condition_variable>
#include "platform/base/mutex.h"
Mutex s_lock;
std::condition_variable s_changed;
int s_count GUARDED_BY(s_lock) = 0;
void Bump() REQUIRES(s_lock) { ++s_count; }
$2
CODE
    clang++ -std=c++20 -fsyntax-only -Wall -Wextra $flags -Werror -I. "$work/$1.cpp" \
        >"$work/$1.out" 2>&1
}

compile held 'int Read() { MutexLock hold(s_lock); Bump(); return s_count; }
void Wait() { MutexLock hold(s_lock); while (s_count == 0) hold.Wait(s_changed); }
void Gap() { MutexLock hold(s_lock); hold.Unlock(); hold.Lock(); ++s_count; }' ||
    fail "code that holds the lock does not compile: $(cat "$work/held.out")"

for case in 'read:int Read() { return s_count; }' \
    'write:void Write() { s_count = 1; }' \
    'call:void Call() { Bump(); }' \
    'after the end:int Late() { { MutexLock hold(s_lock); } return s_count; }' \
    'let go:void Gap() { MutexLock hold(s_lock); hold.Unlock(); ++s_count; }'; do
    name=${case%%:*}
    compile unguarded "${case#*:}"
    status=$?
    if [ "$status" -eq 0 ]; then
        fail "without the lock ($name) compiles"
    elif ! grep -q 'Wthread-safety' "$work/unguarded.out"; then
        fail "without the lock ($name) fails, but not for the lock: $(cat "$work/unguarded.out")"
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "clang refuses guarded data touched without its lock"
