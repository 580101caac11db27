#!/bin/sh
# Starts or stops a private PipeWire with its PulseAudio service under DIR, with a null sink "testsink" as the
# default output: the twin of scripts/sound-server.sh, for measuring on the sound server of Debian 12's desktops.
#   eval "$(scripts/pipewire-server.sh start DIR)"   starts it, waits until it answers, prints the env to use it
#                                                   (the same lines as sound-server.sh)
#   scripts/pipewire-server.sh stop DIR              stops it by its pids
# When start fails it stops what it had started and prints "false", so that the caller's eval fails too (and
# `set -e` stops there).
# Four processes, all under DIR: a session bus of its own (dbus-daemon), pipewire, the session manager
# (wireplumber) and the PulseAudio service (pipewire-pulse). Their runtime, configuration and state directories
# are DIR's; the session manager looks at no hardware (no ALSA, Bluetooth or camera monitor). Works as root
# without systemd.
#
# The session manager suspends a sink that has been idle for 5 s, as on a desktop; the next stream waits for it
# to wake. A recorder on testsink.monitor keeps the sink running, so a measurement that records throughout (the
# audio tests, bench_timing, bench_audio) sees a running sink and not that wake-up; a new stream still waits for
# the session manager to link it to the sink.
set -eu
trap 'status=$?; if [ $status -ne 0 ]; then [ -z "${started:-}" ] || stop_server >/dev/null 2>&1; echo false; fi' EXIT

name=pipewire-server
. "$(dirname "$0")/server-common.sh"
check_args "$@"
refuse_blanks
set_pulse_env
XDG_STATE_HOME=$dir/state
DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/run/bus
# Whatever the caller's session has must not lead these servers elsewhere.
unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PIPEWIRE_CONFIG_DIR PIPEWIRE_CONFIG_NAME WIREPLUMBER_CONFIG_DIR \
    DISPLAY WAYLAND_DISPLAY 2>/dev/null || true
export XDG_STATE_HOME DBUS_SESSION_BUS_ADDRESS
pidfile=$dir/pids

# start_process LOG COMMAND...: runs COMMAND in the background with its output in LOG and notes its pid.
start_process() {
    log=$1
    shift
    "$@" </dev/null >"$log" 2>&1 &
    echo $! >>"$pidfile"
}

write_config() {
    mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_CONFIG_HOME/wireplumber/main.lua.d" \
        "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d" "$XDG_STATE_HOME"
    # The null sink is part of the server, as a sound card would be; being the only sink, it is the default.
    cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/50-testsink.conf" <<'CONF'
context.objects = [
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = testsink
            node.description = testsink
            media.class = Audio/Sink
            audio.rate = 44100
            audio.channels = 2
            audio.position = [ FL FR ]
            monitor.channel-volumes = true
            object.linger = true
        }
    }
]
CONF
    # Read after the packaged 50-*-config.lua files, which enable the monitors.
    cat >"$XDG_CONFIG_HOME/wireplumber/main.lua.d/51-no-hardware.lua" <<'CONF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
CONF
    echo "bluez_monitor.enabled = false" >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/51-no-hardware.lua"
    cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>$DBUS_SESSION_BUS_ADDRESS</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}

case $cmd in
start)
    if running; then
        fail "already running under $dir (pids $(tr '\n' ' ' <"$pidfile"))"
    fi
    for p in dbus-daemon pipewire wireplumber pipewire-pulse pactl; do
        command -v $p >/dev/null || fail "$p is missing: scripts/install-deps.sh --bench installs it"
    done
    make_pulse_dirs
    write_config
    : >"$pidfile"
    started=1
    start_process "$dir/dbus.log" dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile
    wait_for "$dir/dbus.log" test -S "$dir/run/bus"
    start_process "$dir/pipewire.log" pipewire
    wait_for "$dir/pipewire.log" test -S "$XDG_RUNTIME_DIR/pipewire-0"
    start_process "$dir/wireplumber.log" wireplumber
    start_process "$dir/pipewire-pulse.log" pipewire-pulse
    wait_for "$dir/pipewire-pulse.log" default_sink_is testsink
    # shellcheck disable=SC2086
    print_env $pulse_vars
    ;;
stop)
    stop_server
    # A PulseAudio daemon that a test started in pipewire-pulse's place (scripts/sound-server.sh on the same DIR
    # finds pipewire-pulse's pid file and so can replace it) goes too.
    pidfile=$PULSE_RUNTIME_PATH/pid
    if running; then
        stop_pid "$(cat "$pidfile")"
    fi
    ;;
*)
    usage
    ;;
esac
