#!/bin/sh
# Installs the Debian packages needed to build and run the program (and, with --test, to test it).
set -eu
PKGS="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlcipher-dev \
libmpg123-dev libpulse-dev libical-dev fonts-wqy-microhei fonts-liberation2 pulseaudio pulseaudio-utils"
if [ "${1:-}" = "--test" ]; then
    PKGS="$PKGS lame desktop-file-utils mpg123 sqlcipher clang-format xvfb xdotool x11-utils imagemagick"
fi
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
