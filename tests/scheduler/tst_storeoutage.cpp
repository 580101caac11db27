// The schedule while another program holds the database (a backup at boot, the sqlcipher shell): nothing waits
// for it long, nothing is taken for a day without bells, and no run's end is lost.
#include "TSQLiteDatabase.h"
#include "uSchedulerFixture.h"

#include <QElapsedTimer>

class TestStoreOutage : public QObject {
    Q_OBJECT

private:
    // Another connection that holds the database: "exclusive" keeps readers out too, "immediate" only writers.
    struct THolder {
        TSQLiteDatabase Db{AppFile(kDataDll), DatabaseKey()};
        explicit THolder(const char* mode) { Db.ExecSQL(QStringLiteral("begin %1").arg(QLatin1String(mode))); }
        void Release() { Db.ExecSQL(QStringLiteral("rollback")); }
    };
    static void TickAt(TSchedulerFixture& f, const QString& time) {
        f.At(QStringLiteral("2016-03-28 ") + time);
        f.Scheduler.CheckTick();
    }

private slots:
    void aLockAtStartIsRetriedAndTheBellsItHidRingLate() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("第一节"), kEveryDay, QStringLiteral("08:00:05"),
                  QStringLiteral("08:40:00"));
        THolder holder("exclusive");
        QElapsedTimer started;
        started.start();
        RunUnattended(kStartUpSource, [&] { f.Scheduler.Start(); });
        // Far below the usual wait for a lock (5 s): the window is up and its clock runs.
        QVERIFY2(started.elapsed() < 3000, qPrintable(QString::number(started.elapsed())));
        QVERIFY(!f.Scheduler.Loaded());
        QCOMPARE(f.Scheduler.Alert(), QStringLiteral("未能载入计划，正在重试，载入前不会按计划播放"));
        const QStringList errors = f.Boxes->Texts(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("无法载入计划，将每 5 秒重试一次：")), qPrintable(errors[0]));
        QVERIFY(!f.Boxes->Shown().front().Waited);

        // Its second passes while the lock holds: nothing is checked, nothing more is shown.
        for (const char* time : {"08:00:01", "08:00:02", "08:00:03", "08:00:04", "08:00:05", "08:00:06", "08:00:07"})
            TickAt(f, QLatin1String(time));
        QVERIFY(!f.Scheduler.Loaded());
        QVERIFY(f.State.QueueEmpty());
        QCOMPARE(f.Boxes->Shown().size(), size_t(1));

        holder.Release();
        for (const char* time : {"08:00:08", "08:00:09", "08:00:10"})
            TickAt(f, QLatin1String(time));
        QVERIFY(f.Scheduler.Loaded());
        QCOMPARE(f.Scheduler.Alert(), QString());
        // Rung late, once, as a stalled check would have rung it.
        QCOMPARE(f.Playing(), QStringList{QStringLiteral("第一节")});
        QCOMPARE(f.Player.Calls.value(0), QStringLiteral("open /music/bell.mp3"));
        QCOMPARE(f.Lists.FDayAdapter.RowCount(), 1);
    }

    void aRunThatEndsWhileTheLogCannotBeWrittenIsWrittenLater() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeOnce, QStringLiteral("开会"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"),
                  QStringLiteral("08:45:00"));
        // The first write waits the usual few seconds for the lock; the test need not.
        const TBusyWait shortWait(100);
        THolder holder("immediate");
        RunUnattended(kStartUpSource, [&] { f.Scheduler.Start(); });
        // Read, but known at once not to keep the log.
        QVERIFY(f.Scheduler.Loaded());
        QCOMPARE(f.Scheduler.Alert(), QStringLiteral("数据库无法写入，运行日志无法保存"));
        TickAt(f, QStringLiteral("08:00:00"));
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});

        f.At(QStringLiteral("2016-03-28 08:00:02"));
        RunTick([&] { f.Playback.StopMusic(); });
        QVERIFY(f.State.QueueEmpty());
        QCOMPARE(f.RunLog.PendingCount(), 1);
        QCOMPARE(f.Scheduler.Alert(), QStringLiteral("数据库无法写入，1 条运行日志等待写入"));
        // Said once, when the trouble began, without waiting for anyone.
        const QStringList errors = f.Boxes->Texts(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("数据库无法写入，运行日志暂存在内存中")), qPrintable(errors[0]));

        holder.Release();
        for (const char* time : {"08:00:03", "08:00:04", "08:00:05", "08:00:06", "08:00:07"})
            TickAt(f, QLatin1String(time));
        QCOMPARE(f.RunLog.PendingCount(), 0);
        QCOMPARE(f.Scheduler.Alert(), QString());
        // Written with the time the run ended, and with the plan's status beside it.
        QCOMPARE(f.Folder.Dump(QStringLiteral("select CreateTime, PlanName, Status from tb_Log")),
                 QStringLiteral("2016-03-28 08:00:02,开会,用户终止播放"));
        QCOMPARE(f.StoredStatus(QStringLiteral("开会")), kStatusUserStopped);
        QCOMPARE(f.Lists.FLogAdapter.RowCount(), 1);
    }

    void theProgramEndingEndsThePlayingRunInTheLog() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("放学音乐"), kEveryDay, QStringLiteral("08:00:00"),
                  QStringLiteral("08:45:00"));
        RunUnattended(kStartUpSource, [&] { f.Scheduler.Start(); });
        TickAt(f, QStringLiteral("08:00:00"));
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
        f.At(QStringLiteral("2016-03-28 08:00:09"));
        f.Scheduler.Shutdown();
        QCOMPARE(f.Folder.Dump(QStringLiteral("select CreateTime, PlanName, Status from tb_Log")),
                 QStringLiteral("2016-03-28 08:00:09,放学音乐,用户终止播放"));
        QCOMPARE(f.Player.Calls.last(), QStringLiteral("close"));
    }
};

QTEST_GUILESS_MAIN(TestStoreOutage)
#include "tst_storeoutage.moc"
