# Shared by scripts/sound-server.sh and scripts/x-server.sh (sourced, not run): the command-line checks, the
# failure report and the pid-file handling of a private server under DIR. The sourcing script sets `name` first
# and `pidfile` after `check_args`.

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

running() {
    [ -s "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null
}

# True while process $1 runs; one that has ended but is not yet reaped (a zombie, state Z) counts as ended.
alive() {
    kill -0 "$1" 2>/dev/null || return 1
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
    [ "$state" != Z ]
}

# Ends process $1: TERM, then KILL if it has not gone after 5 s.
end_process() {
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

# Ends the server by its pid.
stop_server() {
    if ! running; then
        echo "$name: not running under $dir" >&2
        exit 0
    fi
    end_process "$(cat "$pidfile")"
}
