#pragma once

#include "TMediaPlayer.h"

#include <QStringList>

// Unit-test stand-in for the real player: records the calls and plays nothing.
class TFakePlayer final : public TMediaPlayer {
public:
    QStringList Calls;
    qint32 NextLength = 2500;
    // Opened music is found missing at once, as the real player finds it a moment later; also for every file
    // whose name says "missing".
    bool FailOpen = false;
    // Open leaves the length pending until MeasureLength; LoseOutput and Fail make the open music fail.
    bool LengthLater = false;
    void MeasureLength() { FLength = NextLength; }
    void LoseOutput() { Fail(QStringLiteral("声音服务器断开，播放中止：")); }
    // The open music fails with `reason` followed by its file name (a hung share, a file cut off as it played).
    void Fail(const QString& reason) {
        FFailure = reason + FFileName;
        if (FMode == TMPModes::Playing)
            FMode = TMPModes::Stopped;
    }
    // The music has played out to its end.
    void PlayOut() {
        if (FMode == TMPModes::Playing)
            FMode = TMPModes::Stopped;
    }

    // The output the main window chose; the fake plays nowhere.
    QString Device;
    void SetFileName(const QString& fileName) override { FFileName = fileName; }
    QString FileName() const override { return FFileName; }
    void SetDevice(const QString& name) override { Device = name; }
    // The shape of the music opened next; an Open with another shape than the default says it in its call
    // ("open x.mp3 volume 50 fade 2000/3000").
    TSoundShape Shape;
    void SetShape(const TSoundShape& shape) override { Shape = shape; }
    void Open() override {
        Close();
        Calls << QStringLiteral("open ") + FFileName +
                     (Shape == TSoundShape{} ? QString()
                                             : QStringLiteral(" volume %1 fade %2/%3")
                                                   .arg(Shape.VolumePercent)
                                                   .arg(Shape.FadeInMs)
                                                   .arg(Shape.FadeOutMs)) +
                     (Shape.Source == TMusicSource::FolderByName     ? QStringLiteral(" folder by name")
                      : Shape.Source == TMusicSource::FolderShuffled ? QStringLiteral(" folder shuffled")
                                                                     : QString());
        FMode = TMPModes::Open;
        if (FailOpen || FFileName.contains(QStringLiteral("missing"))) {
            FFailure = QStringLiteral("找不到音乐文件：") + FFileName;
            FLength = kLengthPending;
            return;
        }
        FLength = LengthLater ? kLengthPending : NextLength;
    }
    // Play, Pause and Resume follow the player contract (tests/support/uPlayerContract.h) as the real player does.
    void Play() override {
        Calls << QStringLiteral("play");
        RequireOpen();
        if (FMode == TMPModes::Open || FMode == TMPModes::Paused)
            FMode = Failed() ? TMPModes::Stopped : TMPModes::Playing;
    }
    void Pause() override {
        RequireOpen();
        Calls << QStringLiteral("pause");
        if (FMode == TMPModes::Playing)
            FMode = TMPModes::Paused;
        else if (FMode == TMPModes::Paused)
            FMode = TMPModes::Playing;
    }
    void Resume() override {
        Calls << QStringLiteral("resume");
        RequireOpen();
        if (FMode == TMPModes::Open || FMode == TMPModes::Paused)
            FMode = Failed() ? TMPModes::Stopped : TMPModes::Playing;
    }
    // Timed calls are recorded with their delay: "play in 1500", "stop in 2000".
    void PlayIn(qint32 ms) override {
        if (ms <= 0 || FMode != TMPModes::Open) {
            Play();
            return;
        }
        Calls << QStringLiteral("play in %1").arg(ms);
        RequireOpen();
        if (FMode == TMPModes::Open)
            FMode = Failed() ? TMPModes::Stopped : TMPModes::Playing;
    }
    void StopIn(qint32 ms) override {
        if (FMode != TMPModes::NotReady)
            Calls << QStringLiteral("stop in %1").arg(ms);
    }
    void Close() override {
        if (FMode != TMPModes::NotReady)
            Calls << QStringLiteral("close");
        FMode = TMPModes::NotReady;
        FLength = 0;
        FFailure.clear();
    }
    void Hold() override {
        CloseHeld();
        if (FMode == TMPModes::NotReady)
            return;
        Calls << QStringLiteral("hold");
        if (FMode == TMPModes::Playing)
            FMode = TMPModes::Paused;
        FHeld = {FFileName, FMode, FLength, FFailure};
        FHasHeld = true;
        FMode = TMPModes::NotReady;
        FLength = 0;
        FFailure.clear();
    }
    void TakeBack() override {
        if (!FHasHeld)
            return;
        Close();
        Calls << QStringLiteral("take back");
        FFileName = FHeld.FileName;
        FMode = FHeld.Mode;
        FLength = FHeld.Length;
        FFailure = FHeld.Failure;
        FHasHeld = false;
    }
    void CloseHeld() override {
        if (FHasHeld)
            Calls << QStringLiteral("close held");
        FHasHeld = false;
    }
    bool HasHeld() const { return FHasHeld; }
    TMPModes Mode() const override { return FMode; }
    qint32 Length() const override { return FLength; }
    // The files a folder played, as the test has them; else the open file once it plays.
    QStringList Played;
    QStringList PlayedFiles() const override {
        if (!Played.isEmpty())
            return Played;
        return (FMode == TMPModes::Playing || FMode == TMPModes::Stopped) && !Failed() ? QStringList{FFileName}
                                                                                       : QStringList();
    }
    QString Failure() const override { return FFailure; }

private:
    bool Failed() const { return !FFailure.isEmpty(); }
    void RequireOpen() const {
        if (FMode == TMPModes::NotReady)
            throw EMediaError(QStringLiteral("没有打开的音乐设备"));
    }

    QString FFileName;
    TMPModes FMode = TMPModes::NotReady;
    qint32 FLength = 0;
    QString FFailure;
    struct {
        QString FileName;
        TMPModes Mode = TMPModes::NotReady;
        qint32 Length = 0;
        QString Failure;
    } FHeld;
    bool FHasHeld = false;
};

class TFakeVolume final : public TDeviceVolume {
public:
    quint32 Volume = 0;
    QList<quint32> Writes;
    QString Device;
    void SetDevice(const QString& name) override { Device = name; }
    quint32 GetVolume() override { return Volume; }
    void SetVolume(quint32 volume) override {
        Volume = volume;
        Writes << volume;
    }
};
