#pragma once

#include "TMediaPlayer.h"

#include <atomic>
#include <memory>

class TPulseConnection;

// Plays MP3 files with libmpg123 into a PulseAudio playback stream on the default sink.
// Decoding and output run on the PulseAudio thread; every call here returns within a few milliseconds
// (Open scans the whole file once for its exact length: about 5 to 10 ms for three minutes of music).
class TPulseMediaPlayer final : public TMediaPlayer {
public:
    TPulseMediaPlayer();
    ~TPulseMediaPlayer() override;
    TPulseMediaPlayer(const TPulseMediaPlayer&) = delete;
    TPulseMediaPlayer& operator=(const TPulseMediaPlayer&) = delete;

    void SetFileName(const QString& fileName) override { FFileName = fileName; }
    QString FileName() const override { return FFileName; }
    void Open() override;
    void Play() override;
    void Pause() override;
    void Resume() override;
    void Close() override;
    TMPModes Mode() const override;
    qint32 Length() const override { return FLength; }
    // Interim until the player reports a dropped stream; replaced by the player work on its own branch.
    QString Failure() const override { return {}; }

    struct TPlayback;

private:
    void Cork(bool cork);

    std::unique_ptr<TPulseConnection> FConnection;
    QString FFileName;
    std::unique_ptr<TPlayback> FPlayback;
    // What the caller asked for; the stream itself reports when the music has played out.
    TMPModes FRequested = TMPModes::NotReady;
    qint32 FLength = 0;
};
