#!/bin/sh
# Installs what is missing, builds the program, creates its encrypted database when missing, and starts it.
#   scripts/run.sh --installed   starts the program the package installed (scripts/package.sh) instead
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--installed" ]; then
    exec /usr/bin/veltoTimingPlayMusic
fi
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=OFF -DVELTO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p build/bin/Data
# An empty file (left by a start before the database existed) is replaced.
[ -s build/bin/Data/Data.dll ] || build/bin/velto-initdb build/bin/Data/Data.dll
exec build/bin/veltoTimingPlayMusic
