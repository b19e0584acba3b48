#!/bin/sh
# SPDX-License-Identifier: MIT
# The receiver's user unit as it is installed: systemd's own check takes it
# without a word (the program it starts is there, its manual page is found,
# every key is known), and it starts the installed program's receiver, with
# a package's prefix as with a prefix of one's own.
BUILD=${1:?usage: user_unit.sh BUILD_DIR}
. "$(dirname "$0")/need_tools.sh"
need_tools systemd-analyze:systemd man:man-db
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

unit=lib/systemd/user/zaprel-receive.service
for place in package own; do
    if [ $place = package ]; then
        destdir=$work/dest prefix=/usr
    else
        destdir="" prefix=$work/prefix
    fi
    if ! DESTDIR="$destdir" cmake --install "$BUILD" --prefix "$prefix" >"$work/log" 2>&1; then
        cat "$work/log"
        fail "$place: cmake --install"
        continue
    fi
    installed="$destdir$prefix/$unit"
    [ -f "$installed" ] || {
        fail "$place: no $prefix/$unit"
        continue
    }
    grep -qx "ExecStart=$prefix/bin/zaprel receive" "$installed" ||
        fail "$place: the unit does not start $prefix/bin/zaprel receive: $(grep ExecStart "$installed")"
done

# The check needs the program and its manual page where the unit names them:
# the install into a prefix of its own has both.
mkdir -m 700 "$work/runtime"
if ! XDG_RUNTIME_DIR="$work/runtime" MANPATH="$work/prefix/share/man:" \
    systemd-analyze --user verify "$work/prefix/$unit" >"$work/verify" 2>&1 ||
    [ -s "$work/verify" ]; then
    cat "$work/verify"
    fail "systemd-analyze verify"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the user unit passes systemd-analyze verify and starts the installed receiver"
