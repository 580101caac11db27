#!/bin/sh
# Builds optimised and prints every benchmark's figures (not pass/fail). Starts its own private sound servers:
# every benchmark runs on PulseAudio, and those that play sound run again on PipeWire's PulseAudio service (the
# sound server of Debian 12's desktops).
#   VELTO_SOUND_SERVER=pulseaudio scripts/bench.sh   every benchmark on PulseAudio only
#   VELTO_SOUND_SERVER=pipewire scripts/bench.sh     every benchmark on PipeWire only
set -eu
cd "$(dirname "$0")/.."
case ${VELTO_SOUND_SERVER:-both} in
both) servers="pulseaudio pipewire" ;;
pulseaudio | pipewire) servers=$VELTO_SOUND_SERVER ;;
*)
    echo "bench: VELTO_SOUND_SERVER must be pulseaudio or pipewire, not $VELTO_SOUND_SERVER" >&2
    exit 2
    ;;
esac
if [ "$servers" = pulseaudio ]; then
    scripts/install-deps.sh --test
else
    scripts/install-deps.sh --bench
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=ON -DVELTO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$(nproc)"
# The benchmarks that play through the sound server and so are measured on each one.
sound_benches="bench_timing bench_audio bench_process"

server_script() {
    if [ "$1" = pipewire ]; then echo scripts/pipewire-server.sh; else echo scripts/sound-server.sh; fi
}

T=$(mktemp -d /tmp/velto-bench.XXXXXX)
stop_all() {
    for s in $servers; do
        "$(server_script "$s")" stop "$T/$s" >/dev/null 2>&1 || true
    done
    rm -rf "$T"
}
trap stop_all EXIT INT TERM
export QT_QPA_PLATFORM=offscreen
first=1
for s in $servers; do
    # Each server in a subshell of its own, so that its environment does not leak into the next one's.
    (
        eval "$("$(server_script "$s")" start "$T/$s")"
        for b in build-bench/bin/bench_*; do
            name=$(basename "$b")
            if [ $first -eq 0 ]; then
                case " $sound_benches " in
                *" $name "*) ;;
                *) continue ;;
                esac
            fi
            echo "== $name ($s)"
            "$b" 2>/dev/null
        done
    )
    "$(server_script "$s")" stop "$T/$s" >/dev/null
    first=0
done
