#!/bin/sh
# A campus on one machine, on loopback only: the bell machine (a private PulseAudio whose default output is a pipe
# sink "snapcast" writing DIR/snapfifo), snapserver reading that FIFO and serving on 127.0.0.1, two rooms (each a
# private PulseAudio with a null sink "testsink", fed by its own snapclient) and the program, with a fresh Data
# folder, playing a daily plan a few seconds ahead into the bell machine's pipe sink.
#   scripts/multiroom-demo.sh start DIR [--in SECONDS] [--buffer MS] [--delay MS] [--music FILE] [--bin DIR]
#       starts it all under DIR and prints, for `eval`, where everything is (BELL_SERVER, ROOM1_SERVER,
#       ROOM2_SERVER, SNAP_STREAM_PORT, SNAP_CONTROL_PORT, PLAN_BEGIN as seconds since the epoch, OUTPUT_DELAY)
#         --in SECONDS  the plan begins that many seconds from now (default 8)
#         --buffer MS   Snapcast's buffer (default 400)
#         --delay MS    the program's OutputDelay (default: what fits the buffer, see below)
#         --music FILE  the plan's MP3 (default the two-second test tone)
#         --bin DIR     where veltoTimingPlayMusic and velto-initdb are (default build/bin)
#   scripts/multiroom-demo.sh stop DIR    stops everything it started, by pid, and leaves DIR for a look
# Listen in a room:  PULSE_SERVER=<ROOM1_SERVER> parec -d testsink.monitor | aplay -f cd   (or record with parec)
# Room volume:       Snapcast's JSON-RPC on 127.0.0.1:<SNAP_CONTROL_PORT>, e.g. Client.SetVolume (docs/multiroom.md)
# Nothing listens on anything but 127.0.0.1; nothing outside DIR is touched. When start fails it prints "false"
# (so that the caller's eval fails) and stops what it had started.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
name=multiroom-demo

. "$here/server-common.sh"
usage() {
    echo "usage: $0 start DIR [--in SECONDS] [--buffer MS] [--delay MS] [--music FILE] [--bin DIR] | stop DIR" >&2
    exit 2
}

[ $# -ge 2 ] || usage
cmd=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
shift 2

# Ends every process named by the pid files given, all at once (each takes a while to go).
stop_pids() {
    for file in "$@"; do
        [ ! -s "$file" ] || (stop_pid "$(cat "$file")"; rm -f "$file") &
    done
    wait
}

stop_all() {
    # The program first, then the clients, then what they read from.
    stop_pids "$dir/program.pid"
    stop_pids "$dir/room1/snapclient.pid" "$dir/room2/snapclient.pid"
    stop_pids "$dir/snapserver.pid"
    for server in room1 room2 bell; do
        [ ! -d "$dir/$server/run" ] || "$here/sound-server.sh" stop "$dir/$server" >/dev/null 2>&1 &
    done
    wait
}

# True when something on this machine uses TCP port $1 (listening or connected), from /proc/net/tcp and tcp6.
port_in_use() {
    hex=$(printf ':%04X' "$1")
    awk -v p="$hex" 'NR > 1 && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# A free port other than $1, away from Snapcast's defaults (1704, 1705, 1780).
free_port() {
    p=$(($$ % 20000 + 30000))
    while port_in_use "$p" || [ "$p" = "${1:-}" ]; do
        p=$((p + 1))
    done
    echo "$p"
}

listening() {
    hex=$(printf ':%04X' "$1")
    awk -v p="$hex" 'NR > 1 && $4 == "0A" && $2 == "0100007F" p { found = 1 } END { exit !found }' /proc/net/tcp
}

case $cmd in
stop)
    [ $# -eq 0 ] || usage
    stop_all
    exit 0
    ;;
start) ;;
*) usage ;;
esac

inSeconds=8
buffer=400
delay=""
music=$here/../tests/data/tone-cbr.mp3
bin=$here/../build/bin
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
    --in) inSeconds=$2 ;;
    --buffer) buffer=$2 ;;
    --delay) delay=$2 ;;
    --music) music=$2 ;;
    --bin) bin=$2 ;;
    *) usage ;;
    esac
    shift 2
done
for n in "$inSeconds" "$buffer" ${delay:+"$delay"}; do
    case $n in
    '' | *[!0-9]*) fail "not a whole number: $n" ;;
    esac
done
# Snapcast plays a chunk its buffer after snapserver read it from the FIFO, and the pipe sink hands sound to the
# FIFO a little before it counts it as played; OutputDelay is the part of that the program cannot see (measured
# with bench_multiroom: the rooms hear the pipe sink's sound the buffer plus 40 to 60 ms later, 45 in the median).
[ -n "$delay" ] || delay=$((buffer + 45))
music=$(cd "$(dirname "$music")" && pwd)/$(basename "$music")
bin=$(cd "$bin" && pwd)
[ -f "$music" ] || fail "no music file $music"
[ -x "$bin/veltoTimingPlayMusic" ] && [ -x "$bin/velto-initdb" ] || fail "no program in $bin (build it first)"
for tool in pulseaudio pactl snapserver snapclient sqlcipher; do
    command -v $tool >/dev/null || fail "$tool is missing (scripts/install-deps.sh --test installs it)"
done
if [ -s "$dir/snapserver.pid" ] && kill -0 "$(cat "$dir/snapserver.pid")" 2>/dev/null; then
    fail "already running under $dir"
fi

trap 'status=$?; if [ $status -ne 0 ]; then stop_all; echo false; fi' EXIT
trap 'exit 1' INT TERM

fifo=$dir/snapfifo
# snapserver on 127.0.0.1 only: the audio stream for the rooms and the JSON-RPC control (room volumes); no HTTP.
streamPort=$(free_port)
controlPort=$(free_port "$streamPort")
mkdir -p "$dir/snapserver"
cat >"$dir/snapserver.conf" <<EOF
[server]
datadir = $dir/snapserver
[http]
enabled = false
[tcp]
enabled = true
bind_to_address = 127.0.0.1
port = $controlPort
[stream]
bind_to_address = 127.0.0.1
port = $streamPort
source = pipe://$fifo?name=bell&sampleformat=44100:16:2&mode=create
buffer = $buffer
[logging]
sink = file:$dir/snapserver.log
EOF
# Snapcast reads the FIFO and plays in real time: a read that comes late (a busy machine, the program starting)
# makes snapserver resync, and every room then rings that much later for good. Where allowed they run at a
# higher priority than the rest, as the services of a real bell machine should (docs/multiroom.md).
realtime=
if nice -n -10 true 2>/dev/null; then
    realtime="nice -n -10"
fi
$realtime snapserver -c "$dir/snapserver.conf" >"$dir/snapserver.out" 2>&1 &
echo $! >"$dir/snapserver.pid"
tries=0
until listening "$streamPort" && listening "$controlPort"; do
    tries=$((tries + 1))
    kill -0 "$(cat "$dir/snapserver.pid")" 2>/dev/null || fail "snapserver ended, see $dir/snapserver.log"
    [ $tries -le 100 ] || fail "snapserver does not listen after 10 s, see $dir/snapserver.log"
    sleep 0.1
done

# The bell machine: its only output is the pipe sink (so also its default). It starts once snapserver reads the
# FIFO: sound written before that would wait in the FIFO and delay every bell by as much, for good.
eval "$("$here/sound-server.sh" start "$dir/bell" --pipe-sink "$fifo")"
bellServer=$PULSE_SERVER

# Two rooms, each its own sound server and snapclient.
for room in room1 room2; do
    (
        eval "$("$here/sound-server.sh" start "$dir/$room")"
        $realtime snapclient --host 127.0.0.1 --port "$streamPort" --hostID "$room" --player pulse \
            --logsink "file:$dir/$room/snapclient.log" >"$dir/$room/snapclient.out" 2>&1 &
        echo $! >"$dir/$room/snapclient.pid"
        tries=0
        # Ready when its stream plays into the room's sink.
        until pactl list short sink-inputs 2>/dev/null | grep -q .; do
            tries=$((tries + 1))
            kill -0 "$(cat "$dir/$room/snapclient.pid")" 2>/dev/null || fail "snapclient of $room ended"
            [ $tries -le 100 ] || fail "snapclient of $room plays nothing after 10 s, see $dir/$room/snapclient.log"
            sleep 0.1
        done
        echo "$PULSE_SERVER" >"$dir/$room/server"
    ) || exit 1
done

# The program: a copy with a fresh Data folder, its own database key, one daily plan and its output settings.
program=$dir/program
mkdir -p "$program/Data"
cp "$bin/veltoTimingPlayMusic" "$program/"
VELTO_DB_KEY=velto-multiroom-demo
export VELTO_DB_KEY
"$bin/velto-initdb" "$program/Data/Data.dll" >/dev/null
now=$(date +%s)
# Keep the plan (and its minute of music) inside one day.
while [ "$(date -d "@$((now + inSeconds + 60))" +%j)" != "$(date -d "@$now" +%j)" ]; do
    sleep 1
    now=$(date +%s)
done
begin=$((now + inSeconds))
sq() { printf "'%s'" "$(printf %s "$1" | sed "s/'/''/g")"; }
printf "PRAGMA key=%s;\nPRAGMA kdf_iter = 4000;\nPRAGMA cipher_page_size = 4096;\n%s\n" "$(sq "$VELTO_DB_KEY")" \
    "insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate,
     LimitEndDate) values ('每天定时播放', '已启用', '全校铃声', '每天', '$(date -d "@$begin" +%H:%M:%S)',
     '$(date -d "@$((begin + 60))" +%H:%M:%S)', $(sq "$music"), '不限制', '不限制');" |
    sqlcipher "$program/Data/Data.dll" >/dev/null || fail "cannot write the plan into $program/Data/Data.dll"
printf '[Main]\r\nOutputDevice=snapcast\r\nOutputDelay=%s\r\n' "$delay" >"$program/Data/Config.ini"
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    QT_QPA_PLATFORM=offscreen
    export QT_QPA_PLATFORM
fi
# The program plays on the bell machine's sound server (PULSE_SERVER and the rest, exported above).
"$program/veltoTimingPlayMusic" >"$dir/program.out" 2>&1 &
echo $! >"$dir/program.pid"
sleep 0.3
kill -0 "$(cat "$dir/program.pid")" 2>/dev/null || fail "the program ended at once, see $dir/program.out"

quote() { printf "'%s'" "$(printf %s "$1" | sed "s/'/'\\\\''/g")"; }
echo "BELL_SERVER=$(quote "$bellServer")"
echo "ROOM1_SERVER=$(quote "$(cat "$dir/room1/server")")"
echo "ROOM2_SERVER=$(quote "$(cat "$dir/room2/server")")"
echo "SNAP_STREAM_PORT=$streamPort"
echo "SNAP_CONTROL_PORT=$controlPort"
echo "SNAP_BUFFER=$buffer"
echo "OUTPUT_DELAY=$delay"
echo "PLAN_BEGIN=$begin"
echo "# the plan 全校铃声 begins at $(date -d "@$begin" +%H:%M:%S); stop it all with: $0 stop $(quote "$dir")"
