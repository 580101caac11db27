#pragma once

#include "TMediaPlayer.h"
#include "TPulseOutputs.h"

#include <atomic>
#include <memory>

class TPulseConnection;

// Plays MP3 files with libmpg123 into a PulseAudio playback stream on the chosen sink (the default one unless
// SetDevice names another).
// Decoding and output run on the PulseAudio thread; every call here returns within a few milliseconds.
// Timed starts and ends are placed to the frame from the stream's own latency as each piece is written, so
// neither the sink's delay nor a busy caller moves them.
// The exact length needs a scan of the whole file (about 200 ms for an hour of music): a second decoder does
// it on a thread of its own while the first one already plays.
class TPulseMediaPlayer final : public TMediaPlayer {
public:
    TPulseMediaPlayer();
    ~TPulseMediaPlayer() override;
    TPulseMediaPlayer(const TPulseMediaPlayer&) = delete;
    TPulseMediaPlayer& operator=(const TPulseMediaPlayer&) = delete;

    void SetFileName(const QString& fileName) override { FFileName = fileName; }
    QString FileName() const override { return FFileName; }
    void SetDevice(const QString& name) override { FOutput.SetDevice(name); }
    void Open() override;
    void Play() override;
    void Pause() override;
    void Resume() override;
    void PlayIn(qint32 ms) override;
    void StopIn(qint32 ms) override;
    void Close() override;
    TMPModes Mode() const override;
    qint32 Length() const override;
    QString Failure() const override;

    struct TPlayback;
    class TLengthScan;

private:
    void Cork(bool cork);
    // Writes the first of the music (or the silence before a timed start) and uncorks.
    void Start();

    std::unique_ptr<TPulseConnection> FConnection;
    QString FFileName;
    TOutputChoice FOutput;
    std::unique_ptr<TPlayback> FPlayback;
    std::unique_ptr<TLengthScan> FScan;
    // What the caller asked for; the stream itself reports when the music has played out.
    TMPModes FRequested = TMPModes::NotReady;
};
