#!/bin/sh
# Starts or stops a private PulseAudio daemon with a null sink "testsink" under DIR, for the audio tests.
#   eval "$(scripts/sound-server.sh start DIR)"   starts it, waits until it answers, prints the env to use it
#   scripts/sound-server.sh start DIR --pipe-sink FIFO
#                                                 the same with a pipe sink "snapcast" writing FIFO instead (the
#                                                 bell machine of scripts/multiroom-demo.sh, read by snapserver)
#   scripts/sound-server.sh stop DIR              stops it by its pid
# When start fails it also prints "false", so that the caller's eval fails too (and `set -e` stops there).
# Nothing outside DIR is used or touched; works as root without systemd or a session bus.
set -eu
trap 'status=$?; [ $status -eq 0 ] || echo false' EXIT

name=sound-server
. "$(dirname "$0")/server-common.sh"
sink="module-null-sink sink_name=testsink rate=44100 channels=2"
if [ $# -eq 4 ] && [ "$1" = start ] && [ "$3" = --pipe-sink ]; then
    case $4 in
    *[[:space:]]*) fail "the FIFO's path must not contain blanks: $4" ;;
    esac
    # Snapcast's pipe source reads 44100:16:2. The system clock paces the sink, so the FIFO holds no more than
    # the sink's own buffer instead of filling up to the pipe's capacity (about 370 ms of sound).
    sink="module-pipe-sink sink_name=snapcast file=$4 format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes"
    set -- "$1" "$2"
fi
check_args "$@"
case $dir in
*[[:space:]]*)
    # A server address is a space-separated list, so the socket path cannot hold a blank.
    echo "sound-server: DIR must not contain blanks: $dir" >&2
    exit 2
    ;;
esac

XDG_RUNTIME_DIR=$dir/run
PULSE_RUNTIME_PATH=$dir/run/pulse
PULSE_STATE_PATH=$dir/state
PULSE_CLIENTCONFIG=$dir/client.conf
PULSE_SERVER=unix:$dir/run/pulse/native
PULSE_COOKIE=$dir/cookie
XDG_CONFIG_HOME=$dir/config
export XDG_RUNTIME_DIR PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_CLIENTCONFIG PULSE_SERVER PULSE_COOKIE \
    XDG_CONFIG_HOME
pidfile=$PULSE_RUNTIME_PATH/pid

case $cmd in
start)
    if running; then
        fail "already running under $dir (pid $(cat "$pidfile"))"
    fi
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH" "$XDG_CONFIG_HOME"
    echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
    # -n: no default.pa, so only the modules named here are loaded (no hardware, no session bus).
    pulseaudio --daemonize=yes --use-pid-file=yes --exit-idle-time=-1 -n \
        --log-target="file:$dir/pulse.log" \
        --load="module-native-protocol-unix auth-anonymous=1" \
        --load="$sink" \
        --load="module-always-sink" >/dev/null 2>&1 || fail "pulseaudio failed to start, see $dir/pulse.log"
    tries=0
    until pactl info >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -le 100 ] || fail "no answer after 10 s, see $dir/pulse.log"
        sleep 0.1
    done
    for v in XDG_RUNTIME_DIR PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_CLIENTCONFIG PULSE_SERVER PULSE_COOKIE \
        XDG_CONFIG_HOME; do
        eval "val=\$$v"
        # Single quotes keep paths with quotes or $ intact when the caller evals the output.
        printf "export %s='%s'\n" "$v" "$(printf %s "$val" | sed "s/'/'\\\\''/g")"
    done
    ;;
stop)
    stop_server
    ;;
*)
    usage
    ;;
esac
