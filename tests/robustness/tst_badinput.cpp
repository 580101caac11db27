// Faults from outside: a locked database, bad texts, bad music files, a bad database, bad settings, a bad Data
// folder. Each gives a clear message or the documented default, never a crash, and loses no stored data.
#include "uFakePlayer.h"
#include "IniHelper.h"
#include "SqliteHelper.h"
#include "TPulseMediaPlayer.h"
#include "uFixedClock.h"
#include "uListViews.h"
#include "uPlanRow.h"
#include "uRecordingMessages.h"
#include "uPowerControl.h"
#include "uTestFolder.h"
#include "ufrmMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {
// Stands in for the launcher that TfrmMain and TShutdownTimer are given: Start ignores the program
// and its arguments, so nothing they ask to launch ever runs during these tests.
class TNoLauncher final : public TCommandLauncher {
public:
    void Start(const QString&, const QStringList&) override {}
};

// Inserts one daily plan with the given name, music and begin time. The designated initializers
// leave every other TPlanRow field at its default.
void InsertDaily(const QString& name, const QString& music, const QString& begin = QStringLiteral("08:00:00")) {
    QVERIFY(InsertRecord(InsertPlansSql({{.PlanName = name, .BeginTime = begin, .MusicUrl = music}})));
}
} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

private slots:
    // This test and the next one together bracket how long the store waits on a lock. A 1.5 s hold
    // is waited out here, and a 5.6 s hold makes the next test's update give up.
    void aLockHeldForAMomentLosesNothing() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TFixedClock clock(QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0)));
        TFakePlayer player;
        // A one-second music, so the countdown below shows 00:00:01 and then ends after two ticks.
        player.NextLength = 1000;
        TFakeVolume volume;
        TNoLauncher launcher;
        // A one-time plan dated the fixed clock's day, so the first plan tick finds it due.
        folder.Exec(InsertPlansSql({{"一次性定时播放", "已启用", "次", "2016-03-28"}}));
        TfrmMain window({clock, player, volume, launcher});
        window.show();

        // Another program holds the write lock across the begin second: the status update waits it out.
        QProcess holder;
        holder.start(QStringLiteral(VELTO_BIN_DIR "/store_probe"),
                     {folder.Path(), QStringLiteral("lock"), QStringLiteral("1500")});
        // store_probe prints "locked" only after BEGIN EXCLUSIVE has returned, so once this read
        // succeeds, the ticks below run while the lock is held.
        QVERIFY(holder.waitForReadyRead(5000));
        window.tmrCheckPlanTimer();
        window.tmrCheckPlayingTimer();
        // The status was stored despite the lock, so the update waited rather than failed.
        QCOMPARE(folder.Dump(QStringLiteral("select Status from tb_Plan")), kStatusWaiting);
        QCOMPARE(window.Lists().FPlayingAdapter.RowCount(), 1);
        // The holder must be finished before the same QProcess is started again.
        QVERIFY(holder.waitForFinished(5000));

        // And across the log write at the end of the run.
        holder.start(QStringLiteral(VELTO_BIN_DIR "/store_probe"),
                     {folder.Path(), QStringLiteral("lock"), QStringLiteral("1500")});
        QVERIFY(holder.waitForReadyRead(5000));
        // Moves the fixed clock past the one-second music before the countdown ticks.
        clock.AddMSecs(1000);
        window.tmrMusicPlayTimeTimer(); // 00:00:01 -> 00:00:00
        window.tmrMusicPlayTimeTimer(); // played out
        QVERIFY(holder.waitForFinished(5000));
        QCOMPARE(folder.Dump(QStringLiteral("select PlanName || ' ' || Status from tb_Log")),
                 QStringLiteral("次 成功完成"));
        QCOMPARE(folder.Dump(QStringLiteral("select Status from tb_Plan")), kStatusDone);
        QCOMPARE(window.Lists().FPlayingAdapter.RowCount(), 0);
        // No box at all for either lock. The joined texts are printed only if the check fails.
        QVERIFY2(boxes->Shown().empty(), qPrintable(boxes->Texts(QStringLiteral("plain")).join(u'|')));
    }

    void aLockHeldTooLongFailsThenWorksAgain() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TFixedClock clock(QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0)));
        TFakePlayer player;
        TFakeVolume volume;
        TNoLauncher launcher;
        folder.Exec(InsertPlansSql({{"一次性定时播放", "已启用", "次", "2016-03-28"}}));
        TfrmMain window({clock, player, volume, launcher});
        window.show();
        QVERIFY(boxes->Shown().empty());

        QProcess holder;
        holder.start(QStringLiteral(VELTO_BIN_DIR "/store_probe"),
                     {folder.Path(), QStringLiteral("lock"), QStringLiteral("5600")});
        // "locked" arrives at once, well inside the 5 s read wait. Only the lock itself lasts 5.6
        // s.
        QVERIFY(holder.waitForReadyRead(5000));
        // The due plan's status update gives up after its wait and says so without holding the tick up; the
        // plan is queued all the same.
        window.tmrCheckPlanTimer();
        QCOMPARE(boxes->Shown().size(), size_t(1));
        QCOMPARE(boxes->Shown().front().Kind, QStringLiteral("plain"));
        QVERIFY(boxes->Shown().front().Text.contains(QStringLiteral("database is locked")));
        // Waited is false: the box did not block the tick until someone dismissed it.
        QVERIFY(!boxes->Shown().front().Waited);
        QCOMPARE(window.Lists().FPlayingAdapter.RowCount(), 1);
        QCOMPARE(window.Lists().FOnceAdapter.RowCount(), 1); // kept its rows

        // The 10 s wait covers the 5.6 s hold with room to spare.
        QVERIFY(holder.waitForFinished(10000));
        // Clears the first box so that only what the retry shows is checked.
        boxes->Clear();
        // The next tick of the same second stores the status and finds the plan already queued.
        window.tmrCheckPlanTimer();
        QVERIFY(boxes->Shown().empty());
        QCOMPARE(folder.Dump(QStringLiteral("select Status from tb_Plan")), kStatusWaiting);
        QCOMPARE(window.Lists().FPlayingAdapter.RowCount(), 1);
        // Once the stored status is waiting, the plan leaves the one-time list. Before that it
        // stayed there with its row.
        QCOMPARE(window.Lists().FOnceAdapter.RowCount(), 0);
    }

    // Each text is stored as both a plan's name and its music path: quotes that SQL must escape,
    // text shaped like an injected statement, 4096 characters, characters outside the basic plane,
    // and a Chinese path with spaces.
    void awkwardTextsRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << "it's \"quoted\" ''";
        QTest::newRow("sql") << "x'); drop table tb_Plan; --";
        QTest::newRow("4 KB") << QString(4096, QLatin1Char('a'));
        QTest::newRow("emoji") << "🔔 上课 🎵";
        QTest::newRow("chinese path") << "/home/用户/音乐 目录/上课铃.mp3";
    }
    void awkwardTextsRoundTrip() {
        QFETCH(QString, text);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        InsertDaily(text, text);
        TVirtualTreeAdapter list(true);
        SetupPlanColumns(list);
        LoadPlanList(list, kPlanTypeDay);
        // The name and music cells of the one loaded row come back unchanged, so the text survived
        // the insert and the load whole.
        QCOMPARE(list.GetCell(4, 0), text);
        QCOMPARE(list.GetCell(8, 0), text);
        QVERIFY(boxes->Shown().empty());
    }

    // Each row pairs a bad file with the exact message prefix expected; the file path is appended
    // to form the full text. The last row passes the data folder itself, which ends in a slash.
    void badMusicFilesEndTheRunAsFailed_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        const QString data = QStringLiteral(VELTO_TEST_DATA_DIR "/");
        QTest::newRow("empty") << data + "empty.mp3"
                               << "无法播放音乐文件（不是有效的MP3文件）：";
        QTest::newRow("text renamed .mp3") << data + "text.mp3"
                                           << "无法播放音乐文件（不是有效的MP3文件）：";
        QTest::newRow("truncated in its first frame") << data + "truncated-head.mp3"
                                                      << "无法播放音乐文件（不是有效的MP3文件）：";
        QTest::newRow("missing") << data + "no-such-file.mp3"
                                 << "找不到音乐文件：";
        QTest::newRow("a folder") << data << "不是普通文件：";
    }
    void badMusicFilesEndTheRunAsFailed() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TFixedClock clock(QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0)));
        // The real player is used because the failure is found in the file before any sound is
        // made.
        TPulseMediaPlayer player; // the file fails before any sound is made
        TFakeVolume volume;
        TNoLauncher launcher;
        InsertDaily(QStringLiteral("坏"), file);
        TfrmMain window({clock, player, volume, launcher});
        window.show();
        window.tmrCheckPlanTimer();
        window.tmrCheckPlayingTimer();
        // The player finds what is wrong with the file off the window's thread: at once, or by the countdown's
        // first tick.
        QTRY_COMPARE_WITH_TIMEOUT(boxes->Texts(QStringLiteral("error")), QStringList{message + file}, 5000);
        // The run is logged as a failed play and leaves the playing list. The daily plan stays in
        // the day list for its next day.
        QCOMPARE(folder.Dump(QStringLiteral("select Status from tb_Log")), kStatusPlayFailed);
        QCOMPARE(window.Lists().FPlayingAdapter.RowCount(), 0);
        QCOMPARE(window.Lists().FDayAdapter.RowCount(), 1);
    }

    // Three ways the store can be unreadable: a file that is not a database, a key other than the
    // one the file was written with, and no Data folder at all.
    void badDatabasesAreReportedAndLeftAlone_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("garbage file") << "garbage"
                                      << "Error [26]: File opened that is not a database file.";
        QTest::newRow("wrong key") << "key"
                                   << "Error [26]: File opened that is not a database file.";
        QTest::newRow("no Data folder") << "folder"
                                        << "Failed to open database";
    }
    void badDatabasesAreReportedAndLeftAlone() {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        QByteArray before;
        if (damage == QLatin1String("garbage")) {
            QFile file(folder.DataFile());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Overwrites the database with 8 KB of one repeated byte, which SQLite cannot read as
            // a database.
            file.write(QByteArray(8192, '\x5a'));
        } else if (damage == QLatin1String("key")) {
            // Sets the key variable before the window opens, so the store is opened with another
            // key.
            qputenv("VELTO_DB_KEY", "another key");
        } else {
            QVERIFY(QFile::remove(folder.DataFile()));
            // QDir::rmdir removes only an empty folder, so the database file has to go first.
            QVERIFY(QDir(folder.Path()).rmdir(QStringLiteral("Data")));
        }
        // Snapshots the damaged file's bytes, in the two cases where it still exists, to prove
        // afterwards that nothing wrote to it.
        if (QFile::exists(folder.DataFile())) {
            QFile file(folder.DataFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            before = file.readAll();
        }
        TFixedClock clock(QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0)));
        TFakePlayer player;
        TFakeVolume volume;
        TNoLauncher launcher;
        {
            TfrmMain window({clock, player, volume, launcher});
            window.show();
            window.tmrCheckPlanTimer();
            window.tmrCheckPlayingTimer();
            // A command that reads the store: it must fail with a second box instead of ending the
            // program.
            window.findChild<QAction*>(QStringLiteral("mniShowAllLog"))->trigger();
        }
        // Unset so the wrong key does not carry over into the test functions that run after this
        // one in the same process.
        qunsetenv("VELTO_DB_KEY");
        // One box at start-up, one for the command: the window kept running.
        const QStringList errors = boxes->Texts(QStringLiteral("error"));
        QCOMPARE(errors.size(), 2);
        for (const QString& error : errors)
            QVERIFY2(error.contains(message), qPrintable(error));
        if (!before.isEmpty()) {
            QFile file(folder.DataFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
        // The Data folder is missing exactly in the folder case, so the program did not recreate
        // it.
        QVERIFY(!QDir(folder.Path()).exists(QStringLiteral("Data")) == (damage == QLatin1String("folder")));
    }

    void garbageSettingsReadAsDefaults() {
        TTestFolder folder;
        QFile ini(folder.Path() + QStringLiteral("/Data/Config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The file mixes garbage bytes, a broken section header, an out-of-range time and empty or
        // malformed values.
        ini.write("\xff\xfe garbage\r\n[Main\r\n[main]\r\nShutdown1=yes\r\nShutTime1=25:61:61\r\nRestart2=\r\n"
                  "RestTime2=\x01\x02\r\n=x\r\nAutorun=-1x\r\n");
        ini.close();
        TFixedClock clock(QDateTime(QDate(2016, 3, 28), QTime(0, 0, 0)));
        TNoLauncher launcher;
        // The power timer reads the same settings file, using a midnight clock and the inert
        // launcher.
        TShutdownTimer timer(clock, launcher);
        timer.LoadPowerSettings();
        // Neither power action is switched on by the malformed entries.
        QVERIFY(!timer.Settings().FShutdown1);
        QVERIFY(!timer.Settings().FRestart2);
        QCOMPARE(IniReadBool(QStringLiteral("Main"), QStringLiteral("Autorun"), false, kConfigFile), false);
        // An impossible time reads back as the default passed in.
        QCOMPARE(IniReadTime(QStringLiteral("Main"), QStringLiteral("ShutTime1"), QTime(0, 0), kConfigFile),
                 QTime(0, 0));
    }
};

// QTEST_MAIN rather than the GUI-less form, because these tests show TfrmMain widgets.
QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
