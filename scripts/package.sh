#!/bin/sh
# Builds the Debian package of the program: build-package/veltotimingplaymusic_<version>_amd64.deb.
# Install it with: sudo apt-get install ./build-package/veltotimingplaymusic_*.deb
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DVELTO_BUILD_TESTS=OFF \
    -DVELTO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB)
ls build-package/*.deb
