#pragma once

#include <QByteArray>
#include <QVector>

#include <memory>
#include <utility>

class TPulseConnection;
struct pa_stream;

// Records what the test sink plays, from its monitor, at 44.1 kHz 16-bit stereo with a latency of a few
// tens of milliseconds. Frame numbers count from the start of the recording.
class TSinkRecorder {
public:
    static constexpr int kRate = 44100;

    TSinkRecorder();
    ~TSinkRecorder();
    TSinkRecorder(const TSinkRecorder&) = delete;
    TSinkRecorder& operator=(const TSinkRecorder&) = delete;

    // Connects to the monitor of the sink, on `server` or else the session's own; false when there is no server or
    // no such source. With keepAwake false the recording does not keep the sink from suspending when idle (it then
    // hears only what the sink plays while something else keeps it running).
    bool Start(const char* source, const QByteArray& server = {}, bool keepAwake = true);
    // Frames received so far: a mark for "now", late by the recording latency.
    qint64 Frames() const;
    // Interleaved left/right samples from frame `from` to the newest.
    QVector<qint16> Samples(qint64 from) const;

    // When the sink handed frame `frame` to its monitor, in milliseconds since the epoch (the wall clock the
    // program's begin seconds are on), from the arrival times of the recording's pieces: to about a millisecond
    // once pieces have come for a second or so; NaN before the first one.
    double WallMsOfFrame(qint64 frame) const;
    // Holes the server left in the recording (after the sink rewound what its monitor had already sent), as
    // [first, last) frames: they hold silence, though the sink may have played sound there.
    QVector<std::pair<qint64, qint64>> Holes() const;

    static qint64 FramesOf(int ms) { return qint64(ms) * kRate / 1000; }
    static int MsOf(qint64 frames) { return int(frames * 1000 / kRate); }

private:
    static void OnReadable(pa_stream* stream, size_t size, void* data);

    std::unique_ptr<TPulseConnection> FConnection;
    pa_stream* FStream = nullptr;
    QVector<qint16> FSamples;
    // For each piece received: its arrival less the frames received so far, an estimate of frame 0's wall time.
    QVector<double> FFrameZeroMs;
    QVector<std::pair<qint64, qint64>> FHoles;
};

// What a recording holds, in windows of 5 ms (more than a period of the test tones).
class TSoundProfile {
public:
    static constexpr int kWindowFrames = TSinkRecorder::kRate / 200;
    // Well above MP3 noise at the edges of a tone, well below the tones at any tested volume.
    static constexpr int kThreshold = 150;

    explicit TSoundProfile(const QVector<qint16>& samples);
    // Sounding windows; each run is [first, last) in frames.
    struct TRun {
        qint64 First;
        qint64 Last;
    };
    const QVector<TRun>& Runs() const { return FRuns; }
    qint64 SoundingFrames() const;
    // Frame after the last sounding window, or -1 when all is silent.
    qint64 EndOfSound() const { return FRuns.isEmpty() ? -1 : FRuns.last().Last; }
    qint64 StartOfSound() const { return FRuns.isEmpty() ? -1 : FRuns.first().First; }
    // Root mean square of one channel (0 left, 1 right) over frames [from, to).
    double Rms(int channel, qint64 from, qint64 to) const;
    // Frequency of one channel over frames [from, to), from its rising zero crossings.
    double Frequency(int channel, qint64 from, qint64 to) const;

private:
    QVector<qint16> FSamples;
    QVector<TRun> FRuns;
};
