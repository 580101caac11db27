// Music that cannot play is known before its bell: the real check of each file, and the schedule's view of
// today's plans whose music fails it.
#include "uGridModel.h"
#include "uMusicCheck.h"
#include "uSchedulerFixture.h"
#include "uSpeech.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {
const QString kData = QStringLiteral(VELTO_TEST_DATA_DIR);
} // namespace

class TestMusicCheck : public QObject {
    Q_OBJECT

private slots:
    void eachFileIsLookedAtAsThePlayerOpensIt_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("problem");
        QTest::newRow("an MP3") << kData + "/tone-cbr.mp3"
                                << "";
        QTest::newRow("an MP3 without a tag, VBR") << kData + "/tone-vbr-notag.mp3"
                                                   << "";
        QTest::newRow("cut after its half still plays") << kData + "/truncated-half.mp3"
                                                        << "";
        QTest::newRow("a text renamed .mp3") << kData + "/text.mp3"
                                             << "不是有效的MP3文件";
        QTest::newRow("an empty file") << kData + "/empty.mp3"
                                       << "不是有效的MP3文件";
        QTest::newRow("no head") << kData + "/truncated-head.mp3"
                                 << "不是有效的MP3文件";
        QTest::newRow("missing") << kData + "/nowhere.mp3"
                                 << "找不到音乐文件";
        QTest::newRow("no name") << ""
                                 << "找不到音乐文件";
        // A folder plays as a folder plan plays it: one of its MP3 files must play.
        QTest::newRow("a folder with MP3s") << kData << "";
        QTest::newRow("a folder without") << kData + "/../support"
                                          << "文件夹中没有可播放的MP3文件";
        QTest::newRow("a device") << "/dev/zero"
                                  << "不是普通文件";
    }
    void eachFileIsLookedAtAsThePlayerOpensIt() {
        QFETCH(QString, path);
        QFETCH(QString, problem);
        QCOMPARE(MusicProblem(path), problem);
    }

    // An announcement's sound file plays; one cut short in its header does not.
    void aSpokenAnnouncementIsLookedAtAsSound() {
        TTestFolder folder;
        QCOMPARE(MakeSpeechFile(QStringLiteral("上课")), QString());
        const QString spoken = SpeechFile(QStringLiteral("上课"));
        QCOMPARE(MusicProblem(spoken), QString());
        QFile file(spoken);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(40));
        file.close();
        QCOMPARE(MusicProblem(spoken), QStringLiteral("不是有效的声音文件"));
    }

    void aFifoIsNotWaitedFor() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("bell.mp3");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // Nobody writes to it: a check that opened it for reading would never return.
        QCOMPARE(MusicProblem(fifo), QStringLiteral("不是普通文件"));
    }

    // Today's plans with music that cannot play are marked in their lists and counted in the alert line; mended,
    // or not due today, they are not.
    void todaysBrokenMusicIsMarkedAndCounted() {
        TSchedulerFixture f;
        QTemporaryDir dir;
        const QString mended = dir.filePath("mended.mp3");
        QVERIFY(QFile::copy(kData + "/text.mp3", mended));
        const QString weekly = QStringLiteral("周二"); // the fixture's day is a Monday
        f.AddPlan(kPlanTypeDay, "上课", kEveryDay, "08:10:00", "08:50:00", kNoLimit, kNoLimit, kStatusEnabled,
                  kData + "/tone-cbr.mp3");
        f.AddPlan(kPlanTypeDay, "下课", kEveryDay, "08:50:00", "08:55:00", kNoLimit, kNoLimit, kStatusEnabled,
                  kData + "/nowhere.mp3");
        f.AddPlan(kPlanTypeDay, "眼保健操", kEveryDay, "10:00:00", "10:05:00", kNoLimit, kNoLimit, kStatusEnabled,
                  mended);
        f.AddPlan(kPlanTypeWeek, "周二升旗", weekly, "07:30:00", "07:45:00", kNoLimit, kNoLimit, kStatusEnabled,
                  kData + "/empty.mp3");
        f.AddPlan(kPlanTypeDay, "停用", kEveryDay, "11:00:00", "11:05:00", kNoLimit, kNoLimit, kStatusDisabled,
                  kData + "/nowhere2.mp3");
        f.Scheduler.SetMusicProbe(&MusicProblem);
        RunUnattended(kStartUpSource, [&] { f.Scheduler.Start(); });
        const auto tick = [&f] {
            f.Scheduler.CheckTick();
            return f.Scheduler.BrokenMusicToday().size();
        };
        QTRY_COMPARE(tick(), size_t(2));
        QCOMPARE(f.Scheduler.Alert(), QStringLiteral("今天有 2 个计划的音乐无法播放"));
        QCOMPARE(f.Scheduler.AlertDetails(),
                 QStringLiteral(
                     "08:50:00 下课：找不到音乐文件（%1/nowhere.mp3）\n10:00:00 眼保健操：不是有效的MP3文件（%2）")
                     .arg(kData, mended));
        // In the daily list the music cell is red, with why in its tooltip; the good one is plain.
        TGridModel* day = f.Lists.FDayAdapter.Model();
        const auto musicCell = [day](int row) { return day->index(row, static_cast<int>(TPlanCell::MusicUrl)); };
        QCOMPARE(musicCell(1).data(TGridModel::kCellStateRole).toInt(), static_cast<int>(TCellState::Failed));
        QCOMPARE(musicCell(1).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("音乐无法播放（找不到音乐文件）：%1/nowhere.mp3").arg(kData));
        QVERIFY(!musicCell(0).data(TGridModel::kCellStateRole).isValid());

        // The file is replaced by a good one and the list reloaded (as after a save): one is left.
        QVERIFY(QFile::remove(mended) && QFile::copy(kData + "/tone-cbr.mp3", mended));
        f.Lists.FDayAdapter.Reload();
        QTRY_COMPARE(tick(), size_t(1));
        QCOMPARE(f.Scheduler.Alert(), QStringLiteral("今天有 1 个计划的音乐无法播放"));

        // Tuesday: the weekly plan's empty file counts now.
        f.At("2016-03-29 00:00:01");
        QTRY_COMPARE(tick(), size_t(2));
        QStringList names;
        for (const TPlanRecord& plan : f.Scheduler.BrokenMusicToday())
            names << plan.PlanName;
        QCOMPARE(names, (QStringList{"下课", "周二升旗"}));
    }
};

QTEST_GUILESS_MAIN(TestMusicCheck)
#include "tst_musiccheck.moc"
