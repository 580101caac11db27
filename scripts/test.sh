#!/bin/sh
# Installs what is missing, builds with warnings as errors, starts a private sound server and a private X server
# (Xvfb, for the person layer: ctest label "person") and runs every test.
#   scripts/test.sh               the normal build
#   VELTO_SANITIZE=1 scripts/test.sh   the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   VELTO_GUI=0 scripts/test.sh        the core alone, built without Qt Widgets, and its tests
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
build=build-test
sanitize=OFF
gui=ON
if [ "${VELTO_SANITIZE:-0}" = 1 ]; then
    build=build-sanitize
    sanitize=ON
fi
if [ "${VELTO_GUI:-1}" = 0 ]; then
    build=build-core
    gui=OFF
fi
# Benchmarks are not tests: scripts/bench.sh builds them.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELTO_WERROR=ON -DVELTO_SANITIZE=$sanitize -DVELTO_GUI=$gui \
    -DVELTO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

T=$(mktemp -d /tmp/velto-test.XXXXXX)
trap 'scripts/x-server.sh stop "$T/x" >/dev/null 2>&1 || true; scripts/sound-server.sh stop "$T/pulse" >/dev/null 2>&1 || true
rm -rf "$T"' EXIT INT TERM
eval "$(scripts/sound-server.sh start "$T/pulse")"
eval "$(scripts/x-server.sh start "$T/x")"
export QT_QPA_PLATFORM=offscreen
# The program run by the tests never reaches this machine's system bus (logind, timedated): tests that need them
# start their own with mocks.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$T/no-system-bus"
# Here the servers and tools are part of the test: a test that misses one fails instead of skipping.
export VELTO_REQUIRE_SERVERS=1
ctest --test-dir "$build" --output-on-failure
