# SPDX-License-Identifier: MIT
# Sourced by the packaging checks: need_tools TOOL:PACKAGE... ends the check
# as skipped (status 77) when a tool is not installed, naming it and its
# package; where every tool must be there (ZAPREL_REQUIRE_TOOLS set, as CI
# does) it fails instead.
need_tools() {
    missing=""
    for pair in "$@"; do
        command -v "${pair%%:*}" >/dev/null 2>&1 || missing="$missing ${pair%%:*} (package ${pair#*:})"
    done
    [ -z "$missing" ] && return 0
    if [ -n "$ZAPREL_REQUIRE_TOOLS" ]; then
        echo "FAIL: not installed:$missing"
        exit 1
    fi
    echo "SKIPPED: needs$missing, not installed"
    exit 77
}
