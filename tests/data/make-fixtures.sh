#!/bin/sh
# Makes the small MP3 fixtures of the audio tests in this folder (or in DIR): pure tones encoded with lame,
# plus broken files. Needs lame and perl. The results are committed; run this again only to change them.
#   tests/data/make-fixtures.sh [DIR]
set -eu
out=${1:-$(dirname "$0")}

# tone SECONDS HZ RATE CHANNELS: a 16-bit WAV of a sine at half scale on every channel.
tone() {
    perl -e '
        my ($sec, $hz, $rate, $ch) = @ARGV;
        my $n = int($sec * $rate + 0.5);
        my $bytes = $n * $ch * 2;
        binmode STDOUT;
        print "RIFF", pack("V", 36 + $bytes), "WAVEfmt ", pack("VvvVVvv", 16, 1, $ch, $rate, $rate * $ch * 2, $ch * 2, 16),
            "data", pack("V", $bytes);
        for my $i (0 .. $n - 1) {
            my $s = int(16384 * sin(2 * 3.14159265358979 * $hz * $i / $rate));
            print pack("s<", $s) x $ch;
        }' "$@"
}

# Stereo, constant bit rate, with the encoder's info frame (lame leaves it out below 64 kbit/s).
tone 2.0 440 44100 2 | lame --quiet -m j -b 64 --resample 44.1 - "$out/tone-cbr.mp3"

# Not a whole number of seconds: a countdown in whole seconds must still let it play out.
tone 2.9 550 44100 2 | lame --quiet -m j -b 64 --resample 44.1 - "$out/tone-2900ms.mp3"

# Variable bit rate without the info frame: the decoder can only learn its length by reading it all.
tone 1.5 660 44100 2 | lame --quiet -m j --vbr-new -V 9 -t --resample 44.1 - "$out/tone-vbr-notag.mp3"

# Mono at another sample rate than the sound server's.
tone 1.0 330 22050 1 | lame --quiet -m m -b 24 --resample 22.05 - "$out/tone-mono.mp3"

size=$(wc -c <"$out/tone-cbr.mp3")
# Cut in the middle: the info frame still promises 2 s, the frames hold about 1 s.
head -c $((size / 2)) "$out/tone-cbr.mp3" >"$out/truncated-half.mp3"
# Cut inside the first frame: no audio at all is left.
head -c 100 "$out/tone-cbr.mp3" >"$out/truncated-head.mp3"

: >"$out/empty.mp3"
printf '这不是音乐，只是一个改了扩展名的文本文件。\nThis is a text file with an .mp3 name.\n' >"$out/text.mp3"

# Two streams back to back: 44.1 kHz stereo, then 22.05 kHz mono; the decoder reports a new format between them.
cat "$out/tone-vbr-notag.mp3" "$out/tone-mono.mp3" >"$out/rate-change.mp3"
