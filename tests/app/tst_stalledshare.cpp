// The real window with its own timers and the real player on the private sound server, on a clock that runs:
// one bell's music sits on a file share that hangs (tests/support/stallfs.py), while it plays or before its begin
// second, when it is being prepared. The window's clock and checks go on, the hung bell fails with the reason, and
// the next bell, from a local folder, rings on its second.
#include "../audio/TSinkRecorder.h"
#include "SqliteHelper.h"
#include "TPulseMediaPlayer.h"
#include "uClock.h"
#include "uFakePlayer.h"
#include "uFindChild.h"
#include "uPlanRow.h"
#include "uPowerControl.h"
#include "uRecordingMessages.h"
#include "uRequired.h"
#include "uStallFs.h"
#include "uTestFolder.h"
#include "ufrmMain.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

class TNoLauncher final : public TCommandLauncher {
public:
    void Start(const QString&, const QStringList&) override {}
};

// Real time, from a fixed Monday morning on: the window's timers run on it as on the system clock.
class TRunningClock final : public TClock {
public:
    explicit TRunningClock(const QDateTime& start) : FStart(start), FWallStartMs(QDateTime::currentMSecsSinceEpoch()) {
        FElapsed.start();
    }
    QDateTime Now() const override { return FStart.addMSecs(FElapsed.elapsed()); }
    // When this clock reads `time` of its day, in wall-clock milliseconds since the epoch.
    double WallMsAt(const QTime& time) const {
        return double(FWallStartMs) + double(FStart.msecsTo(QDateTime(FStart.date(), time)));
    }

private:
    QDateTime FStart;
    qint64 FWallStartMs;
    QElapsedTimer FElapsed;
};

const QDate kMonday(2016, 3, 28);
const QString kLocalBell = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3"); // 2 s, 440 Hz
// How far from its second a bell may be heard: the player places it to the frame; this leaves room for a loaded
// machine and the recording, and is far below the seconds a hung file would cost.
constexpr double kOnTimeMs = 150;

} // namespace

class TestStalledShare : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(FShare.isValid());
        // 30 s of music, far more than the player decodes ahead, so it still reads the file when it hangs.
        QFile tone(QStringLiteral(VELTO_TEST_DATA_DIR "/tone-vbr-notag.mp3"));
        QVERIFY(tone.open(QIODevice::ReadOnly));
        const QByteArray frames = tone.readAll();
        QFile music(FShare.filePath(QStringLiteral("上课铃.mp3")));
        QVERIFY(music.open(QIODevice::WriteOnly));
        for (int i = 0; i < 20; ++i)
            QCOMPARE(music.write(frames), frames.size());
    }

    void aHungShareFailsItsBellAndTheNextRingsOnTime_data() {
        QTest::addColumn<QString>("hangs");
        QTest::addColumn<bool>("whilePlaying"); // else from before the bell is prepared
        QTest::newRow("reads hang while it plays") << "read" << true;
        QTest::newRow("open hangs while it is prepared") << "open" << false;
    }
    void aHungShareFailsItsBellAndTheNextRingsOnTime() {
        QFETCH(QString, hangs);
        QFETCH(bool, whilePlaying);
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");
        TStallFs share(FShare.path());
        if (!share.Mounted())
            VELTO_SKIP_UNLESS_REQUIRED("cannot mount tests/support/stallfs.py: needs /dev/fuse and python3-fusepy");
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        const QString hungMusic = share.Path(QStringLiteral("上课铃.mp3"));
        const QTime hungAt(8, 0, 0);
        const QTime nextAt(8, 0, 9);
        QVERIFY(InsertRecord(InsertPlansSql({{.PlanName = QStringLiteral("上课"),
                                              .BeginTime = hungAt.toString(kTimeFormat),
                                              .EndTime = QStringLiteral("08:01:00"),
                                              .MusicUrl = hungMusic},
                                             {.PlanName = QStringLiteral("下课"),
                                              .BeginTime = nextAt.toString(kTimeFormat),
                                              .EndTime = QStringLiteral("08:01:00"),
                                              .MusicUrl = kLocalBell}})));
        TSinkRecorder recorder;
        QVERIFY(recorder.Start("testsink.monitor"));
        // An idle null sink delivers in pieces of seconds until a low-latency recorder has run a while.
        QVERIFY(QTest::qWaitFor([&recorder] { return recorder.Frames() > 0; }, 5000));
        QTest::qWait(1000);
        if (!whilePlaying)
            QVERIFY(share.Stall(hangs));

        TRunningClock clock(QDateTime(kMonday, QTime(7, 59, 55)));
        TPulseMediaPlayer player;
        TFakeVolume volume;
        TNoLauncher launcher;
        TfrmMain window(TMainDeps{clock, player, volume, launcher});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* time = ::Find<QLabel>(&window, QStringLiteral("pnlTime"));
        // Every second the window's clock shows, read as the test's own event loop (the window's) turns.
        QSet<QString> shown;
        const auto watch = [&](const std::function<bool()>& until, int timeoutMs) {
            return QTest::qWaitFor(
                [&] {
                    shown.insert(time->text().section(QLatin1Char('\n'), 1));
                    return until();
                },
                timeoutMs);
        };
        const auto log = [&folder] {
            return folder.Dump(QStringLiteral("select PlanName, Status from tb_Log order by ID"));
        };

        if (whilePlaying) {
            const qint64 mark = recorder.Frames();
            QVERIFY(watch([&] { return TSoundProfile(recorder.Samples(mark)).StartOfSound() >= 0; }, 15000));
            QVERIFY(share.Stall(hangs));
        }
        QVERIFY(watch([&] { return !log().isEmpty(); }, 15000));
        QCOMPARE(log(), QStringLiteral("上课,播放失败"));
        // Logged at its second or after, never before.
        QVERIFY(folder.Dump(QStringLiteral("select CreateTime from tb_Log")) >=
                QStringLiteral("2016-03-28 ") + hungAt.toString(kTimeFormat));
        QCOMPARE(boxes->Texts(QStringLiteral("error")), QStringList{QStringLiteral("读取音乐文件超时：") + hungMusic});
        // What was still buffered of the hung music has left the recording by then.
        watch([] { return false; }, 300);
        const qint64 mark = recorder.Frames();
        QVERIFY(clock.Now().time() < nextAt);

        // The share still hangs; the next bell is heard on its second.
        QVERIFY(watch([&] { return log().contains(QStringLiteral("下课")); }, 20000));
        QCOMPARE(log(), QStringLiteral("上课,播放失败|下课,成功完成"));
        const TSoundProfile sound(recorder.Samples(mark));
        QVERIFY(sound.StartOfSound() >= 0);
        const double lateMs = recorder.WallMsOfFrame(mark + sound.StartOfSound()) - clock.WallMsAt(nextAt);
        QVERIFY2(std::abs(lateMs) < kOnTimeMs, qPrintable(QStringLiteral("heard %1 ms after its second").arg(lateMs)));
        QCOMPARE(boxes->Texts(QStringLiteral("error")).size(), 1);
        // The window's clock showed every second meanwhile: its thread never waited on the share.
        for (QTime second(7, 59, 56); second <= nextAt; second = second.addSecs(1))
            QVERIFY2(shown.contains(second.toString(kTimeFormat)), qPrintable(second.toString(kTimeFormat)));
    }

private:
    QTemporaryDir FShare;
};

QTEST_MAIN(TestStalledShare)
#include "tst_stalledshare.moc"
