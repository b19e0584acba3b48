#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs a build as the package does (DESTDIR, prefix /usr) and checks what
# arrived: the desktop entry and the metainfo pass their validators, the
# icons have the size of their folder, the manual page renders without a
# warning, the firewall profiles are well-formed and open the program's
# ports, the file managers' send actions start zaprel with the files, and
# the entry, the metainfo, the icons, the actions and the binary agree on the
# application id. Without the validators it skips (need_tools.sh).
BUILD=${1:?usage: check_install.sh BUILD_DIR}
. "$(dirname "$0")/need_tools.sh"
need_tools desktop-file-validate:desktop-file-utils appstreamcli:appstream xmllint:libxml2-utils \
    man:man-db
ID=io.github.zaprel.Zaprel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/dest"
prefix="$root/usr"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! DESTDIR="$root" cmake --install "$BUILD" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

[ -x "$prefix/bin/zaprel" ] || fail "bin/zaprel is not installed"

desktop="$prefix/share/applications/$ID.desktop"
if [ -f "$desktop" ]; then
    # Hints are advice; errors and warnings are faults.
    if ! desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 ||
        grep -qE 'error|warning' "$work/desktop.log"; then
        cat "$work/desktop.log"
        fail "desktop-file-validate"
    fi
    # %F: every file the desktop opens with it, each an argument of its own.
    grep -qx 'Exec=zaprel %F' "$desktop" || fail "the entry does not start zaprel with the files"
    grep -qx "Icon=$ID" "$desktop" || fail "the entry's icon is not $ID"
    # The window's X11 class, and a launcher gives the start an activation
    # token only where the entry says the program takes part.
    grep -qx "StartupWMClass=$ID" "$desktop" || fail "the entry's window class is not $ID"
    grep -qx 'StartupNotify=true' "$desktop" || fail "the entry does not take startup notification"
else
    fail "share/applications/$ID.desktop is not installed"
fi
# The default application of no file type: no installed entry claims one.
if grep -l '^MimeType=' "$prefix"/share/applications/*.desktop 2>/dev/null | grep -q .; then
    fail "an installed application entry claims file types"
fi
# The window names itself by the same id (its window class, app_id and
# notifications); its module is installed where the program loads it from.
module=$(find "$prefix/lib" -name zaprel-window.so 2>/dev/null | head -n 1)
if [ -z "$module" ]; then
    fail "the window's module zaprel-window.so is not installed"
else
    grep -qaF "$ID" "$module" || fail "the window's module does not hold the application id $ID"
    [ -x "$module" ] && fail "the window's module is executable: it is a library"
    # The program looks for it there, by its way from the program's folder.
    way=$(realpath -m --relative-to="$prefix/bin" "$(dirname "$module")")
    grep -qaF "$way" "$prefix/bin/zaprel" || fail "the program does not look for its module in $way"
fi

# Sending from the file managers: each action starts zaprel with the chosen
# files and shows the program's icon.
thunar="$prefix/share/Thunar/sendto/$ID.desktop"
dolphin="$prefix/share/kio/servicemenus/$ID.desktop"
nemo="$prefix/share/nemo/actions/zaprel.nemo_action"
for action in "$thunar" "$dolphin" "$nemo"; do
    if [ ! -f "$action" ]; then
        fail "${action#"$prefix"/} is not installed"
        continue
    fi
    grep -qx 'Exec=zaprel %F' "$action" || fail "${action#"$prefix"/} does not start zaprel with the files"
    grep -qxE "Icon(-Name)?=$ID" "$action" || fail "${action#"$prefix"/} does not show the icon $ID"
done
if [ -f "$thunar" ]; then
    desktop-file-validate "$thunar" >"$work/thunar.log" 2>&1 && ! grep -qE 'error|warning' "$work/thunar.log" || {
        cat "$work/thunar.log"
        fail "desktop-file-validate of Thunar's Send To entry"
    }
fi
[ -f "$dolphin" ] && ! grep -qx 'Name=Send with Zaprel' "$dolphin" && fail "Dolphin's item is not 'Send with Zaprel'"
[ -f "$nemo" ] && {
    grep -qx 'Name=Send with Zaprel' "$nemo" || fail "Nemo's item is not 'Send with Zaprel'"
    grep -qx 'Extensions=nodirs;' "$nemo" || fail "Nemo offers sending folders"
}

metainfo="$prefix/share/metainfo/$ID.metainfo.xml"
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" >"$work/as.log" 2>&1 || {
        cat "$work/as.log"
        fail "appstreamcli validate"
    }
    # The whole tree: the metainfo finds its desktop entry and its icon.
    appstreamcli validate-tree --no-net "$root" >"$work/tree.log" 2>&1 || {
        cat "$work/tree.log"
        fail "appstreamcli validate-tree"
    }
    grep -q '<binary>zaprel</binary>' "$metainfo" || fail "the metainfo does not provide zaprel"
    grep -q '<project_license>MIT</project_license>' "$metainfo" ||
        fail "the metainfo does not name the MIT licence"
    grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $ID.desktop"
    # The file's own licence is the one its metadata is under.
    spdx=$(sed -n 's/.*SPDX-License-Identifier: \([^ ]*\) .*/\1/p' "$metainfo")
    grep -q "<metadata_license>$spdx</metadata_license>" "$metainfo" ||
        fail "the metainfo's SPDX line ($spdx) is not its metadata_license"
    # The developer is the copyright holder of LICENSE.
    holder=$(sed -n 's/^Copyright (c) [0-9]* //p' "$(dirname "$0")/../../LICENSE")
    grep -q "<developer_name>$holder</developer_name>" "$metainfo" ||
        fail "the metainfo's developer is not the copyright holder '$holder'"
else
    fail "share/metainfo/$ID.metainfo.xml is not installed"
fi

# A PNG's width and height: big-endian words at bytes 16 and 20.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
for size in 48 64 96 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$ID.png"
    if [ ! -f "$icon" ]; then
        fail "no ${size}x${size} icon"
    elif [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
        fail "the ${size}x${size} icon is not a PNG"
    elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
        fail "the ${size}x${size} icon is $(png_size "$icon")"
    fi
done
svg="$prefix/share/icons/hicolor/scalable/apps/$ID.svg"
[ -f "$svg" ] && grep -q '<svg ' "$svg" || fail "no scalable icon"

page="$prefix/share/man/man1/zaprel.1"
if [ -f "$page" ]; then
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/man.txt" 2>"$work/man.log"
    if [ -s "$work/man.log" ] || ! grep -q 'EXIT STATUS' "$work/man.txt"; then
        cat "$work/man.log"
        fail "the manual page does not render cleanly"
    fi
    # Every status the program ends with is listed; the environment lists only
    # what the program reads from it (XDG_DOWNLOAD_DIR comes from user-dirs.dirs).
    section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name) } on' "$work/man.txt"; }
    for status in 0 1 2 255; do
        section "EXIT STATUS" | grep -Eq "^ +$status( |\$)" || fail "exit status $status is not listed"
    done
    ! section ENVIRONMENT | grep -q XDG_DOWNLOAD_DIR ||
        fail "XDG_DOWNLOAD_DIR is listed as an environment variable"
else
    fail "share/man/man1/zaprel.1 is not installed"
fi

# The firewall profiles: ufw's reads as one [Zaprel] section (the name that
# `ufw allow Zaprel` takes) with a title, a description and well-formed ports;
# firewalld's is a well-formed service. Both open TCP 2904 and UDP 5353.
ufw="$root/etc/ufw/applications.d/zaprel"
if [ -f "$ufw" ]; then
    sections=$(grep -c '^\[' "$ufw")
    [ "$sections" = 1 ] && grep -qx '\[Zaprel\]' "$ufw" || fail "the ufw profile is not one [Zaprel] section"
    for key in title description; do
        grep -qE "^$key=.+" "$ufw" || fail "the ufw profile has no $key"
    done
    ports=$(sed -n 's/^ports=//p' "$ufw")
    echo "$ports" | grep -qE '^[0-9]+/(tcp|udp)(\|[0-9]+/(tcp|udp))*$' ||
        fail "the ufw profile's ports are malformed: '$ports'"
    for port in 2904/tcp 5353/udp; do
        case "|$ports|" in *"|$port|"*) ;; *) fail "the ufw profile does not open $port" ;; esac
    done
    # Anything but a section, a key=value line, a comment or a blank line.
    if grep -vE '^(\[[A-Za-z0-9 ]+\]|[a-z]+=.*|#.*|)$' "$ufw" | grep -q .; then
        fail "the ufw profile has malformed lines"
    fi
else
    fail "etc/ufw/applications.d/zaprel is not installed"
fi
firewalld="$prefix/lib/firewalld/services/zaprel.xml"
if [ -f "$firewalld" ]; then
    xmllint --noout "$firewalld" 2>"$work/xml.log" || {
        cat "$work/xml.log"
        fail "the firewalld service is not well-formed XML"
    }
    [ "$(xmllint --xpath 'name(/*)' "$firewalld" 2>/dev/null)" = service ] ||
        fail "the firewalld file is not a service"
    xmllint --xpath '/service/short/text()' "$firewalld" >/dev/null 2>&1 ||
        fail "the firewalld service has no short name"
    for port in 2904/tcp 5353/udp; do
        xmllint --xpath "/service/port[@port='${port%/*}' and @protocol='${port#*/}']" \
            "$firewalld" >/dev/null 2>&1 || fail "the firewalld service does not open $port"
    done
    # A destination would limit the whole service to one address (mDNS's
    # group), shutting out the transfers.
    ! xmllint --xpath '/service/destination' "$firewalld" >/dev/null 2>&1 ||
        fail "the firewalld service is limited to a destination"
else
    fail "lib/firewalld/services/zaprel.xml is not installed"
fi

# The version the binary reports is the one the metainfo releases.
version=$("$prefix/bin/zaprel" --version | sed -n 's/^Zaprel //p')
grep -q "<release version=\"$version\"" "$metainfo" 2>/dev/null ||
    fail "the metainfo has no release $version"

[ "$failures" -eq 0 ] || exit 1
echo "installed files are valid"
