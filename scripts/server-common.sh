# shellcheck shell=sh
# Shared by scripts/sound-server.sh, scripts/pipewire-server.sh and scripts/x-server.sh (sourced, not run): the
# command-line checks, the failure report, the wait for an answer, the sound servers' environment and the pid-file
# handling of a private server under DIR. The sourcing script sets `name` first and `pidfile` after `check_args`;
# a pid file holds one pid per line, in the order the processes were started.

fail() {
    echo "$name: $*" >&2
    exit 1
}

usage() {
    echo "usage: $0 start|stop DIR" >&2
    exit 2
}

# check_args "$@": sets cmd and dir (made, absolute).
check_args() {
    [ $# -eq 2 ] || usage
    cmd=$1
    dir=$2
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
}

# A sound server's address is a space-separated list, so its socket path cannot hold a blank.
refuse_blanks() {
    case $dir in
    *[[:space:]]*)
        echo "$name: DIR must not contain blanks: $dir" >&2
        exit 2
        ;;
    esac
}

# alive PID: the process exists and has not ended. An ended child that nobody has reaped yet still answers
# `kill -0`, so its state is read as well.
alive() {
    kill -0 "$1" 2>/dev/null || return 1
    state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Every process of the server is alive.
running() {
    [ -s "$pidfile" ] || return 1
    for pid in $(cat "$pidfile"); do
        alive "$pid" || return 1
    done
}

# wait_for LOG COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails when a process of the server has
# ended meanwhile or after 10 s, pointing at LOG.
wait_for() {
    log=$1
    shift
    tries=0
    until "$@" >/dev/null 2>&1; do
        running || fail "failed to start, see $log"
        tries=$((tries + 1))
        [ $tries -le 100 ] || fail "no answer after 10 s, see $log"
        sleep 0.1
    done
}

# Ends one process: TERM, then KILL if it has not gone after 5 s.
stop_pid() {
    kill -TERM "$1" 2>/dev/null || return 0
    tries=0
    while alive "$1"; do
        tries=$((tries + 1))
        if [ $tries -gt 50 ]; then
            kill -KILL "$1" 2>/dev/null || true
            break
        fi
        sleep 0.1
    done
}

# Ends the server's processes by their pids, the last started first (clients before the servers they use). Ends
# what is left when one of them has already died.
stop_server() {
    pids=$(sed '1!G;h;$!d' "$pidfile" 2>/dev/null || true)
    stopped=0
    for pid in $pids; do
        if alive "$pid"; then
            stop_pid "$pid"
            stopped=1
        fi
    done
    if [ $stopped -eq 0 ]; then
        echo "$name: not running under $dir" >&2
    fi
    return 0
}

# The environment of a private PulseAudio client under DIR: where the server's socket is and that no client may
# start a server of its own. The same for PulseAudio and for PipeWire's PulseAudio service, so that tests and
# benchmarks run unchanged against either.
pulse_vars="XDG_RUNTIME_DIR PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_CLIENTCONFIG PULSE_SERVER PULSE_COOKIE \
XDG_CONFIG_HOME"
set_pulse_env() {
    XDG_RUNTIME_DIR=$dir/run
    PULSE_RUNTIME_PATH=$dir/run/pulse
    PULSE_STATE_PATH=$dir/state
    PULSE_CLIENTCONFIG=$dir/client.conf
    PULSE_SERVER=unix:$dir/run/pulse/native
    PULSE_COOKIE=$dir/cookie
    XDG_CONFIG_HOME=$dir/config
    # shellcheck disable=SC2086,SC2163
    export $pulse_vars
}

make_pulse_dirs() {
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH" "$XDG_CONFIG_HOME"
    echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
}

# Prints `export NAME='value'` for each name. Single quotes keep paths with quotes or $ intact when the caller
# evals the output.
print_env() {
    for v in "$@"; do
        eval "val=\$$v"
        printf "export %s='%s'\n" "$v" "$(printf %s "$val" | sed "s/'/'\\\\''/g")"
    done
}

# default_sink_is SINK: the server answers and SINK is its default output.
default_sink_is() {
    pactl info 2>/dev/null | grep -qx "Default Sink: $1"
}
