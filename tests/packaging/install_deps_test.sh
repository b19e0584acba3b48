#!/bin/sh
# SPDX-License-Identifier: MIT
# scripts/install-deps against stand-ins for dpkg-query, apt-get, sudo and id:
# which packages each set asks for, that it installs only the missing ones and
# says so, that it goes through sudo when not root, and that where it cannot
# install (no sudo, sudo refuses, apt-get update fails) it stops with one line
# naming the packages and the command.
SCRIPT=${1:?usage: install_deps_test.sh SOURCE_DIR}/scripts/install-deps
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A PATH of the few real tools the script uses, and the stand-ins.
bin="$work/bin"
mkdir -p "$bin"
for tool in sh grep wc mktemp cat rm tail; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
done
printf '#!/bin/sh\nexit 0\n' >"$bin/true" # what the sudo stand-in executes
chmod +x "$bin/true"
# Installed: the packages listed in $work/installed.
cat >"$bin/dpkg-query" <<'STAND_IN'
#!/bin/sh
eval "p=\${$#}"
grep -qx "$p" "$WORK/installed" && printf 'install ok installed'
exit 0
STAND_IN
cat >"$bin/apt-get" <<'STAND_IN'
#!/bin/sh
echo "apt-get $*" >>"$WORK/calls"
[ "$1" = update ] && exit "${APT_UPDATE_STATUS:-0}"
[ "$1" = install ] || exit 0
for p in "$@"; do echo "Setting up $p (1.0) ..."; done
exit "${APT_STATUS:-0}"
STAND_IN
cat >"$bin/id" <<'STAND_IN'
#!/bin/sh
echo "$USER_ID"
STAND_IN
chmod +x "$bin/dpkg-query" "$bin/apt-get" "$bin/id"

run() { # USER_ID SUDO(yes|no|refuses) SET...
    user=$1 sudo=$2
    shift 2
    rm -f "$bin/sudo" "$work/calls"
    touch "$work/calls"
    if [ "$sudo" = yes ]; then
        printf '#!/bin/sh\necho "sudo $*" >>"$WORK/calls"\nexec "$@"\n' >"$bin/sudo"
        chmod +x "$bin/sudo"
    elif [ "$sudo" = refuses ]; then
        printf '#!/bin/sh\necho "sudo $*" >>"$WORK/calls"\necho "ann is not in the sudoers file." >&2\nexit 1\n' >"$bin/sudo"
        chmod +x "$bin/sudo"
    fi
    WORK="$work" USER_ID="$user" PATH="$bin" sh "$SCRIPT" "$@" >"$work/out" 2>"$work/err"
    status=$?
}

program=$(sh "$SCRIPT" --list program)
test_set=$(sh "$SCRIPT" --list test)
fuzz=$(sh "$SCRIPT" --list fuzz)
# The Wayland platform belongs to running the program, not to the tests.
for p in qt6-base-dev qt6-wayland; do
    case " $program " in *" $p "*) ;; *) fail "program set lacks $p: $program" ;; esac
done
deb=$(sh "$SCRIPT" --list deb)
for p in debhelper dpkg-dev lintian $program; do
    case " $deb " in *" $p "*) ;; *) fail "the deb set lacks $p" ;; esac
done
for p in libgtest-dev clang clang-format desktop-file-utils appstream; do
    case " $program " in *" $p "*) fail "the program set asks for $p" ;; esac
    case " $test_set " in *" $p "*) ;; *) fail "the test set lacks $p" ;; esac
done
for p in $fuzz; do
    case " $test_set " in *" $p "*) ;; *) fail "the test set lacks the fuzzer's $p" ;; esac
done

# Everything present: nothing said, nothing run.
for p in $test_set; do echo "$p"; done >"$work/installed"
run 1000 no test
[ "$status" = 0 ] && [ ! -s "$work/out" ] && [ ! -s "$work/err" ] && [ ! -s "$work/calls" ] ||
    fail "all present: status $status, said '$(cat "$work/out" "$work/err")'"

# Two packages missing.
for p in $program; do echo "$p"; done | grep -v -x -e cmake -e qt6-base-dev >"$work/installed"

# Where the script cannot install, its last line names the packages and the
# command; it installs nothing, or apt-get tried and could not (offline,
# apt-get update only warns and exits 0; the install then fails to fetch).
hint="install them as root with: su -c 'apt-get install --no-install-recommends cmake qt6-base-dev'"
root_hint="install them with: apt-get install --no-install-recommends cmake qt6-base-dev"
while read -r user sudo update install expected; do
    APT_UPDATE_STATUS=$update APT_STATUS=$install run "$user" "$sudo" program
    line=$(tail -n 1 "$work/err")
    [ "$status" != 0 ] || fail "$expected: status 0"
    case "$expected" in
    root-update) want="install-deps: apt-get update failed; $root_hint" ;;
    root-fetch) want="install-deps: apt-get could not install them; $root_hint" ;;
    no-sudo) want="install-deps: these packages are missing; $hint" ;;
    refused) want="install-deps: these packages are missing and sudo refused; $hint" ;;
    update) want="install-deps: apt-get update failed; $hint" ;;
    fetch) want="install-deps: apt-get could not install them; $hint" ;;
    esac
    [ "$line" = "$want" ] || fail "$expected: said '$line'"
    [ "$(grep -c '^install-deps: .*; install them' "$work/err")" = 1 ] || fail "$expected: not one line: $(cat "$work/err")"
    case "$expected" in
    *fetch) grep -q "apt-get install" "$work/calls" || fail "$expected: apt-get install not tried" ;;
    *) ! grep -q "apt-get install" "$work/calls" || fail "$expected: ran $(cat "$work/calls")" ;;
    esac
done <<'CASES'
1000 no 0 0 no-sudo
1000 refuses 0 0 refused
1000 yes 100 0 update
0 no 100 0 root-update
1000 yes 0 100 fetch
0 no 0 100 root-fetch
CASES

# --check installs nothing: one line names what is missing, and it fails.
run 1000 yes --check program
[ "$status" = 1 ] || fail "--check with packages missing: status $status"
[ "$(cat "$work/err")" = "install-deps: these packages are missing: cmake qt6-base-dev; install them with: scripts/install-deps program" ] ||
    fail "--check said '$(cat "$work/err")'"
[ ! -s "$work/calls" ] || fail "--check ran $(cat "$work/calls")"

run 1000 yes program
[ "$status" = 0 ] || fail "sudo: status $status: $(cat "$work/err")"
grep -qx "sudo apt-get install -y -q --no-install-recommends cmake qt6-base-dev" "$work/calls" ||
    fail "sudo: calls were $(cat "$work/calls")"
grep -q "installing 2 packages: cmake qt6-base-dev" "$work/out" || fail "sudo: said $(cat "$work/out")"
grep -q "Setting up qt6-base-dev" "$work/out" || fail "sudo: apt's progress not shown"

run 0 no program
[ "$status" = 0 ] || fail "root: status $status"
grep -qx "apt-get install -y -q --no-install-recommends cmake qt6-base-dev" "$work/calls" ||
    fail "root: calls were $(cat "$work/calls")"

run 0 no nonsense
[ "$status" = 2 ] || fail "an unknown set: status $status"

[ "$failures" -eq 0 ] || exit 1
echo "install-deps behaves"
