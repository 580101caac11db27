#!/bin/sh
# Installs the Debian packages needed to build and run the program (with --test, to test it; with --bench, to test
# it and to run the benchmarks, which also measure on PipeWire).
set -eu
# The program: build tools, Qt Core/Gui/Widgets/Network with Qt's Chinese texts, SQLCipher, libmpg123, the PulseAudio
# client library, espeak-ng (its Mandarin voice speaks the announcements), and the fonts it asks for, plus what the package build needs (icon rendering, dpkg-shlibdeps). It
# plays through the session's sound server, so that server is not installed here.
PKGS="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libsqlcipher-dev libmpg123-dev libpulse-dev \
libical-dev libespeak-ng-dev fonts-wqy-microhei fonts-liberation2 librsvg2-bin dpkg-dev file"
if [ "${1:-}" = "--test" ] || [ "${1:-}" = "--bench" ]; then
    # The private sound server and pactl, the fixtures' and benchmarks' encoder and player, the desktop-entry
    # check, the sqlcipher shell, the format check (clang-format over git ls-files), the person layer's X
    # server, input, window properties and screenshots, the package checks, Snapcast for the multi-room test, and
    # the FUSE file system whose files hang on demand (tests/support/stallfs.py) with fusermount3 to unmount it, and
    # a private system bus with mocked logind and timedated (tests/desktop).
    PKGS="$PKGS pulseaudio pulseaudio-utils lame mpg123 desktop-file-utils sqlcipher clang-format git xvfb xdotool \
x11-utils imagemagick appstream lintian snapserver snapclient python3-fusepy fuse3 python3-dbusmock dbus-daemon"
fi
if [ "${1:-}" = "--bench" ]; then
    # PipeWire with its PulseAudio service and session manager, and the session bus they talk on, for
    # scripts/pipewire-server.sh. They sit beside pulseaudio without conflict, and without systemd nothing starts
    # them (their user units are all that would).
    PKGS="$PKGS pipewire pipewire-pulse wireplumber dbus-daemon"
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
# The Snapcast packages start and enable a system snapserver and snapclient (on every address, default ports) when
# installed. The tests start their own on 127.0.0.1, so a policy-rc.d that refuses service starts is put in place
# for the install when the machine has none, and the boot start of what was installed here is switched off.
policy=/usr/sbin/policy-rc.d
ownPolicy=""
case " $missing " in
*" snapserver "* | *" snapclient "*)
    if [ ! -e $policy ]; then
        printf '#!/bin/sh\n# Put here by install-deps.sh for the length of one install: no service starts.\nexit 101\n' |
            $SUDO tee $policy >/dev/null
        $SUDO chmod 755 $policy
        ownPolicy=1
        trap '$SUDO rm -f $policy' EXIT
        trap 'exit 1' INT TERM
    fi
    ;;
esac
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
for service in snapserver snapclient; do
    case " $missing " in
    *" $service "*)
        $SUDO deb-systemd-helper disable "$service.service" >/dev/null 2>&1 || true
        $SUDO update-rc.d "$service" disable >/dev/null 2>&1 || true
        ;;
    esac
done
if [ -n "$ownPolicy" ]; then
    $SUDO rm -f $policy
    trap - EXIT
fi
