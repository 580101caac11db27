#!/bin/sh
# The Debian package as a school's IT person meets it: built from this build tree with CPack, checked by lintian,
# installed with apt-get, started from the installed path by an ordinary user (nobody, with a home made here)
# who finds the Data folder and database made in that home; start at log-on saved through the real settings
# window on the test's X server names the installed program; then the package is removed.
#   test-package.sh BUILD_DIR VERSION
# Installs and removes a package: needs root, and refuses to run over an installed copy of the package.
# Exit 77 (skipped) only outside scripts/test.sh: without root, or without the X server scripts/test.sh starts.
set -eu
build=$(cd "$1" && pwd)
version=$2
pkg=veltotimingplaymusic
appId=cn.velto.veltoTimingPlayMusic
program=/usr/bin/veltoTimingPlayMusic
mainTitle="Velto定时播放音乐软件 V20160328"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Under scripts/test.sh (which starts the X server) nothing skips.
skip() {
    [ -z "${VELTO_TEST_DISPLAY:-}" ] || fail "$* (under scripts/test.sh this test must run)"
    echo "SKIP: $*"
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
[ -n "${VELTO_TEST_DISPLAY:-}" ] || skip "needs the X server that scripts/test.sh starts"
if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    fail "$pkg is installed on this machine; the test would replace and remove it"
fi

T=$(mktemp -d /tmp/velto-package.XXXXXX)
chmod 755 "$T"
pid=""
installed=""
cleanup() {
    [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
    [ -z "$installed" ] || apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=120 "$pkg" >"$T/remove.log" 2>&1 ||
        cat "$T/remove.log" >&2
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

step() { echo "== $*"; }

step "package"
(cd "$build" && cpack -G DEB -B "$T/deb") >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; fail "cpack"; }
deb=$(ls "$T"/deb/${pkg}_"${version}"_*.deb) || fail "no package ${pkg}_${version}_*.deb"
lintian --fail-on error "$deb" 2>&1 | grep -v "running with root privileges" || fail "lintian reports errors"

step "install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=120 "$deb" \
    >"$T/install.log" 2>&1 || { cat "$T/install.log"; fail "apt-get install"; }
installed=1
[ -x "$program" ] && [ -x /usr/bin/velto-initdb ] || fail "programs not installed in /usr/bin"
desktop-file-validate "/usr/share/applications/$appId.desktop" || fail "desktop entry"
appstreamcli validate --no-net "/usr/share/metainfo/$appId.metainfo.xml" || fail "metainfo"
grep -qx "Icon=veltoTimingPlayMusic" "/usr/share/applications/$appId.desktop" || fail "desktop entry names no icon"
[ -s /usr/share/icons/hicolor/scalable/apps/veltoTimingPlayMusic.svg ] || fail "no SVG icon"
holidayData=/usr/share/veltoTimingPlayMusic/chinese-days
[ -s "$holidayData/chinese-days.json" ] && [ -s "$holidayData/LICENSE" ] && grep -q "^chinese-days " "$holidayData/VERSION" ||
    fail "no holiday data in $holidayData"
for size in 16 22 24 32 48 64 128 256; do
    file "/usr/share/icons/hicolor/${size}x${size}/apps/veltoTimingPlayMusic.png" |
        grep -q "PNG image data, $size x $size," || fail "no $size px icon"
done
[ "$("$program" --version)" = "Velto定时播放音乐软件 $version" ] || fail "--version: $("$program" --version)"
# The wake alarm helper and the polkit action that lets pkexec start it; a bad time is refused before anything is
# written (a valid one would set this machine's RTC, so none is tried here).
helper=/usr/libexec/veltoTimingPlayMusic/velto-wakealarm
[ -x "$helper" ] || fail "no wake alarm helper at $helper"
grep -q "<annotate key=\"org.freedesktop.policykit.exec.path\">$helper</annotate>" \
    "/usr/share/polkit-1/actions/$appId.wakealarm.policy" || fail "no polkit action for $helper"
rc=0
"$helper" set tomorrow 2>/dev/null || rc=$?
[ $rc -eq 2 ] || fail "the helper took a bad time (exit $rc)"

step "first start by an ordinary user"
home=$T/home
mkdir -p "$home" "$T/run"
chmod 700 "$T/run"
chown nobody: "$home" "$T/run"
# The user's own session would give these; autospawn off keeps libpulse from starting a sound server for nobody.
echo "autospawn = no" >"$T/pulse-client.conf"
# Replaces the shell it runs in, so that a start in the background leaves the program's own pid in $!.
as_user() {
    exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
        env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$T/run" PULSE_CLIENTCONFIG="$T/pulse-client.conf" "$@"
}
data=$home/.local/share/veltoTimingPlayMusic/Data
# Waits up to $1 tenths of a second for the condition in the remaining arguments, while the program runs.
wait_for() {
    n=$1
    shift
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended"
        n=$((n - 1))
        [ $n -gt 0 ] || return 1
        sleep 0.1
    done
}
(as_user QT_QPA_PLATFORM=offscreen "$program") &
pid=$!
wait_for 200 test -s "$data/Data.dll" || fail "no database in $data"
wait_for 50 test -e "$data/veltoTimingPlayMusic.lock" || fail "no lock file in $data"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended after its first start"
kill -TERM "$pid"
wait "$pid" || true
pid=""
[ "$(stat -c %U "$data/Data.dll")" = nobody ] || fail "the database belongs to $(stat -c %U "$data/Data.dll")"
[ ! -e /usr/bin/Data ] || fail "a Data folder beside the installed program"
tables=$(printf "PRAGMA key='tor&bex';\nPRAGMA kdf_iter = 4000;\nPRAGMA cipher_page_size = 4096;\n%s\n" \
    "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'tb%' ORDER BY name);" |
    sqlcipher "$data/Data.dll")
[ "$tables" = "tb_Holiday tb_Log tb_Plan tb_Scheme tb_Workday" ] || fail "tables of the new database: '$tables'"

step "start at log-on, saved in the settings window"
export DISPLAY="$VELTO_TEST_DISPLAY"
(as_user DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "$program") &
pid=$!
# The program's window titled exactly $1, within 20 s. Titles are read as UTF-8 with xprop: xdotool's own name
# match misreads Chinese.
window() {
    n=200
    while [ $n -gt 0 ]; do
        for w in $(xdotool search --onlyvisible --pid "$pid" "" 2>/dev/null); do
            [ "$(xprop -id "$w" _NET_WM_NAME 2>/dev/null)" != "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ] || {
                echo "$w"
                return 0
            }
        done
        n=$((n - 1))
        sleep 0.1
    done
    return 1
}
main=$(window "$mainTitle") || fail "no main window"
eval "$(xdotool getwindowgeometry --shell "$main")"
# The settings button: docked at the bottom of the right-hand column, 5 px from the window's edges.
xdotool mousemove --sync $((X + WIDTH - 5 - 110)) $((Y + HEIGHT - 5 - 21)) click 1
settings=$(window "系统设置") || fail "no settings window"
# 开机自动启动 at (71, 75), 保存 at (71, 389) in the window.
xdotool mousemove --sync --window "$settings" 81 86 click 1
xdotool mousemove --sync --window "$settings" 108 401 click 1
entry=$home/.config/autostart/veltoTimingPlayMusic.desktop
wait_for 100 test -s "$entry" || fail "no autostart entry after 保存"
kill -TERM "$pid"
wait "$pid" || true
pid=""
grep -qx "Exec=\"$program\"" "$entry" || { cat "$entry"; fail "the autostart entry does not start $program"; }
desktop-file-validate "$entry" || fail "autostart entry"
grep -q '^Autorun="\{0,1\}-1' "$data/Config.ini" || { cat "$data/Config.ini"; fail "Config.ini in $data"; }

step "remove"
apt-get remove --purge -y -qq -o DPkg::Lock::Timeout=120 "$pkg" >"$T/remove.log" 2>&1 ||
    { cat "$T/remove.log"; fail "apt-get remove"; }
installed=""
[ ! -e "$program" ] && [ ! -e "/usr/share/applications/$appId.desktop" ] || fail "files left after removal"
echo "PASS"
