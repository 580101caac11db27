#!/bin/sh
# Starts or stops a private PulseAudio daemon with a null sink "testsink" under DIR, for the audio tests.
#   eval "$(scripts/sound-server.sh start DIR)"   starts it, waits until it answers, prints the env to use it
#   scripts/sound-server.sh start DIR --pipe-sink FIFO
#                                                 the same with a pipe sink "snapcast" writing FIFO instead (the
#                                                 bell machine of scripts/multiroom-demo.sh, read by snapserver)
#   scripts/sound-server.sh stop DIR              stops it by its pid
# When start fails it also prints "false", so that the caller's eval fails too (and `set -e` stops there).
# Nothing outside DIR is used or touched; works as root without systemd or a session bus.
# scripts/pipewire-server.sh is its twin for PipeWire.
set -eu
trap 'status=$?; [ $status -eq 0 ] || echo false' EXIT

name=sound-server
. "$(dirname "$0")/server-common.sh"
sink_name=testsink
sink="module-null-sink sink_name=testsink rate=44100 channels=2"
if [ $# -eq 4 ] && [ "$1" = start ] && [ "$3" = --pipe-sink ]; then
    case $4 in
    *[[:space:]]*) fail "the FIFO's path must not contain blanks: $4" ;;
    esac
    # Snapcast's pipe source reads 44100:16:2. The system clock paces the sink, so the FIFO holds no more than
    # the sink's own buffer instead of filling up to the pipe's capacity (about 370 ms of sound).
    sink_name=snapcast
    sink="module-pipe-sink sink_name=snapcast file=$4 format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes"
    set -- "$1" "$2"
fi
check_args "$@"
refuse_blanks
set_pulse_env
pidfile=$PULSE_RUNTIME_PATH/pid

case $cmd in
start)
    if running; then
        fail "already running under $dir (pid $(cat "$pidfile"))"
    fi
    make_pulse_dirs
    # -n: no default.pa, so only the modules named here are loaded (no hardware, no session bus).
    pulseaudio --daemonize=yes --use-pid-file=yes --exit-idle-time=-1 -n \
        --log-target="file:$dir/pulse.log" \
        --load="module-native-protocol-unix auth-anonymous=1" \
        --load="$sink" \
        --load="module-always-sink" >/dev/null 2>&1 || fail "pulseaudio failed to start, see $dir/pulse.log"
    wait_for "$dir/pulse.log" default_sink_is "$sink_name"
    # shellcheck disable=SC2086
    print_env $pulse_vars
    ;;
stop)
    stop_server
    ;;
*)
    usage
    ;;
esac
