#!/bin/sh
# SPDX-License-Identifier: MIT
# debian/control's Build-Depends follow scripts/install-deps, the one list of
# the project's packages: every library and build tool of the program set is
# a Build-Depends (else the package fails to build where only those are
# installed), the tests' ones marked <!nocheck>, and every Build-Depends is
# in the program or the test set (else a developer's build has less than the
# package's).
#   build_depends.sh SOURCE_DIR
cd "${1:?usage: build_depends.sh SOURCE_DIR}"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

program=" $(sh scripts/install-deps --list program) "
test_set=" $(sh scripts/install-deps --list test) "
# Build-Depends, one a line: NAME, or NAME nocheck for the tests' ones.
awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") }
     on && /^[A-Za-z-]+:/ && !/^Build-Depends:/ { on = 0 }
     on { print }' debian/control | tr ',' '\n' |
    sed -e 's/([^)]*)//g' -e 's/<!nocheck>/nocheck/' -e 's/^ *//' -e 's/ *$//' -e '/^$/d' \
        >"${TMPDIR:-/tmp}/build-depends.$$"
trap 'rm -f "${TMPDIR:-/tmp}/build-depends.$$"' EXIT
build_depends=$(cat "${TMPDIR:-/tmp}/build-depends.$$")
[ -n "$build_depends" ] || fail "no Build-Depends in debian/control"

echo "$build_depends" | while read -r name profile; do
    [ "$name" = debhelper-compat ] && continue
    if [ "$profile" = nocheck ]; then
        case "$test_set" in *" $name "*) ;; *) echo "FAIL: $name <!nocheck> is not in the test set" ;; esac
    else
        case "$program" in *" $name "*) ;; *) echo "FAIL: $name is not in the program set" ;; esac
    fi
done | grep . && failures=$((failures + 1))

for name in $program; do
    case "$name" in
    *-dev | cmake | pkg-config)
        echo "$build_depends" | grep -qx "$name" || fail "the program's $name is not a Build-Depends"
        ;;
    esac
done

[ "$failures" -eq 0 ] || exit 1
echo "Build-Depends follow scripts/install-deps"
