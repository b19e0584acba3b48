#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs a build under DESTDIR with the system prefixes and another one, as
# a package build and `make install DESTDIR=... PREFIX=...` do, and checks
# where the files land: each once, inside DESTDIR and there under the
# prefix, but for the firewall profiles, which go where ufw and firewalld
# read them; without DESTDIR, another prefix keeps everything inside it.
BUILD=${1:?usage: install_places.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# DESTDIR (or - for none), prefix, the folders every file must be in, the
# ufw profile and the firewalld service, all relative to DESTDIR, and
# whether Dolphin's service menu must be executable (outside /usr and
# /usr/local Dolphin takes only executable ones).
count=""
while read -r destdir prefix roots ufw firewalld exec; do
    [ "$destdir" = - ] && destdir="" || destdir="$work/$destdir"
    prefix=$(echo "$prefix" | sed "s|WORK|$work|")
    roots=$(echo "$roots" | sed "s|WORK|$work|g")
    case="DESTDIR=$destdir prefix $prefix"
    if ! DESTDIR="$destdir" cmake --install "$BUILD" --prefix "$prefix" >"$work/log" 2>&1; then
        cat "$work/log"
        fail "$case: cmake --install"
        continue
    fi
    top=${destdir:-$prefix}
    find "$top" -type f | sed "s|^${destdir}||" | sort >"$work/files"
    # Every file inside the folders it may be in: none outside DESTDIR, none
    # under DESTDIR put twice before it.
    pattern=$(echo "$roots" | tr ',' '\n' | sed 's|.*|^&/|' | paste -sd '|')
    if grep -vE "$pattern" "$work/files" | grep -q .; then
        fail "$case: files outside $roots: $(grep -vE "$pattern" "$work/files" | tr '\n' ' ')"
    fi
    [ -n "$destdir" ] && grep -qF "$destdir" "$work/files" && fail "$case: DESTDIR appears twice"
    for profile in "$ufw" "$firewalld"; do
        profile=$(echo "$profile" | sed "s|WORK|$work|")
        grep -qx "$profile" "$work/files" || fail "$case: no $profile"
    done
    # Each case installs the same files, so the same number of them.
    n=$(wc -l <"$work/files")
    [ -z "$count" ] && count=$n
    [ "$n" = "$count" ] || fail "$case: $n files, where another case has $count"
    [ -x "$destdir$prefix/bin/zaprel" ] || fail "$case: no $prefix/bin/zaprel"
    # Dolphin's service menu is executable where Dolphin wants it so.
    menu="$destdir$prefix/share/kio/servicemenus/io.github.zaprel.Zaprel.desktop"
    if [ -x "$menu" ]; then is_exec=yes; else is_exec=no; fi
    [ "$is_exec" = "$exec" ] || fail "$case: the service menu is executable: $is_exec"
done <<'CASES'
dest-usr /usr /usr,/etc /etc/ufw/applications.d/zaprel /usr/lib/firewalld/services/zaprel.xml no
dest-local /usr/local /usr/local,/etc /etc/ufw/applications.d/zaprel /etc/firewalld/services/zaprel.xml no
dest-opt /opt/zaprel /opt/zaprel /opt/zaprel/etc/ufw/applications.d/zaprel /opt/zaprel/lib/firewalld/services/zaprel.xml yes
- WORK/prefix WORK/prefix WORK/prefix/etc/ufw/applications.d/zaprel WORK/prefix/lib/firewalld/services/zaprel.xml yes
CASES

[ "$failures" -eq 0 ] || exit 1
echo "every file lands once, inside DESTDIR and the prefix"
