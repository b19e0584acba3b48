#!/bin/sh
# SPDX-License-Identifier: MIT
# Every source, build file and script of the tree names its licence in an
# SPDX line near its top, so that a distribution can tell each file's terms:
# MIT, but for the metainfo, whose own line names the licence of its
# metadata (CC0-1.0). The copyright year and holder of LICENSE are those of
# debian/copyright and the About box.
#   licence_lines.sh SOURCE_DIR
set -e
cd "$1"
missing=$(find app browse netinfo platform res shared transfer tests bench scripts cmake packaging \
    .ci debian -type f \( -name '*.cpp' -o -name '*.h' -o -name 'CMakeLists.txt' -o -name '*.cmake' \
    -o -name '*.sh' -o -name '*.desktop' -o -name '*.xml' -o -name '*.1' -o -name '*.svg' \
    -o -name '*.nemo_action' -o -name '*.ufw' -o -name '*.service.in' -o -perm -u+x \) \
    ! -path 'tests/fuzz/corpus/*' 2>/dev/null |
    while read -r f; do
        case "$f" in
        *.metainfo.xml) licence=CC0-1.0 ;;
        *) licence=MIT ;;
        esac
        head -n 5 "$f" | grep -q "SPDX-License-Identifier: $licence\\b" || echo "$f"
    done)
for f in CMakeLists.txt Makefile run test; do
    head -n 5 "$f" | grep -q 'SPDX-License-Identifier: MIT' || missing="$missing $f"
done
if [ -n "$missing" ]; then
    echo "files without their SPDX line:"
    printf '%s\n' $missing
    exit 1
fi

notice=$(sed -n 's/^Copyright (c) \([0-9]\{4\}\) \(.*\)$/\1 \2/p' LICENSE)
[ -n "$notice" ] || {
    echo "LICENSE has no 'Copyright (c) YEAR HOLDER' line"
    exit 1
}
grep -qx "Copyright: $notice" debian/copyright || {
    echo "debian/copyright does not give the copyright of LICENSE: $notice"
    exit 1
}
grep -qF "Copyright (c) $notice." app/about.cpp || {
    echo "the About box does not give the copyright of LICENSE: $notice"
    exit 1
}
echo "every source and script names its licence, and the copyright agrees"
