#!/bin/sh
# SPDX-License-Identifier: MIT
# Every C++ source and header of the tree is as clang-format leaves it with
# the repository's .clang-format, so that a change never mixes its own lines
# with a reformatting of others. Other major versions of clang-format lay
# out some constructs differently: the tree follows the one Debian 12 ships,
# and with another one only the check is skipped.
#   formatting.sh SOURCE_DIR
cd "${1:?usage: formatting.sh SOURCE_DIR}" || exit 1
. "$(dirname "$0")/need_tools.sh"

wanted=14
tool=""
for candidate in clang-format-$wanted clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then
        tool=$candidate
        break
    fi
done
[ -n "$tool" ] || need_tools clang-format:clang-format
major=$("$tool" --version | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
if [ "$major" != "$wanted" ]; then
    if [ -n "$ZAPREL_REQUIRE_TOOLS" ]; then
        echo "FAIL: $tool is version ${major:-unknown}, the tree follows version $wanted"
        exit 1
    fi
    echo "SKIPPED: $tool is version ${major:-unknown}, the tree follows version $wanted"
    exit 77
fi

list="${TMPDIR:-/tmp}/formatting.$$"
trap 'rm -f "$list"' EXIT
find app browse netinfo platform res shared transfer tests bench -type f \
    \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort >"$list"
[ -s "$list" ] || {
    echo "FAIL: no C++ source found under $PWD"
    exit 1
}

unformatted=""
while read -r f; do
    "$tool" --style=file "$f" | cmp -s - "$f" || unformatted="$unformatted $f"
done <"$list"
if [ -n "$unformatted" ]; then
    echo "not formatted with .clang-format (clang-format -i FILE, version $wanted):"
    printf '%s\n' $unformatted
    exit 1
fi
echo "every C++ file of the tree is formatted ($(wc -l <"$list") files, $tool)"
