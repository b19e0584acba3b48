#!/bin/sh
# SPDX-License-Identifier: MIT
# Every source, build file and script of the tree names its licence in an
# SPDX line near its top, so that a distribution can tell each file's terms.
#   licence_lines.sh SOURCE_DIR
set -e
cd "$1"
missing=$(find app browse netinfo platform res shared transfer tests bench scripts cmake packaging \
    .ci -type f \( -name '*.cpp' -o -name '*.h' -o -name 'CMakeLists.txt' -o -name '*.cmake' \
    -o -name '*.sh' -o -name '*.desktop' -o -name '*.xml' -o -name '*.1' -o -perm -u+x \) \
    ! -path 'tests/fuzz/corpus/*' 2>/dev/null |
    while read -r f; do
        head -n 5 "$f" | grep -q 'SPDX-License-Identifier: MIT' || echo "$f"
    done)
for f in CMakeLists.txt Makefile run test; do
    head -n 5 "$f" | grep -q 'SPDX-License-Identifier: MIT' || missing="$missing $f"
done
if [ -n "$missing" ]; then
    echo "files without an SPDX line:"
    printf '%s\n' $missing
    exit 1
fi
echo "every source and script names its licence"
