#!/bin/sh
# Starts or stops a private X server (Xvfb) under DIR, for the tests that drive the real program's windows.
#   eval "$(scripts/x-server.sh start DIR)"   starts it on a free display, waits until it answers, prints the env
#                                            to use it (VELTO_TEST_DISPLAY)
#   scripts/x-server.sh stop DIR              stops it by its pid
# When start fails it also prints "false", so that the caller's eval fails too (and `set -e` stops there).
# Xvfb picks the first free display number itself (-displayfd), so two runs at once never share one. Nothing
# outside DIR is used or touched but that display's lock file and socket, which Xvfb makes and removes.
set -eu
trap 'status=$?; [ $status -eq 0 ] || echo false' EXIT

name=x-server
. "$(dirname "$0")/server-common.sh"
check_args "$@"
pidfile=$dir/pid
displayfile=$dir/display

case $cmd in
start)
    if running; then
        fail "already running under $dir (pid $(cat "$pidfile"))"
    fi
    command -v Xvfb >/dev/null || fail "Xvfb is not installed (package xvfb)"
    : >"$displayfile"
    # 24-bit colour so that screenshots show the program's colours exactly; no TCP, only the local socket. No reset
    # when the last client leaves: the tests' xprop and xdotool come and go, and a program connecting during a
    # reset is refused ("could not connect to display").
    # VELTO_X_SCREEN sets another screen size (a netbook's 1024x600x24, say).
    Xvfb -displayfd 3 -screen 0 "${VELTO_X_SCREEN:-1280x800x24}" -nolisten tcp -noreset 3>"$displayfile" </dev/null \
        >"$dir/xvfb.log" 2>&1 &
    echo $! >"$pidfile"
    tries=0
    until [ -s "$displayfile" ] && DISPLAY=":$(cat "$displayfile")" xprop -root >/dev/null 2>&1; do
        running || fail "Xvfb failed to start, see $dir/xvfb.log"
        tries=$((tries + 1))
        [ $tries -le 100 ] || fail "no answer after 10 s, see $dir/xvfb.log"
        sleep 0.1
    done
    printf "export VELTO_TEST_DISPLAY=':%s'\n" "$(tr -d '\n' <"$displayfile")"
    ;;
stop)
    stop_server
    ;;
*)
    usage
    ;;
esac
