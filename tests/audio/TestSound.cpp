// A plan's volume and fades, heard at the test sink: the real player against the private sound server that the
// test command starts.
#include "TPulseDeviceVolume.h"
#include "TPulseMediaPlayer.h"
#include "TSinkRecorder.h"
#include "TSinkVolumeGuard.h"
#include "uAppFile.h"
#include "uRequired.h"
#include "uSpeech.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

const QString kData = QStringLiteral(VELTO_TEST_DATA_DIR "/");
// The fixtures are sines at half scale: RMS 16384 / sqrt 2 (the encoded tones come out some tenths of a dB lower).
const double kToneRms = 16384 / std::sqrt(2.0);
// 11 periods of the 440 Hz tone, so a window's RMS hardly depends on where it starts.
constexpr int kWindowMs = 25;

double Db(double rms) {
    return 20 * std::log10(rms / kToneRms);
}

// The first and last frame with any sound (a sample above one step): a fade reaches silence there.
std::pair<qint64, qint64> AudibleSpan(const QVector<qint16>& samples) {
    qint64 first = -1;
    qint64 last = -1;
    for (qsizetype i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 1) {
            if (first < 0)
                first = i / 2;
            last = i / 2 + 1;
        }
    return {first, last};
}

} // namespace

class TestSound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { FPlayer.Close(); }

    void volumeScalesTheSamples_data();
    void volumeScalesTheSamples();
    void fadesRiseAndFallSmoothly_data();
    void fadesRiseAndFallSmoothly();
    void noShapeLeavesTheMusicAsItIs();
    void aFolderPlaysItsFilesInNameOrder();
    void aFolderWithoutPlayableMusicFails();
    void aSpokenTextPlaysLikeMusic();

private:
    // Plays `file` shaped so, from `startInMs` on and, when endInMs > 0, ending endInMs after the call; what the
    // sink recorded from the call on, once the music has stopped.
    QVector<qint16> Record(const QString& file, const TSoundShape& shape, int startInMs, int endInMs);

    std::unique_ptr<TSinkRecorder> FRecorder;
    // The recorder's frame at the start of the last Record.
    qint64 FMark = 0;
    std::optional<TSinkVolumeGuard> FVolume;
    TPulseMediaPlayer FPlayer;
};

#define REQUIRE_SERVER()                                                                                               \
    if (!FRecorder)                                                                                                    \
    VELTO_SKIP_UNLESS_REQUIRED("PULSE_SERVER is not set: start one with scripts/sound-server.sh and eval its output")

void TestSound::initTestCase() {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return;
    FVolume.emplace();
    auto recorder = std::make_unique<TSinkRecorder>();
    QVERIFY2(recorder->Start("testsink.monitor"), "cannot record testsink.monitor of the server in PULSE_SERVER");
    FRecorder = std::move(recorder);
    // The plan's volume is the stream's: the device stays at full level throughout.
    TPulseDeviceVolume().SetVolume(0xFFFFFFFF);
    // An idle null sink sleeps in long blocks; a low-latency recorder connected for a while wakes it up for good.
    QTest::qWait(2000);
}

QVector<qint16> TestSound::Record(const QString& file, const TSoundShape& shape, int startInMs, int endInMs) {
    FPlayer.SetShape(shape);
    FPlayer.SetFileName(file);
    FPlayer.Open();
    const qint64 mark = FRecorder->Frames();
    FMark = mark;
    FPlayer.PlayIn(startInMs);
    if (endInMs > 0)
        FPlayer.StopIn(endInMs);
    QElapsedTimer waited;
    waited.start();
    while (FPlayer.Mode() != TMPModes::Stopped && waited.elapsed() < 10000)
        QTest::qWait(10);
    QTest::qWait(300);
    return FRecorder->Samples(mark);
}

void TestSound::volumeScalesTheSamples_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("db");
    QTest::newRow("50 %: 6 dB lower") << 50 << 20 * std::log10(0.5);
    QTest::newRow("10 %") << 10 << -20.0;
    QTest::newRow("0 %: silent") << 0 << -std::numeric_limits<double>::infinity();
}

void TestSound::volumeScalesTheSamples() {
    REQUIRE_SERVER();
    QFETCH(int, percent);
    QFETCH(double, db);
    // Measured against the same music at 100 %, over the same stretch of the tone: the quieter music starts at
    // the same offset from its call as the full one did, found the same way at a lower threshold.
    const TSoundProfile full(Record(kData + QStringLiteral("tone-cbr.mp3"), {}, 0, 0));
    QCOMPARE(full.Runs().size(), 1);
    const QVector<qint16> samples = Record(kData + QStringLiteral("tone-cbr.mp3"), {percent, 0, 0}, 0, 0);
    const auto [first, last] = AudibleSpan(samples);
    if (percent == 0) {
        QVERIFY2(first < 0, "a plan at 0 % was heard");
    } else {
        QVERIFY(first >= 0);
        const qint64 from = full.StartOfSound() + TSinkRecorder::FramesOf(100);
        const qint64 to = full.EndOfSound() - TSinkRecorder::FramesOf(100);
        const TSoundProfile quiet(samples);
        for (int channel : {0, 1}) {
            const double heard =
                Db(quiet.Rms(channel, first + (from - full.StartOfSound()), first + (to - full.StartOfSound()))) -
                Db(full.Rms(channel, from, to));
            qInfo("channel %d: %.3f dB under 100 %%", channel, heard);
            QVERIFY2(std::abs(heard - db) < 0.05,
                     qPrintable(QStringLiteral("channel %1: %2 dB, expected %3 dB").arg(channel).arg(heard).arg(db)));
        }
    }
    // The device was not touched: its volume is the sliders'.
    QCOMPARE(TPulseDeviceVolume().GetVolume(), 0xFFFFFFFFu);
}

void TestSound::fadesRiseAndFallSmoothly_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("fadeInMs");
    QTest::addColumn<int>("fadeOutMs");
    QTest::addColumn<int>("endInMs"); // 0: the music ends by itself
    QTest::addColumn<int>("heardMs"); // from the first sound to silence; -1: the music's measured length
    // How much of the span may lie under one step at its ends: fades that meet in the middle start and end lower.
    QTest::addColumn<int>("quietMs");
    // Timed as a run is: a start behind silence, and an end time that cuts the music.
    QTest::newRow("cut by the end time") << QStringLiteral("tone-2900ms.mp3") << 1000 << 1000 << 2300 << 2000 << 20;
    // Without an end time the fade-out ends where the music does.
    QTest::newRow("to the music's end") << QStringLiteral("tone-cbr.mp3") << 500 << 800 << 0 << -1 << 20;
    // Fades longer than the run meet in the middle and still end on time.
    QTest::newRow("fades longer than the run")
        << QStringLiteral("tone-2900ms.mp3") << 3000 << 3000 << 1300 << 1000 << 100;
}

void TestSound::fadesRiseAndFallSmoothly() {
    REQUIRE_SERVER();
    QFETCH(QString, file);
    QFETCH(int, fadeInMs);
    QFETCH(int, fadeOutMs);
    QFETCH(int, endInMs);
    QFETCH(int, heardMs);
    QFETCH(int, quietMs);
    const int startInMs = 300;
    const QVector<qint16> samples = Record(kData + file, {100, fadeInMs, fadeOutMs}, startInMs, endInMs);
    if (heardMs < 0)
        heardMs = FPlayer.Length();
    const auto [first, last] = AudibleSpan(samples);
    QVERIFY2(first >= 0, "nothing was heard");
    // Start and end are placed by one clock, so the span between them is exact whatever the recording latency:
    // silence comes within 10 ms of the end (the fades' first and last few milliseconds are below one step).
    const int spanMs = TSinkRecorder::MsOf(last - first);
    qInfo("heard %d ms from the first sound to silence, %d ms expected", spanMs, heardMs);
    QVERIFY2(spanMs <= heardMs + 10 && spanMs >= heardMs - quietMs,
             qPrintable(QStringLiteral("heard %1 ms, expected %2 ms").arg(spanMs).arg(heardMs)));

    // The level per window: rising to its top, then falling, never back; the middle of a fade that has its full
    // length is at half the amplitude (6 dB down).
    const TSoundProfile sound(samples);
    QVector<double> levels;
    const qint64 window = TSinkRecorder::FramesOf(kWindowMs);
    for (qint64 from = first; from + window <= last; from += window)
        levels << sound.Rms(0, from, from + window);
    const qsizetype peak = std::max_element(levels.begin(), levels.end()) - levels.begin();
    QString curve;
    for (double level : levels)
        curve += QStringLiteral(" %1").arg(Db(level), 0, 'f', 1);
    // A hole of the recording (the sink rewound what its monitor had already sent, on a loaded machine) holds
    // silence where the sink played sound: windows that touch one are the recording's, not the fade's.
    const QVector<std::pair<qint64, qint64>> holes = FRecorder->Holes();
    const auto inHole = [&](qsizetype i) {
        const qint64 from = first + i * window;
        return std::any_of(holes.begin(), holes.end(), [&](const auto& hole) {
            return hole.first - FMark < from + window && hole.second - FMark > from;
        });
    };
    for (const auto& hole : holes)
        if (hole.second > FMark)
            curve += QStringLiteral(" (hole at %1 ms)").arg(TSinkRecorder::MsOf(hole.first - FMark - first));
    for (qsizetype i = 1; i < levels.size(); ++i) {
        if (inHole(i) || inHole(i - 1))
            continue;
        // A window's RMS wobbles by well under 1 % where the level holds still.
        const bool rising = i <= peak;
        const bool monotonic = rising ? levels[i] >= levels[i - 1] * 0.99 : levels[i] <= levels[i - 1] * 1.01;
        QVERIFY2(monotonic, qPrintable(QStringLiteral("window %1 of:%2").arg(i).arg(curve)));
    }
    const double top = Db(levels[peak]);
    QVERIFY2(top < 0.1, qPrintable(curve));
    if (fadeInMs < heardMs / 2) {
        const double middle = Db(sound.Rms(0, first + TSinkRecorder::FramesOf(fadeInMs / 2 - kWindowMs / 2),
                                           first + TSinkRecorder::FramesOf(fadeInMs / 2 + kWindowMs / 2)));
        QVERIFY2(std::abs(middle - top + 6.02) < 0.5, qPrintable(QStringLiteral("%1 dB mid fade-in").arg(middle)));
    }
    if (fadeOutMs < heardMs / 2) {
        const qint64 end = first + TSinkRecorder::FramesOf(heardMs);
        const double middle = Db(sound.Rms(0, end - TSinkRecorder::FramesOf(fadeOutMs / 2 + kWindowMs / 2),
                                           end - TSinkRecorder::FramesOf(fadeOutMs / 2 - kWindowMs / 2)));
        QVERIFY2(std::abs(middle - top + 6.02) < 0.5, qPrintable(QStringLiteral("%1 dB mid fade-out").arg(middle)));
    }
}

void TestSound::noShapeLeavesTheMusicAsItIs() {
    REQUIRE_SERVER();
    // The default shape writes the decoded samples untouched: the tone's own level to the hundredth of a dB.
    const TSoundProfile sound(Record(kData + QStringLiteral("tone-cbr.mp3"), TSoundShape{}, 0, 0));
    QCOMPARE(sound.Runs().size(), 1);
    const qint64 from = sound.StartOfSound() + TSinkRecorder::FramesOf(100);
    const qint64 to = sound.EndOfSound() - TSinkRecorder::FramesOf(100);
    QVERIFY2(std::abs(Db(sound.Rms(1, from, to))) < 0.5, qPrintable(QString::number(Db(sound.Rms(1, from, to)))));
    // The sound starts at about its full level at once (the encoder's attack softens the first milliseconds): no
    // fade-in, which would be 50 dB down here.
    const double firstWindow =
        Db(sound.Rms(1, sound.StartOfSound(), sound.StartOfSound() + TSinkRecorder::FramesOf(kWindowMs)));
    QVERIFY2(firstWindow > -3.0, qPrintable(QString::number(firstWindow)));
}

void TestSound::aFolderPlaysItsFilesInNameOrder() {
    REQUIRE_SERVER();
    // "2" before "10" as a person reads them; a broken file and a text are passed over. The second file is mono
    // at another rate: the stream follows it.
    QTemporaryDir folder;
    QVERIFY(QFile::copy(kData + QStringLiteral("tone-cbr.mp3"), folder.filePath(QStringLiteral("2 上课.mp3"))));
    QVERIFY(QFile::copy(kData + QStringLiteral("text.mp3"), folder.filePath(QStringLiteral("3 坏的.MP3"))));
    QVERIFY(QFile::copy(kData + QStringLiteral("tone-mono.mp3"), folder.filePath(QStringLiteral("10.mp3"))));
    QVERIFY(QFile::copy(kData + QStringLiteral("tone-cbr.mp3"), folder.filePath(QStringLiteral("说明.txt"))));
    // Each file's own length, as the player measures it.
    qint32 partsMs = 0;
    for (const char* part : {"tone-cbr.mp3", "tone-mono.mp3"}) {
        FPlayer.SetShape({});
        FPlayer.SetFileName(kData + QString::fromLatin1(part));
        FPlayer.Open();
        QTRY_VERIFY_WITH_TIMEOUT(FPlayer.Length() != kLengthPending, 5000);
        partsMs += FPlayer.Length();
    }
    TSoundShape shape;
    shape.Source = TMusicSource::FolderByName;
    const TSoundProfile sound(Record(folder.path(), shape, 0, 0));
    QVERIFY2(FPlayer.Failure().isEmpty(), qPrintable(FPlayer.Failure()));
    QCOMPARE(FPlayer.PlayedFiles(),
             (QStringList{folder.filePath(QStringLiteral("2 上课.mp3")), folder.filePath(QStringLiteral("10.mp3"))}));
    // Its length is the two files' together.
    QCOMPARE(FPlayer.Length(), partsMs);
    QVERIFY(!sound.Runs().isEmpty());
    const qint64 start = sound.StartOfSound();
    const qint64 end = sound.EndOfSound();
    const double first =
        sound.Frequency(0, start + TSinkRecorder::FramesOf(100), start + TSinkRecorder::FramesOf(1800));
    const double second = sound.Frequency(0, end - TSinkRecorder::FramesOf(800), end - TSinkRecorder::FramesOf(100));
    QVERIFY2(std::abs(first - 440) < 5 && std::abs(second - 330) < 5,
             qPrintable(QStringLiteral("%1 Hz, then %2 Hz").arg(first).arg(second)));
    const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
    QVERIFY2(std::abs(heardMs - FPlayer.Length()) <= 120, qPrintable(QString::number(heardMs)));
}

void TestSound::aFolderWithoutPlayableMusicFails() {
    REQUIRE_SERVER();
    QTemporaryDir folder;
    QVERIFY(QFile::copy(kData + QStringLiteral("text.mp3"), folder.filePath(QStringLiteral("坏的.mp3"))));
    TSoundShape shape;
    shape.Source = TMusicSource::FolderShuffled;
    for (const QString& path : {folder.path(), folder.filePath(QStringLiteral("没有"))}) {
        FPlayer.SetShape(shape);
        FPlayer.SetFileName(path);
        FPlayer.Open();
        FPlayer.Play();
        QTRY_COMPARE_WITH_TIMEOUT(FPlayer.Mode(), TMPModes::Stopped, 5000);
        QCOMPARE(FPlayer.Failure(), (path == folder.path() ? QStringLiteral("音乐文件夹中没有可播放的MP3文件：")
                                                           : QStringLiteral("找不到音乐文件夹：")) +
                                        path);
        QCOMPARE(FPlayer.PlayedFiles(), QStringList());
    }
}

void TestSound::aSpokenTextPlaysLikeMusic() {
    REQUIRE_SERVER();
    QTemporaryDir program;
    SetAppFolder(program.path());
    const QString text = QStringLiteral("请同学们做好上课准备");
    QCOMPARE(MakeSpeechFile(text), QString());
    const QString file = SpeechFile(text);
    QVERIFY2(file.startsWith(program.path() + QStringLiteral("/Data/Speech/")) && QFileInfo(file).isFile(),
             qPrintable(file));
    // Spoken once: asked again, the file is kept as it is.
    const QDateTime written = QFileInfo(file).lastModified();
    QTest::qWait(20);
    QCOMPARE(MakeSpeechFile(text), QString());
    QCOMPARE(QFileInfo(file).lastModified(), written);
    QVERIFY(SpeechFile(QStringLiteral("请同学们做好下课准备")) != file);

    const TSoundProfile sound(Record(file, {}, 0, 0));
    SetAppFolder({});
    QVERIFY2(FPlayer.Failure().isEmpty(), qPrintable(FPlayer.Failure()));
    // Ten syllables at a speaking pace: between one and a half and six seconds, as long as the player measured.
    const int lengthMs = FPlayer.Length();
    const int heardMs = TSinkRecorder::MsOf(sound.EndOfSound() - sound.StartOfSound());
    qInfo("\"%s\": %d ms long, heard for %d ms", qPrintable(text), lengthMs, heardMs);
    QVERIFY2(lengthMs > 1500 && lengthMs < 6000, qPrintable(QString::number(lengthMs)));
    QVERIFY2(heardMs > lengthMs / 2 && heardMs <= lengthMs + 20, qPrintable(QString::number(heardMs)));
    QVERIFY(sound.Runs().size() >= 3); // syllables, with pauses between some of them
}

QTEST_GUILESS_MAIN(TestSound)
#include "TestSound.moc"
