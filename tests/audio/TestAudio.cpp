// The real player and device volume against the private sound server that the test command starts;
// everything is judged from what the test sink's monitor recorded.
#include "TPulseDeviceVolume.h"
#include "TPulseMediaPlayer.h"
#include "TSinkRecorder.h"
#include "TSinkVolumeGuard.h"
#include "uExtraSink.h"
#include "uPlayerContract.h"
#include "uRequired.h"
#include "uUnprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

const QString kData = QStringLiteral(VELTO_TEST_DATA_DIR "/");
constexpr quint32 kFullVolume = 0xFFFFFFFF;
// How long after Close or Pause some sound may still come out: the stream's buffer plus the recording latency.
constexpr int kStopMs = 100;
// Copies of the 1.5 s tag-less VBR tone in the long fixture: two hours of music, whose scan takes long
// enough to be caught under way.
constexpr int kLongCopies = 4800;
// MPEG-1 Layer III frames hold 1152 samples; the tag-less tone carries no gapless trimming.
constexpr qint64 kSamplesPerFrame = 1152;

quint32 Volume(quint32 left, quint32 right) {
    return left | (right << 16);
}

void Press(TMediaPlayer& player, const QString& control) {
    if (control == QLatin1String("Play")) {
        player.Play();
    } else if (control == QLatin1String("Pause")) {
        player.Pause();
    } else {
        player.Resume();
    }
}

} // namespace

class TestAudio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void keepsThePlayerContract_data();
    void keepsThePlayerContract();
    void playsWholeMusic_data();
    void playsWholeMusic();
    void followsFormatChange();
    void closeStopsSoundAtOnce();
    void timedStartAndEnd_data();
    void timedStartAndEnd();
    void pauseHoldsAndGoesOn_data();
    void pauseHoldsAndGoesOn();
    void openFailsWithClearText_data();
    void openFailsWithClearText();
    void controlsNeedOpenMusic_data();
    void controlsNeedOpenMusic();
    void deviceVolumePerChannel_data();
    void deviceVolumePerChannel();
    void noServerFailsQuietly();
    void longFileLengthPendingThenExact();
    void scanEndsSafely_data();
    void scanEndsSafely();
    void restartedServerFailsRunThenNextPlays();
    void playsOnTheChosenOutput_data();
    void playsOnTheChosenOutput();
    void missingOutputFallsBackWithOneWarning();
    void volumeActsOnTheChosenOutput();
    void outputKeptAwakeThroughTheLead();

private:
    bool HaveServer() const { return FRecorder != nullptr; }
    // Opens and plays `file`, returning the recorder's mark taken before Play, once sound is heard.
    qint64 StartPlaying(const QString& file);
    // Length() once the scan has measured it; kLengthPending if it never did.
    static qint32 MeasuredLength(const TMediaPlayer& player);
    // A recorder on the current server, connected long enough for the idle sink to have woken up.
    bool StartRecorder();
    // Opens and plays the 440 Hz tone for half a second on `player`; the names of the recorded sinks that heard
    // it, joined by "|".
    using TRecordedSinks = std::vector<std::pair<QString, TSinkRecorder*>>;
    static QString WhereHeard(TMediaPlayer& player, const TRecordedSinks& sinks);
    // A recorder on the monitor of another sink, connected long enough for that idle sink to have woken up.
    static std::unique_ptr<TSinkRecorder> RecordSink(const TExtraSink& sink);
    // scripts/sound-server.sh on the folder of the server in PULSE_SERVER.
    static bool SoundServer(const char* command);

    std::unique_ptr<TSinkRecorder> FRecorder;
    // The tests play at full volume; the sink gets its own level back when they end, however they end.
    std::optional<TSinkVolumeGuard> FVolume;
    QTemporaryDir FTemp;
    // Open to everyone, as a shared music folder is; holds a folder and a file that only their owner may read.
    QTemporaryDir FShared;
    // The home of the normal user the permission cases run as.
    QTemporaryDir FUserHome;
    TPulseMediaPlayer FPlayer;
};

#define REQUIRE_SERVER()                                                                                               \
    if (!HaveServer())                                                                                                 \
    VELTO_SKIP_UNLESS_REQUIRED("PULSE_SERVER is not set: start one with scripts/sound-server.sh and eval its output")

void TestAudio::initTestCase() {
    QVERIFY(FTemp.isValid());
    QVERIFY(QDir(FTemp.path()).mkpath(QStringLiteral("音乐 目录")));
    QCOMPARE(::mkfifo(QFile::encodeName(FTemp.filePath(QStringLiteral("管道.mp3"))).constData(), 0644), 0);
    QVERIFY(FShared.isValid() && FUserHome.isValid());
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QVERIFY(QFile::setPermissions(FShared.path(),
                                  ownerOnly | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    QVERIFY(QDir(FShared.path()).mkdir(QStringLiteral("锁住")));
    QVERIFY(QFile::copy(kData + QStringLiteral("tone-cbr.mp3"), FShared.filePath(QStringLiteral("锁住/铃.mp3"))));
    QVERIFY(QFile::setPermissions(FShared.filePath(QStringLiteral("锁住")), ownerOnly));
    QVERIFY(QFile::copy(kData + QStringLiteral("tone-cbr.mp3"), FShared.filePath(QStringLiteral("秘密.mp3"))));
    QVERIFY(QFile::setPermissions(FShared.filePath(QStringLiteral("秘密.mp3")), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(
        QFile::copy(kData + QStringLiteral("tone-mono.mp3"), FTemp.filePath(QStringLiteral("音乐 目录/单声道.mp3"))));
    // The long fixture is made here rather than kept: the frames of a tag-less file, end to end, are one
    // longer tag-less file.
    QFile tone(kData + QStringLiteral("tone-vbr-notag.mp3"));
    QVERIFY(tone.open(QIODevice::ReadOnly));
    const QByteArray frames = tone.readAll();
    QFile longFile(FTemp.filePath(QStringLiteral("long.mp3")));
    QVERIFY(longFile.open(QIODevice::WriteOnly));
    for (int i = 0; i < kLongCopies; ++i) {
        QCOMPARE(longFile.write(frames), frames.size());
    }
    longFile.close();
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        return;
    }
    FVolume.emplace();
    QVERIFY2(StartRecorder(), "cannot record testsink.monitor of the server in PULSE_SERVER");
}

bool TestAudio::StartRecorder() {
    FRecorder.reset();
    auto recorder = std::make_unique<TSinkRecorder>();
    if (!recorder->Start("testsink.monitor")) {
        return false;
    }
    FRecorder = std::move(recorder);
    TPulseDeviceVolume().SetVolume(kFullVolume);
    // An idle null sink sleeps in long blocks; a low-latency recorder connected for a while wakes it up for good.
    QTest::qWait(2000);
    return true;
}

bool TestAudio::SoundServer(const char* command) {
    // PULSE_RUNTIME_PATH is DIR/run/pulse.
    QDir dir(qEnvironmentVariable("PULSE_RUNTIME_PATH"));
    if (!dir.cdUp() || !dir.cdUp()) {
        return false;
    }
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral("sh"), {QStringLiteral(VELTO_TEST_DATA_DIR "/../../scripts/sound-server.sh"),
                                        QString::fromLatin1(command), dir.path()});
    return script.waitForFinished(15000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

qint32 TestAudio::MeasuredLength(const TMediaPlayer& player) {
    QElapsedTimer waited;
    waited.start();
    while (player.Length() == kLengthPending && waited.elapsed() < 10000) {
        QTest::qWait(5);
    }
    return player.Length();
}

void TestAudio::cleanup() {
    FPlayer.Close();
}

qint64 TestAudio::StartPlaying(const QString& file) {
    FPlayer.SetFileName(file);
    FPlayer.Open();
    const qint64 mark = FRecorder->Frames();
    FPlayer.Play();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(TSoundProfile(FRecorder->Samples(mark)).StartOfSound() >= 0, 3000); }();
    return mark;
}

void TestAudio::keepsThePlayerContract_data() {
    AddPlayerContractRows();
}

void TestAudio::keepsThePlayerContract() {
    // The same table runs against the fake player (tests/scheduler).
    REQUIRE_SERVER();
    QFETCH(QString, steps);
    QFETCH(QString, trace);
    TPlayerContractSubject subject{FPlayer, kData + QStringLiteral("tone-cbr.mp3"),
                                   FTemp.filePath(QStringLiteral("没有这个文件.mp3")),
                                   [this] { QTRY_COMPARE_WITH_TIMEOUT(FPlayer.Mode(), TMPModes::Stopped, 5000); }};
    QCOMPARE(PlayerContractTrace(subject, steps), trace);
}

void TestAudio::playsWholeMusic_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("hertz");
    // The tones the fixture script encodes.
    QTest::newRow("stereo CBR with info frame") << kData + QStringLiteral("tone-cbr.mp3") << 440.0;
    QTest::newRow("VBR without info frame") << kData + QStringLiteral("tone-vbr-notag.mp3") << 660.0;
    QTest::newRow("cut short after a 2 s info frame") << kData + QStringLiteral("truncated-half.mp3") << 440.0;
    QTest::newRow("mono 22.05 kHz, Chinese path") << FTemp.filePath(QStringLiteral("音乐 目录/单声道.mp3")) << 330.0;
}

void TestAudio::playsWholeMusic() {
    REQUIRE_SERVER();
    QFETCH(QString, file);
    QFETCH(double, hertz);
    const qint64 mark = StartPlaying(file);
    QCOMPARE(FPlayer.Mode(), TMPModes::Playing);
    QVERIFY(MeasuredLength(FPlayer) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(FPlayer.Mode(), TMPModes::Stopped, 5000);
    const qint64 stoppedAt = FRecorder->Frames();
    // Cut short before it was opened, the music is measured as it is: it played out, nothing failed.
    QVERIFY2(FPlayer.Failure().isEmpty(), qPrintable(FPlayer.Failure()));
    QTest::qWait(300);
    const QVector<qint16> samples = FRecorder->Samples(mark);
    const TSoundProfile sound(samples);

    // One piece of sound, as long as the reported length: tag-less files also carry the encoder's
    // delay and padding (silent, up to about 50 ms) in their length.
    QCOMPARE(sound.Runs().size(), 1);
    const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
    QVERIFY2(heardMs <= FPlayer.Length() + 15 && heardMs >= FPlayer.Length() - 60,
             qPrintable(QStringLiteral("heard %1 ms, length %2 ms").arg(heardMs).arg(FPlayer.Length())));
    // Stopped only once the sound has ended.
    QVERIFY(sound.EndOfSound() <= stoppedAt - mark + TSinkRecorder::FramesOf(20));

    // Both channels, at the right speed and the encoded level (half scale: RMS 16384 / sqrt 2).
    const qint64 from = sound.StartOfSound() + TSinkRecorder::FramesOf(100);
    const qint64 to = sound.EndOfSound() - TSinkRecorder::FramesOf(100);
    for (int channel : {0, 1}) {
        QVERIFY2(std::abs(sound.Frequency(channel, from, to) - hertz) < hertz * 0.01,
                 qPrintable(QString::number(sound.Frequency(channel, from, to))));
        QVERIFY2(std::abs(20 * std::log10(sound.Rms(channel, from, to) / (16384 / std::sqrt(2.0)))) < 0.5,
                 qPrintable(QString::number(sound.Rms(channel, from, to))));
    }

    // Played out, the music stays open at its end: pausing and playing change nothing.
    FPlayer.Pause();
    QCOMPARE(FPlayer.Mode(), TMPModes::Stopped);
    FPlayer.Play();
    QCOMPARE(FPlayer.Mode(), TMPModes::Stopped);
}

void TestAudio::followsFormatChange() {
    REQUIRE_SERVER();
    // The fixture script joins the 660 Hz stereo 44.1 kHz tone and the 330 Hz mono 22.05 kHz tone.
    qint32 partsMs = 0;
    for (const char* part : {"tone-vbr-notag.mp3", "tone-mono.mp3"}) {
        FPlayer.SetFileName(kData + QString::fromLatin1(part));
        FPlayer.Open();
        partsMs += MeasuredLength(FPlayer);
    }
    const qint64 mark = StartPlaying(kData + QStringLiteral("rate-change.mp3"));
    QTRY_COMPARE_WITH_TIMEOUT(FPlayer.Mode(), TMPModes::Stopped, 5000);
    QTest::qWait(300);
    const TSoundProfile sound(FRecorder->Samples(mark));
    const qint64 start = sound.StartOfSound();
    const qint64 end = sound.EndOfSound();
    // Each part keeps its own speed; the parts' silent encoder delay and padding are not heard.
    const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
    QVERIFY2(heardMs <= partsMs + 15 && heardMs >= partsMs - 120,
             qPrintable(QStringLiteral("heard %1 ms, parts %2 ms").arg(heardMs).arg(partsMs)));
    for (int channel : {0, 1}) {
        const double first =
            sound.Frequency(channel, start + TSinkRecorder::FramesOf(100), start + TSinkRecorder::FramesOf(1300));
        const double second =
            sound.Frequency(channel, end - TSinkRecorder::FramesOf(800), end - TSinkRecorder::FramesOf(100));
        QVERIFY2(std::abs(first - 660) < 660 * 0.01, qPrintable(QString::number(first)));
        QVERIFY2(std::abs(second - 330) < 330 * 0.01, qPrintable(QString::number(second)));
    }
}

void TestAudio::closeStopsSoundAtOnce() {
    REQUIRE_SERVER();
    const qint64 mark = StartPlaying(kData + QStringLiteral("tone-cbr.mp3"));
    QTest::qWait(300);
    const qint64 closedAt = FRecorder->Frames() - mark;
    FPlayer.Close();

    QCOMPARE(FPlayer.Mode(), TMPModes::NotReady);
    QCOMPARE(FPlayer.Length(), 0);
    QTest::qWait(500);
    const TSoundProfile sound(FRecorder->Samples(mark));
    QCOMPARE(sound.Runs().size(), 1);
    QVERIFY2(sound.EndOfSound() <= closedAt + TSinkRecorder::FramesOf(kStopMs),
             qPrintable(QStringLiteral("%1 ms after Close").arg(TSinkRecorder::MsOf(sound.EndOfSound() - closedAt))));
}

void TestAudio::timedStartAndEnd_data() {
    QTest::addColumn<int>("startInMs");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<int>("endInMs");
    // Timed from the opened music, ending while what is written is still ahead of the end.
    QTest::newRow("lead-in, end ahead") << 400 << 0 << 1400;
    QTest::newRow("lead-in longer than the buffer") << 1200 << 0 << 1500;
    // Played at once, then told to end sooner than the buffered sound reaches.
    QTest::newRow("end inside the buffer") << 0 << 300 << 40;
}

void TestAudio::timedStartAndEnd() {
    REQUIRE_SERVER();
    QFETCH(int, startInMs);
    QFETCH(int, waitMs);
    QFETCH(int, endInMs);
    FPlayer.SetFileName(kData + QStringLiteral("tone-cbr.mp3"));
    FPlayer.Open();
    // Marks lag the calls by the recording latency, and the monitor hears what the sink renders a sink latency
    // (a few milliseconds) before it leaves the output: sound may come a little before or after each mark.
    const qint64 mark = FRecorder->Frames();
    QElapsedTimer clock;
    clock.start();
    FPlayer.PlayIn(startInMs);
    QCOMPARE(FPlayer.Mode(), TMPModes::Playing);
    QTest::qWait(waitMs);
    const qint64 endMark = FRecorder->Frames() + TSinkRecorder::FramesOf(int(clock.elapsed()) - waitMs);
    FPlayer.StopIn(endInMs);
    QTRY_COMPARE_WITH_TIMEOUT(FPlayer.Mode(), TMPModes::Stopped, 5000);
    QTest::qWait(300);

    const TSoundProfile sound(FRecorder->Samples(mark));
    QCOMPARE(sound.Runs().size(), 1);
    const auto late = [](qint64 frames, qint64 expected) { return TSinkRecorder::MsOf(frames - expected); };
    const int startLate = late(sound.StartOfSound(), TSinkRecorder::FramesOf(startInMs));
    const int endLate = late(sound.EndOfSound(), endMark - mark + TSinkRecorder::FramesOf(endInMs));
    const QString heard =
        QStringLiteral("start %1 ms, end %2 ms after the times asked for").arg(startLate).arg(endLate);
    QVERIFY2(startLate >= -25 && startLate <= 60, qPrintable(heard));
    QVERIFY2(endLate >= -25 && endLate <= 60, qPrintable(heard));
    // Both are placed by the same clock, so the piece between them is exact whatever the recording latency.
    if (waitMs == 0) {
        const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
        QVERIFY2(std::abs(heardMs - (endInMs - startInMs)) <= 10, qPrintable(QString::number(heardMs)));
    }
}

void TestAudio::pauseHoldsAndGoesOn_data() {
    QTest::addColumn<QString>("goOn");
    for (const char* control : {"Pause", "Resume", "Play"}) {
        QTest::newRow(control) << QString::fromLatin1(control);
    }
}

void TestAudio::pauseHoldsAndGoesOn() {
    REQUIRE_SERVER();
    QFETCH(QString, goOn);
    const qint64 mark = StartPlaying(kData + QStringLiteral("tone-cbr.mp3"));
    QTest::qWait(500);
    const qint64 pausedAt = FRecorder->Frames() - mark;
    FPlayer.Pause();
    QCOMPARE(FPlayer.Mode(), TMPModes::Paused);
    QTest::qWait(500);
    const qint64 resumedAt = FRecorder->Frames() - mark;
    Press(FPlayer, goOn);
    QCOMPARE(FPlayer.Mode(), TMPModes::Playing);
    QTRY_COMPARE_WITH_TIMEOUT(FPlayer.Mode(), TMPModes::Stopped, 5000);
    QTest::qWait(300);
    const QVector<std::pair<qint64, qint64>> holes = FRecorder->Holes();

    // Silent while paused, and the two pieces add up to the whole music: nothing lost, nothing repeated.
    const TSoundProfile sound(FRecorder->Samples(mark));
    // A gap that lies wholly in a hole of the recording is the recording's, not the player's: the sink rewinds
    // at a pause and at going on, and its monitor may then skip what it had already sent.
    QString heard;
    QVector<TSoundProfile::TRun> pieces;
    for (const TSoundProfile::TRun& run : sound.Runs()) {
        heard += QStringLiteral(" %1-%2 ms").arg(TSinkRecorder::MsOf(run.First)).arg(TSinkRecorder::MsOf(run.Last));
        const bool bridged = !pieces.isEmpty() && std::any_of(holes.begin(), holes.end(), [&](const auto& hole) {
            return hole.first - mark <= pieces.last().Last + TSoundProfile::kWindowFrames &&
                   hole.second - mark >= run.First - TSoundProfile::kWindowFrames;
        });
        if (bridged)
            pieces.last().Last = run.Last;
        else
            pieces.append(run);
    }
    for (const auto& hole : holes)
        heard += QStringLiteral(" (hole %1-%2 ms)")
                     .arg(TSinkRecorder::MsOf(hole.first - mark))
                     .arg(TSinkRecorder::MsOf(hole.second - mark));
    QVERIFY2(pieces.size() == 2, qPrintable(QStringLiteral("paused at %1 ms, went on at %2 ms, heard:%3")
                                                .arg(TSinkRecorder::MsOf(pausedAt))
                                                .arg(TSinkRecorder::MsOf(resumedAt))
                                                .arg(heard)));
    QVERIFY(pieces[0].Last <= pausedAt + TSinkRecorder::FramesOf(kStopMs));
    QVERIFY(pieces[1].First >= resumedAt - TSoundProfile::kWindowFrames);
    const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
    QVERIFY2(std::abs(heardMs - FPlayer.Length()) <= 15,
             qPrintable(QStringLiteral("heard %1 ms, length %2 ms").arg(heardMs).arg(FPlayer.Length())));
}

void TestAudio::openFailsWithClearText_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unprivileged"); // tried as a normal user: root may read anything
    const QString missing = QStringLiteral("找不到音乐文件：");
    const QString invalid = QStringLiteral("无法播放音乐文件（不是有效的MP3文件）：");
    const QString notRegular = QStringLiteral("不是普通文件：");
    const QString noPermission = QStringLiteral("没有权限读取音乐文件：");
    QTest::newRow("missing") << FTemp.filePath(QStringLiteral("音乐 目录/没有这个文件.mp3")) << missing << false;
    QTest::newRow("in a missing folder") << FTemp.filePath(QStringLiteral("没有这个目录/铃.mp3")) << missing << false;
    QTest::newRow("empty name") << QString() << missing << false;
    QTest::newRow("empty file") << kData + QStringLiteral("empty.mp3") << invalid << false;
    QTest::newRow("text file") << kData + QStringLiteral("text.mp3") << invalid << false;
    QTest::newRow("cut inside the first frame") << kData + QStringLiteral("truncated-head.mp3") << invalid << false;
    QTest::newRow("folder") << FTemp.filePath(QStringLiteral("音乐 目录")) << notRegular << false;
    // Nobody writes to it: opened for reading the usual way, it would block for good.
    QTest::newRow("FIFO") << FTemp.filePath(QStringLiteral("管道.mp3")) << notRegular << false;
    QTest::newRow("device") << QStringLiteral("/dev/null") << notRegular << false;
    QTest::newRow("in a folder the user may not enter")
        << FShared.filePath(QStringLiteral("锁住/铃.mp3")) << noPermission << true;
    QTest::newRow("file the user may not read") << FShared.filePath(QStringLiteral("秘密.mp3")) << noPermission << true;
}

void TestAudio::openFailsWithClearText() {
    REQUIRE_SERVER();
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(bool, unprivileged);
    const qint64 mark = StartPlaying(kData + QStringLiteral("tone-cbr.mp3"));
    std::optional<TUnprivileged> user;
    if (unprivileged) {
        user.emplace(FUserHome.path());
        QVERIFY(user->Ok());
    }
    FPlayer.SetFileName(file);
    const qint64 openedAt = FRecorder->Frames() - mark;
    // Open does not look at the file; the music that was open is closed all the same.
    FPlayer.Open();
    QCOMPARE(FPlayer.Mode(), TMPModes::Open);
    QTRY_COMPARE_WITH_TIMEOUT(FPlayer.Failure(), text + file, 5000);
    user.reset();
    QCOMPARE(FPlayer.Length(), kLengthPending);
    FPlayer.Play();
    QCOMPARE(FPlayer.Mode(), TMPModes::Stopped);
    QTest::qWait(300);
    QVERIFY(TSoundProfile(FRecorder->Samples(mark)).EndOfSound() <= openedAt + TSinkRecorder::FramesOf(kStopMs));
    FPlayer.Close();
    QVERIFY(FPlayer.Failure().isEmpty());
}

void TestAudio::controlsNeedOpenMusic_data() {
    QTest::addColumn<QString>("control");
    for (const char* control : {"Play", "Pause", "Resume"}) {
        QTest::newRow(control) << QString::fromLatin1(control);
    }
}

void TestAudio::controlsNeedOpenMusic() {
    QFETCH(QString, control);
    TPulseMediaPlayer player;
    player.Close();
    QCOMPARE(player.Mode(), TMPModes::NotReady);
    try {
        Press(player, control);
        QFAIL("no error");
    } catch (const EMediaError& e) {
        QCOMPARE(e.Text(), QStringLiteral("没有打开的音乐设备"));
    }
}

void TestAudio::deviceVolumePerChannel_data() {
    QTest::addColumn<quint32>("left");
    QTest::addColumn<quint32>("right");
    QTest::newRow("right quieter") << 0xFF00u << 0x4000u;
    QTest::newRow("left quieter") << 0x8000u << 0xC000u;
}

void TestAudio::deviceVolumePerChannel() {
    REQUIRE_SERVER();
    QFETCH(quint32, left);
    QFETCH(quint32, right);
    TSinkVolumeGuard restore;
    TPulseDeviceVolume volume;
    volume.SetVolume(Volume(left, right));
    QCOMPARE(volume.GetVolume(), Volume(left, right));
    const qint64 mark = StartPlaying(kData + QStringLiteral("tone-cbr.mp3"));
    QTest::qWait(500);
    FPlayer.Close();
    volume.SetVolume(kFullVolume);
    QTest::qWait(200);

    // The server's volume scale is cubic.
    const TSoundProfile sound(FRecorder->Samples(mark));
    const qint64 from = sound.StartOfSound() + TSinkRecorder::FramesOf(50);
    const qint64 to = sound.EndOfSound() - TSinkRecorder::FramesOf(50);
    const double measured = sound.Rms(1, from, to) / sound.Rms(0, from, to);
    const double expected = std::pow(double(right) / double(left), 3);
    QVERIFY2(std::abs(measured / expected - 1) < 0.02,
             qPrintable(QStringLiteral("right/left %1, expected %2").arg(measured).arg(expected)));
}

void TestAudio::noServerFailsQuietly() {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(FTemp.filePath(QStringLiteral("no-server/native"))));
    auto restore = qScopeGuard([&] {
        if (saved.isNull()) {
            qunsetenv("PULSE_SERVER");
        } else {
            qputenv("PULSE_SERVER", saved);
        }
    });
    TPulseMediaPlayer player;
    const QString file = kData + QStringLiteral("tone-cbr.mp3");
    player.SetFileName(file);
    try {
        player.Open();
        QFAIL("Open did not fail");
    } catch (const EMediaError& e) {
        QCOMPARE(e.Text(), QStringLiteral("无法连接声音服务器，不能播放：") + file);
    }
    QCOMPARE(player.Mode(), TMPModes::NotReady);
    TPulseDeviceVolume volume;
    QCOMPARE(volume.GetVolume(), 0u);
    volume.SetVolume(Volume(0x8000, 0x8000));
    QCOMPARE(volume.GetVolume(), 0u);
}

void TestAudio::longFileLengthPendingThenExact() {
    REQUIRE_SERVER();
    FPlayer.SetFileName(kData + QStringLiteral("tone-vbr-notag.mp3"));
    FPlayer.Open();
    const qint32 oneMs = MeasuredLength(FPlayer);
    QVERIFY(oneMs > 0);
    // The one length in ms, floored, tells the number of 44.1 kHz frames in the tone.
    const qint64 frames = (qint64(oneMs) * 44100 + kSamplesPerFrame * 1000 - 1) / (kSamplesPerFrame * 1000);
    QCOMPARE(frames * kSamplesPerFrame * 1000 / 44100, qint64(oneMs));

    // The long file plays at once, while its length is still being measured.
    FPlayer.SetFileName(FTemp.filePath(QStringLiteral("long.mp3")));
    FPlayer.Open();
    QCOMPARE(FPlayer.Length(), kLengthPending);
    const qint64 mark = FRecorder->Frames();
    FPlayer.Play();
    QCOMPARE(FPlayer.Mode(), TMPModes::Playing);
    QVERIFY(FPlayer.Failure().isEmpty());
    QCOMPARE(MeasuredLength(FPlayer), qint32(kLongCopies * frames * kSamplesPerFrame * 1000 / 44100));
    QTest::qWait(500);
    FPlayer.Close();
    const TSoundProfile sound(FRecorder->Samples(mark));
    QVERIFY(sound.StartOfSound() >= 0);
    const qint64 from = sound.StartOfSound() + TSinkRecorder::FramesOf(50);
    const qint64 to = sound.EndOfSound() - TSinkRecorder::FramesOf(50);
    QVERIFY2(std::abs(sound.Frequency(0, from, to) - 660) < 660 * 0.01,
             qPrintable(QString::number(sound.Frequency(0, from, to))));
}

void TestAudio::scanEndsSafely_data() {
    QTest::addColumn<QString>("then");
    for (const char* then : {"Close", "Open", "destroy"}) {
        QTest::newRow(then) << QString::fromLatin1(then);
    }
}

void TestAudio::scanEndsSafely() {
    REQUIRE_SERVER();
    QFETCH(QString, then);
    auto player = std::make_unique<TPulseMediaPlayer>();
    player->SetFileName(FTemp.filePath(QStringLiteral("long.mp3")));
    player->Open();
    QCOMPARE(player->Length(), kLengthPending);
    if (then == QLatin1String("destroy")) {
        player.reset();
        // A new player is not disturbed by what the old one left.
        player = std::make_unique<TPulseMediaPlayer>();
        QCOMPARE(player->Length(), 0);
        return;
    }
    if (then == QLatin1String("Close")) {
        player->Close();
        QCOMPARE(player->Mode(), TMPModes::NotReady);
        QCOMPARE(player->Length(), 0);
        QTest::qWait(500);
        QCOMPARE(player->Length(), 0);
    }
    // The next music gets its own length, not the one the stopped scan would have found.
    player->SetFileName(kData + QStringLiteral("tone-cbr.mp3"));
    player->Open();
    const qint32 length = MeasuredLength(*player);
    QVERIFY2(length > 1950 && length < 2100, qPrintable(QString::number(length)));
    QTest::qWait(500);
    QCOMPARE(player->Length(), length);
    QCOMPARE(player->Mode(), TMPModes::Open);
}

void TestAudio::restartedServerFailsRunThenNextPlays() {
    REQUIRE_SERVER();
    const QString first = kData + QStringLiteral("tone-cbr.mp3");
    StartPlaying(first);
    QTest::qWait(300);
    QVERIFY(FPlayer.Failure().isEmpty());
    QVERIFY(SoundServer("stop"));
    FRecorder.reset();

    // The run that was playing reports why it ended.
    QTRY_VERIFY_WITH_TIMEOUT(!FPlayer.Failure().isEmpty(), 2000);
    QCOMPARE(FPlayer.Failure(), QStringLiteral("声音服务器断开，播放中止：") + first);
    QCOMPARE(FPlayer.Mode(), TMPModes::Stopped);
    // While the server is away, opening says so.
    const QString second = kData + QStringLiteral("tone-vbr-notag.mp3");
    FPlayer.SetFileName(second);
    try {
        FPlayer.Open();
        QFAIL("Open did not fail");
    } catch (const EMediaError& e) {
        QCOMPARE(e.Text(), QStringLiteral("无法连接声音服务器，不能播放：") + second);
    }
    QVERIFY(FPlayer.Failure().isEmpty());

    // Back again: the next music is heard, whole.
    QVERIFY(SoundServer("start"));
    QVERIFY(StartRecorder());
    const qint64 mark = StartPlaying(second);
    QVERIFY(FPlayer.Failure().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(FPlayer.Mode(), TMPModes::Stopped, 5000);
    QTest::qWait(300);
    const TSoundProfile sound(FRecorder->Samples(mark));
    const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
    QVERIFY2(heardMs <= FPlayer.Length() + 15 && heardMs >= FPlayer.Length() - 60,
             qPrintable(QStringLiteral("heard %1 ms, length %2 ms").arg(heardMs).arg(FPlayer.Length())));
    QVERIFY(FPlayer.Failure().isEmpty());
    FPlayer.Close();
    QVERIFY(FPlayer.Failure().isEmpty());
}

QString TestAudio::WhereHeard(TMediaPlayer& player, const TRecordedSinks& sinks) {
    std::vector<qint64> marks;
    for (const auto& sink : sinks)
        marks.push_back(sink.second->Frames());
    player.SetFileName(kData + QStringLiteral("tone-cbr.mp3"));
    player.Open();
    player.Play();
    const auto anyHeard = [&] {
        for (size_t i = 0; i < sinks.size(); ++i)
            if (TSoundProfile(sinks[i].second->Samples(marks[i])).StartOfSound() >= 0)
                return true;
        return false;
    };
    if (!QTest::qWaitFor(anyHeard, 3000)) {
        player.Close();
        return {};
    }
    QTest::qWait(500);
    player.Close();
    QTest::qWait(kStopMs);
    QStringList heard;
    for (size_t i = 0; i < sinks.size(); ++i) {
        const TSoundProfile sound(sinks[i].second->Samples(marks[i]));
        if (sound.StartOfSound() < 0)
            continue;
        // The tone itself, not a click: the pitch over its middle.
        const qint64 from = sound.StartOfSound() + TSinkRecorder::FramesOf(50);
        const qint64 to = sound.EndOfSound() - TSinkRecorder::FramesOf(50);
        const bool tone = std::abs(sound.Frequency(0, from, to) - 440) < 440 * 0.01;
        heard << (tone ? sinks[i].first : sinks[i].first + QStringLiteral(" (not the tone)"));
    }
    return heard.join(u'|');
}

std::unique_ptr<TSinkRecorder> TestAudio::RecordSink(const TExtraSink& sink) {
    auto recorder = std::make_unique<TSinkRecorder>();
    if (!recorder->Start(sink.Monitor().constData()) ||
        !QTest::qWaitFor([&recorder] { return recorder->Frames() > 0; }, 5000))
        return nullptr;
    QTest::qWait(500);
    return recorder;
}

void TestAudio::playsOnTheChosenOutput_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("heard");
    QTest::newRow("default output") << QString() << QStringLiteral("testsink");
    QTest::newRow("second output") << QStringLiteral("velto_room") << QStringLiteral("velto_room");
    QTest::newRow("second output, blanks around") << QStringLiteral(" velto_room ") << QStringLiteral("velto_room");
    QTest::newRow("default output by name") << QStringLiteral("testsink") << QStringLiteral("testsink");
}

void TestAudio::playsOnTheChosenOutput() {
    REQUIRE_SERVER();
    QFETCH(QString, device);
    QFETCH(QString, heard);
    TExtraSink room(QStringLiteral("velto_room"), QStringLiteral("二楼 广播"));
    QVERIFY(room.Loaded());
    const std::unique_ptr<TSinkRecorder> roomRecorder = RecordSink(room);
    QVERIFY(roomRecorder);
    TPulseMediaPlayer player;
    player.SetDevice(device);
    QCOMPARE(WhereHeard(player, {{QStringLiteral("testsink"), FRecorder.get()}, {room.Name(), roomRecorder.get()}}),
             heard);
}

void TestAudio::missingOutputFallsBackWithOneWarning() {
    REQUIRE_SERVER();
    const QString name = QStringLiteral("velto_unplugged");
    const QByteArray warning = "输出设备 velto_unplugged 不存在，改用系统默认输出设备";
    {
        // It was there once; now it is gone, as an unplugged USB speaker is.
        TExtraSink gone(name, QStringLiteral("USB 音箱"));
        QVERIFY(gone.Loaded());
        QVERIFY(gone.Unload());
    }
    QTest::ignoreMessage(QtWarningMsg, warning.constData());
    QTest::failOnWarning(QRegularExpression(name));
    TPulseMediaPlayer player;
    player.SetDevice(name);
    // Two bells, both on the default output, one warning between them.
    for (int bell = 0; bell < 2; ++bell)
        QCOMPARE(WhereHeard(player, {{QStringLiteral("testsink"), FRecorder.get()}}), QStringLiteral("testsink"));
    // The sliders fall back to the default output too, without writing the warning again.
    TPulseDeviceVolume volume;
    volume.SetDevice(name);
    QCOMPARE(volume.GetVolume(), TPulseDeviceVolume().GetVolume());

    // Plugged in again it is used; gone once more, it is written about once more.
    TExtraSink back(name, QStringLiteral("USB 音箱"));
    QVERIFY(back.Loaded());
    player.SetFileName(kData + QStringLiteral("tone-cbr.mp3"));
    player.Open();
    player.Close();
    QVERIFY(back.Unload());
    QTest::ignoreMessage(QtWarningMsg, warning.constData());
    player.Open();
    player.Close();
    player.Open();
    player.Close();
}

void TestAudio::volumeActsOnTheChosenOutput() {
    REQUIRE_SERVER();
    TSinkVolumeGuard restore;
    TExtraSink room(QStringLiteral("velto_room"), QStringLiteral("二楼 广播"));
    QVERIFY(room.Loaded());
    const QStringList defaultLevels = TSinkVolumeGuard::Levels();
    QVERIFY(!defaultLevels.isEmpty());
    TPulseDeviceVolume volume;
    volume.SetDevice(room.Name());
    volume.SetVolume(Volume(0x8000, 0xC000));
    QCOMPARE(volume.GetVolume(), Volume(0x8000, 0xC000));
    // 0x8000 and 0xC000 of 0xFFFF, on the server's scale of 0x10000.
    QCOMPARE(TSinkVolumeGuard::Levels(room.Name()), (QStringList{QStringLiteral("32769"), QStringLiteral("49153")}));
    QCOMPARE(TSinkVolumeGuard::Levels(), defaultLevels);
}

namespace {

// The state column of `pactl list sinks short` for the sink ("RUNNING", "IDLE", "SUSPENDED"); empty when unknown.
QString SinkState(const QString& sink) {
    QByteArray out;
    if (!Pactl({QStringLiteral("list"), QStringLiteral("sinks"), QStringLiteral("short")}, &out))
        return {};
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> cells = line.split('\t');
        if (cells.size() >= 5 && QString::fromUtf8(cells[1]) == sink)
            return QString::fromUtf8(cells[4]).trimmed();
    }
    return {};
}

} // namespace

// An output that sleeps when idle (suspend-on-idle, as on PulseAudio and PipeWire, or an HDMI or USB output) is
// woken by the timed start's silence ahead of the bell, and kept running: at the begin second it is RUNNING and
// the bell's first 100 ms are heard whole.
void TestAudio::outputKeptAwakeThroughTheLead() {
    REQUIRE_SERVER();
    TExtraSink sink(QStringLiteral("velto_sleepy"), QStringLiteral("Sleepy output"));
    QVERIFY(sink.Loaded());
    QByteArray module;
    QVERIFY(
        Pactl({QStringLiteral("load-module"), QStringLiteral("module-suspend-on-idle"), QStringLiteral("timeout=1")},
              &module));
    const auto unload = qScopeGuard([&module] {
        Pactl({QStringLiteral("unload-module"), QString::fromUtf8(module).trimmed()});
    });
    // A recorder that lets the sink sleep: it hears only what the player's stream keeps awake.
    TSinkRecorder recorder;
    QVERIFY(recorder.Start(sink.Monitor().constData(), {}, false));
    QTRY_COMPARE_WITH_TIMEOUT(SinkState(sink.Name()), QStringLiteral("SUSPENDED"), 10000);

    constexpr int kLeadMs = 5000;
    FPlayer.SetDevice(sink.Name());
    FPlayer.SetFileName(kData + QStringLiteral("tone-cbr.mp3"));
    FPlayer.Open();
    const qint64 beginWallMs = QDateTime::currentMSecsSinceEpoch() + kLeadMs;
    FPlayer.PlayIn(kLeadMs);
    // Awake well before the bell, and running through the rest of the lead to its second.
    QTRY_COMPARE_WITH_TIMEOUT(SinkState(sink.Name()), QStringLiteral("RUNNING"), 3000);
    QStringList states;
    while (QDateTime::currentMSecsSinceEpoch() < beginWallMs + 100) {
        states << SinkState(sink.Name());
        QTest::qWait(200);
    }
    states.removeDuplicates();
    QCOMPARE(states, QStringList{QStringLiteral("RUNNING")});
    QTRY_COMPARE_WITH_TIMEOUT(FPlayer.Mode(), TMPModes::Stopped, 10000);
    QTest::qWait(500);

    const TSoundProfile sound(recorder.Samples(0));
    QVERIFY(!sound.Runs().isEmpty());
    const qint64 first = sound.StartOfSound();
    // On its second: the recording's clock places the first sound within a few tens of milliseconds of it.
    const double lateMs = recorder.WallMsOfFrame(first) - double(beginWallMs);
    QVERIFY2(lateMs > -40 && lateMs < 60, qPrintable(QStringLiteral("first sound %1 ms after the begin").arg(lateMs)));
    // Whole: the first 100 ms sound without a gap, as loud as the tone that follows them.
    const qint64 tenth = TSinkRecorder::FramesOf(100);
    QVERIFY(sound.Runs().first().Last - first >= tenth);
    const double head = sound.Rms(0, first, first + tenth);
    const double body = sound.Rms(0, first + tenth, first + 10 * tenth);
    QVERIFY2(head > 0.9 * body, qPrintable(QStringLiteral("first 100 ms at %1, then %2").arg(head).arg(body)));
    // Nothing of it was rewound away under the recording.
    for (const auto& [from, to] : recorder.Holes())
        QVERIFY2(to <= first || from >= first + 10 * tenth, "a hole in the bell's first second");
}

QTEST_GUILESS_MAIN(TestAudio)
#include "TestAudio.moc"
