#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// A failed player operation; the text is meant for the error box.
class EMediaError : public std::runtime_error {
public:
    explicit EMediaError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString Text() const { return QString::fromUtf8(what()); }
};

// Length() while the exact length is still being measured.
inline constexpr qint32 kLengthPending = -1;

// What FileName names: a music file, or a folder whose MP3 files play one after another as one music, in name
// order or shuffled (files that cannot be played are passed over).
enum class TMusicSource { File, FolderByName, FolderShuffled };

// How an opened music sounds: its level and its fades, and where it comes from. The default plays the file as it
// is.
struct TSoundShape {
    // Of the file's level, as a factor on its samples (50 is 6 dB lower); never the device's volume.
    int VolumePercent = 100;
    // Rising from silence from the first sound on.
    qint32 FadeInMs = 0;
    // Falling to silence where the sound ends: at StopIn's time when that comes first, else at the music's end.
    qint32 FadeOutMs = 0;
    TMusicSource Source = TMusicSource::File;
    bool operator==(const TSoundShape&) const = default;
};

// NotReady: nothing open. Open: opened, not yet played. Stopped: played out to the end, still open.
enum class TMPModes { NotReady, Stopped, Playing, Paused, Open };

// The player of the main window. Every call returns at once; sound runs on its own thread.
class TMediaPlayer {
public:
    virtual ~TMediaPlayer() = default;
    virtual void SetFileName(const QString& fileName) = 0;
    virtual QString FileName() const = 0;
    // The sound server's name of the output to play to, empty for the default output; used from the next Open
    // on. An output that is not there at Open gives way to the default output.
    virtual void SetDevice(const QString& name) = 0;
    // How the music opened next sounds; stays for every Open after it until set again.
    virtual void SetShape(const TSoundShape& shape) = 0;
    // Closes what is open, then opens FileName() and returns within a few milliseconds without touching the file
    // (a hung file share blocks even stat and open): the file is opened, read and measured off the calling
    // thread. What is wrong with the file shows in Failure(), not here. Throws EMediaError naming the file only
    // for what shows without the file: no sound server, no thread to play on.
    virtual void Open() = 0;
    // Starts from the current position (at the start after Open); goes on when paused; nothing when playing or
    // played out. Throws EMediaError when nothing is open.
    virtual void Play() = 0;
    // Pauses when playing, resumes when paused, nothing otherwise; throws EMediaError when nothing is open.
    virtual void Pause() = 0;
    // Goes on from where a pause left off; when not paused it plays as Play does (and throws as it does).
    virtual void Resume() = 0;
    // Plays as Play does, timed so that the first sound is heard ms from now: the output plays silence until
    // then, so the start is exact whatever the output's latency or wake-up time. ms <= 0 plays at once.
    virtual void PlayIn(qint32 ms) = 0;
    // The sound heard ends ms from now, wherever the music is then; Mode() is Stopped once it has ended.
    // Nothing when nothing is open.
    virtual void StopIn(qint32 ms) = 0;
    // Stops the sound at once; nothing when nothing is open. Music set aside by Hold stays so.
    virtual void Close() = 0;
    // Sets the open music aside, paused where it is (its timed end still placed), and leaves the player with
    // nothing open, free to open other music: a bell before music. Music set aside earlier is closed.
    virtual void Hold() = 0;
    // Closes what is open and takes the music set aside back, still paused; Resume goes on where it was. Nothing
    // when none is set aside.
    virtual void TakeBack() = 0;
    // Closes the music set aside, if any.
    virtual void CloseHeld() = 0;
    virtual TMPModes Mode() const = 0;
    // Length of the open music in milliseconds; 0 when nothing is open; kLengthPending until measured, and for
    // music that failed before it was measured.
    virtual qint32 Length() const = 0;
    // The files of the open music that have begun to sound, in order: the file itself, or a folder's files.
    virtual QStringList PlayedFiles() const = 0;
    // Empty while the open music can be heard (or is still being opened); else the text for the error box,
    // naming the file: the file is missing, unreadable, not a regular file or not an MP3; reading it has not come
    // back for a few seconds (a hung share); it ended short of its measured length or with a read error (cut off
    // or replaced while it played); or its output failed (the sound server went away or dropped the stream).
    // Playing music that failed reads as Stopped. Cleared by Open and Close.
    virtual QString Failure() const = 0;
};

// Per-channel volume of the output device: low 16 bits left, high 16 bits right, each 0..0xFFFF.
class TDeviceVolume {
public:
    virtual ~TDeviceVolume() = default;
    // The output whose volume is read and written, as for TMediaPlayer::SetDevice.
    virtual void SetDevice(const QString& name) = 0;
    // 0 when there is no device.
    virtual quint32 GetVolume() = 0;
    // Does nothing when there is no device.
    virtual void SetVolume(quint32 volume) = 0;
};
