#!/bin/sh
# Builds optimised and prints every benchmark's figures (not pass/fail). Starts its own private sound server.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=ON -DVELTO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$(nproc)"
T=$(mktemp -d /tmp/velto-bench.XXXXXX)
eval "$(scripts/sound-server.sh start "$T/pulse")"
trap 'scripts/sound-server.sh stop "$T/pulse" >/dev/null 2>&1 || true; rm -rf "$T"' EXIT INT TERM
export QT_QPA_PLATFORM=offscreen
for b in build-bench/bin/bench_*; do
    echo "== $(basename "$b")"
    "$b" 2>/dev/null
done
