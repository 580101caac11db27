#pragma once

#include "TMediaPlayer.h"
#include "TPulseOutputs.h"

#include <memory>

class TPulseConnection;

// Plays MP3 files with libmpg123 into a PulseAudio playback stream on the chosen sink (the default one unless
// SetDevice names another).
// Every call here returns within a few milliseconds and none of them touches the file: a file share that hangs
// blocks even stat and open. Each opened music gets a decoder thread of its own, which opens the file, decodes a
// few seconds ahead into a buffer and makes the stream once it knows the format; the sound server's thread only
// copies from that buffer. A second thread measures the exact length (a scan of the whole file, about 200 ms
// for an hour of music) while the first one already plays. Close and Open never wait for these threads: one
// stuck in a read is left to end by itself when the read returns.
// The plan's volume and fades are applied to the decoded samples as they are copied into the stream, so the
// device's volume keeps its meaning and a music without them is written exactly as decoded.
// Timed starts and ends are placed to the frame from the stream's own latency as each piece is written, so
// neither the sink's delay nor a busy caller moves them.
class TPulseMediaPlayer final : public TMediaPlayer {
public:
    TPulseMediaPlayer();
    ~TPulseMediaPlayer() override;
    TPulseMediaPlayer(const TPulseMediaPlayer&) = delete;
    TPulseMediaPlayer& operator=(const TPulseMediaPlayer&) = delete;

    void SetFileName(const QString& fileName) override { FFileName = fileName; }
    QString FileName() const override { return FFileName; }
    void SetDevice(const QString& name) override { FOutput.SetDevice(name); }
    void SetShape(const TSoundShape& shape) override { FShape = shape; }
    void Open() override;
    void Play() override;
    void Pause() override;
    void Resume() override;
    void PlayIn(qint32 ms) override;
    void StopIn(qint32 ms) override;
    void Close() override;
    void Hold() override;
    void TakeBack() override;
    void CloseHeld() override;
    TMPModes Mode() const override;
    qint32 Length() const override;
    QStringList PlayedFiles() const override;
    QString Failure() const override;

    // What one opened music shares between the caller, its decoder and scan threads and the sound server's
    // thread; it lives as long as the longest of them.
    struct TTrack;

private:
    void Cork(bool cork);
    void CloseTrack(std::shared_ptr<TTrack> track);
    // Asks for the start; it happens now when the stream is there, else as soon as the decoder has made it.
    void Start();

    std::shared_ptr<TPulseConnection> FConnection;
    QString FFileName;
    TOutputChoice FOutput;
    TSoundShape FShape;
    std::shared_ptr<TTrack> FTrack;
    // Music set aside by Hold, corked in its own stream.
    std::shared_ptr<TTrack> FHeld;
    // What the caller asked for; the stream itself reports when the music has played out.
    TMPModes FRequested = TMPModes::NotReady;
};
