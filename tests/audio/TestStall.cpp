// The real player against the private sound server, with music on a file system that hangs on demand as a file
// share does (tests/support/stallfs.py), or on a file cut off while it plays. The caller never waits on the file;
// a hang ends the music with a reason after a bounded wait; a player left with a hung file plays the next local
// file at once; music cut off under the player ends with a reason, never as if it had played out.
#include "TPulseMediaPlayer.h"
#include "TSinkRecorder.h"
#include "TSinkVolumeGuard.h"
#include "uRequired.h"
#include "uStallFs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

namespace {

const QString kData = QStringLiteral(VELTO_TEST_DATA_DIR "/");
// tone-cbr.mp3: 2 s of 440 Hz at 64 kbit/s, 16508 bytes.
const QString kBell = QStringLiteral("铃.mp3");
const QString kLongBell = QStringLiteral("长铃.mp3");
// Copies of the 1.5 s tag-less tone in the long fixture: 30 s, far more than the player decodes ahead.
constexpr int kLongCopies = 20;
// Calls that would wait on a hung file would not come back at all; this only leaves room for a loaded machine.
constexpr qint64 kCallsMs = 2000;

} // namespace

class TestStall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hungFileFailsAndTheNextMusicPlays_data();
    void hungFileFailsAndTheNextMusicPlays();
    void musicCutOffWhilePlayingFails_data();
    void musicCutOffWhilePlayingFails();

private:
    bool Recording() const { return FRecorder != nullptr; }
    // The music heard since `mark`.
    TSoundProfile Heard(qint64 mark) const { return TSoundProfile(FRecorder->Samples(mark)); }

    QTemporaryDir FShare;
    QTemporaryDir FLocal;
    std::unique_ptr<TSinkRecorder> FRecorder;
    std::optional<TSinkVolumeGuard> FVolume;
};

#define REQUIRE_SERVER()                                                                                               \
    if (!Recording())                                                                                                  \
    VELTO_SKIP_UNLESS_REQUIRED("PULSE_SERVER is not set: start one with scripts/sound-server.sh and eval its output")

void TestStall::initTestCase() {
    QVERIFY(FShare.isValid() && FLocal.isValid());
    QVERIFY(QFile::copy(kData + QStringLiteral("tone-cbr.mp3"), FShare.filePath(kBell)));
    QFile tone(kData + QStringLiteral("tone-vbr-notag.mp3"));
    QVERIFY(tone.open(QIODevice::ReadOnly));
    const QByteArray frames = tone.readAll();
    QFile longFile(FLocal.filePath(QStringLiteral("long.mp3")));
    QVERIFY(longFile.open(QIODevice::WriteOnly));
    for (int i = 0; i < kLongCopies; ++i)
        QCOMPARE(longFile.write(frames), frames.size());
    longFile.close();
    QVERIFY(QFile::copy(longFile.fileName(), FShare.filePath(kLongBell)));
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return;
    FVolume.emplace();
    auto recorder = std::make_unique<TSinkRecorder>();
    QVERIFY(recorder->Start("testsink.monitor"));
    // An idle null sink sleeps in long blocks; a low-latency recorder connected for a while wakes it up for good.
    QVERIFY(QTest::qWaitFor([&recorder] { return recorder->Frames() > 0; }, 5000));
    QTest::qWait(1500);
    FRecorder = std::move(recorder);
}

void TestStall::hungFileFailsAndTheNextMusicPlays_data() {
    QTest::addColumn<QString>("hangs");
    QTest::addColumn<bool>("duringPlay"); // the long music starts playing first, then the file hangs
    QTest::newRow("stat") << "stat" << false;
    QTest::newRow("open") << "open" << false;
    QTest::newRow("every read") << "read" << false;
    // The decoder reads the end of the file for tags before the first sound.
    QTest::newRow("reads near the end") << "read@16000" << false;
    QTest::newRow("reads, once playing") << "read" << true;
}

void TestStall::hungFileFailsAndTheNextMusicPlays() {
    REQUIRE_SERVER();
    QFETCH(QString, hangs);
    QFETCH(bool, duringPlay);
    TStallFs share(FShare.path());
    if (!share.Mounted())
        VELTO_SKIP_UNLESS_REQUIRED("cannot mount tests/support/stallfs.py: needs /dev/fuse and python3-fusepy");
    const QString file = share.Path(duringPlay ? kLongBell : kBell);
    if (!duringPlay)
        QVERIFY(share.Stall(hangs));
    TPulseMediaPlayer player;
    const qint64 mark = FRecorder->Frames();
    QElapsedTimer calls;
    calls.start();
    player.SetFileName(file);
    player.Open();
    player.Play();
    QCOMPARE(player.Mode(), TMPModes::Playing);
    QVERIFY(player.Failure().isEmpty());
    QVERIFY2(calls.elapsed() < kCallsMs, qPrintable(QString::number(calls.elapsed())));
    if (duringPlay) {
        QTRY_VERIFY_WITH_TIMEOUT(Heard(mark).StartOfSound() >= 0, 5000);
        QVERIFY(share.Stall(hangs));
    }

    // A few seconds without an answer from the file end the music, with the reason.
    QTRY_COMPARE_WITH_TIMEOUT(player.Failure(), QStringLiteral("读取音乐文件超时：") + file, 15000);
    QCOMPARE(player.Mode(), TMPModes::Stopped);
    // Hung before the first sound, the music was never measured (once playing, the scan may have finished).
    if (!duringPlay) {
        QCOMPARE(player.Length(), kLengthPending);
        QCOMPARE(Heard(mark).StartOfSound(), -1);
    }

    // The file still hangs: the next music, from a local folder, opens and plays at once on the same player.
    calls.restart();
    player.Close();
    QVERIFY2(calls.elapsed() < kCallsMs, qPrintable(QString::number(calls.elapsed())));
    QVERIFY(player.Failure().isEmpty());
    // What was still buffered of the hung music has left the recording: 300 ms of silence at its end.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const qint64 end = Heard(mark).EndOfSound();
            return end < 0 || FRecorder->Frames() - mark - end > TSinkRecorder::FramesOf(300);
        }(),
        5000);
    calls.restart();
    const qint64 next = FRecorder->Frames();
    player.SetFileName(kData + QStringLiteral("tone-mono.mp3"));
    player.Open();
    player.Play();
    QVERIFY2(calls.elapsed() < kCallsMs, qPrintable(QString::number(calls.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(player.Mode(), TMPModes::Stopped, 5000);
    QVERIFY(player.Failure().isEmpty());
    QTest::qWait(200);
    const TSoundProfile sound = Heard(next);
    QCOMPARE(sound.Runs().size(), 1);
    const qint64 from = sound.StartOfSound() + TSinkRecorder::FramesOf(100);
    const qint64 to = sound.EndOfSound() - TSinkRecorder::FramesOf(100);
    QVERIFY2(std::abs(sound.Frequency(0, from, to) - 330) < 330 * 0.01,
             qPrintable(QString::number(sound.Frequency(0, from, to))));
    QVERIFY(std::abs(TSinkRecorder::MsOf(sound.SoundingFrames()) - player.Length()) < 60);
}

void TestStall::musicCutOffWhilePlayingFails_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("cut to a third") << "cut";
    QTest::newRow("overwritten by a shorter music") << "overwrite";
}

void TestStall::musicCutOffWhilePlayingFails() {
    REQUIRE_SERVER();
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString file = dir.filePath(kBell);
    QVERIFY(QFile::copy(FLocal.filePath(QStringLiteral("long.mp3")), file));
    TPulseMediaPlayer player;
    player.SetFileName(file);
    player.Open();
    const qint64 mark = FRecorder->Frames();
    player.Play();
    QTRY_VERIFY_WITH_TIMEOUT(Heard(mark).StartOfSound() >= 0, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(player.Length() != kLengthPending, 5000);
    const qint32 length = player.Length();
    QVERIFY2(length > 29000, qPrintable(QString::number(length)));

    QFile music(file);
    if (change == QLatin1String("cut")) {
        QVERIFY(music.resize(music.size() / 3));
    } else {
        QFile shorter(kData + QStringLiteral("tone-cbr.mp3"));
        QVERIFY(shorter.open(QIODevice::ReadOnly) && music.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(music.write(shorter.readAll()) > 0);
        music.close();
    }
    // What was decoded before plays; then the music ends short of its length, and says why.
    QTRY_COMPARE_WITH_TIMEOUT(player.Failure(), QStringLiteral("音乐文件读取出错，播放中止：") + file, 30000);
    QCOMPARE(player.Mode(), TMPModes::Stopped);
    const int heardMs = TSinkRecorder::MsOf(Heard(mark).SoundingFrames());
    QVERIFY2(heardMs < length - 1000, qPrintable(QStringLiteral("heard %1 of %2 ms").arg(heardMs).arg(length)));
}

QTEST_GUILESS_MAIN(TestStall)
#include "TestStall.moc"
