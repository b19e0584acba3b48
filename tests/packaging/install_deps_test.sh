#!/bin/sh
# scripts/install-deps against stand-ins for dpkg-query, apt-get, sudo and id:
# which packages each set asks for, that it installs only the missing ones and
# says so, that it goes through sudo when not root, and that without root and
# without sudo it stops with one line naming the packages and the command.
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
for tool in sh grep wc mktemp cat rm; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
done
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
[ "$1" = install ] || exit 0
for p in "$@"; do echo "Setting up $p (1.0) ..."; done
exit "${APT_STATUS:-0}"
STAND_IN
cat >"$bin/id" <<'STAND_IN'
#!/bin/sh
echo "$USER_ID"
STAND_IN
chmod +x "$bin/dpkg-query" "$bin/apt-get" "$bin/id"

run() { # USER_ID SUDO(yes|no) SET...
    user=$1 sudo=$2
    shift 2
    rm -f "$bin/sudo" "$work/calls"
    touch "$work/calls"
    if [ "$sudo" = yes ]; then
        printf '#!/bin/sh\necho "sudo $*" >>"$WORK/calls"\nexec "$@"\n' >"$bin/sudo"
        chmod +x "$bin/sudo"
    fi
    WORK="$work" USER_ID="$user" PATH="$bin" sh "$SCRIPT" "$@" >"$work/out" 2>"$work/err"
    status=$?
}

program=$(sh "$SCRIPT" --list program)
test_set=$(sh "$SCRIPT" --list test)
fuzz=$(sh "$SCRIPT" --list fuzz)
case " $program " in *" qt6-base-dev "*) ;; *) fail "program set lacks qt6-base-dev: $program" ;; esac
for p in libgtest-dev clang desktop-file-utils appstream; do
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

run 1000 no program
line=$(cat "$work/err")
[ "$status" != 0 ] || fail "no sudo: status 0"
[ "$(wc -l <"$work/err")" = 1 ] || fail "no sudo: not one line: $line"
[ "$line" = "install-deps: these packages are missing; install them as root with: su -c 'apt-get install cmake qt6-base-dev'" ] ||
    fail "no sudo: said '$line'"
[ ! -s "$work/calls" ] || fail "no sudo: ran $(cat "$work/calls")"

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

export APT_STATUS=100
run 0 no program
[ "$status" != 0 ] || fail "a failed apt-get install leaves status 0"
unset APT_STATUS

run 0 no nonsense
[ "$status" = 2 ] || fail "an unknown set: status $status"

[ "$failures" -eq 0 ] || exit 1
echo "install-deps behaves"
