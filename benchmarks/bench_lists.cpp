// Plan-check tick cost at 100, 1,000 and 10,000 plans, and loading 10,000 plans into a list and 100,000 log rows
// into the "all" view. Each figure stands beside a reference measured in the same run.
#include "uSqlLiteral.h"
#include "SqliteHelper.h"
#include "TSQLiteDatabase.h"
#include "uAppFile.h"
#include "uBenchUtil.h"
#include "uFixedClock.h"
#include "uCreateDatabase.h"
#include "uListViews.h"
#include "uPlanCheck.h"
#include "uRunLog.h"
#include "uPlanStore.h"
#include "uScheduleLists.h"
#include "uFakePlayer.h"
#include "uVirtualTreeHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Replaces all plans with `plans` new ones and appends `logs` log rows inside one transaction, so
// thousands of inserts commit together. Log rows are only added here, never deleted.
void Fill(const QString& dbFile, int plans, int logs) {
    TSQLiteDatabase db(dbFile, DatabaseKey());
    db.ExecSQL(QStringLiteral("BEGIN"));
    db.ExecSQL(QStringLiteral("delete from tb_Plan"));
    // Kinds and play dates cycle together by i % 4, so each plan's date text suits its kind, and
    // 10,000 plans give 2,500 of each kind.
    const QString kinds[] = {kPlanTypeOnce, kPlanTypeDay, kPlanTypeWeek, kPlanTypeMonth};
    const QString dates[] = {QStringLiteral("2016-03-28"), kEveryDay, QStringLiteral("周一、三、五"),
                             QStringLiteral("每月 28 号")};
    for (int i = 0; i < plans; ++i) {
        // Every plan enabled, none due at the measured second.
        const QString begin = QTime(0, 0).addSecs(i % 86000 + 60).toString(kTimeFormat);
        // Texts go in through QuotedStr, and every plan ends at 23:59:59.
        db.ExecSQL(QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
                                  "MusicUrl, LimitBeginDate, LimitEndDate) values (%1,'已启用',%2,%3,%4,'23:59:59',"
                                  "'/music/bell.mp3','2016-05-01','2016-05-03')")
                       .arg(QuotedStr(kinds[i % 4]), QuotedStr(QStringLiteral("plan %1").arg(i)),
                            QuotedStr(dates[i % 4]), QuotedStr(begin)));
    }
    // CreateTimes step one second from 2016-01-01 00:00:00, so every row differs. With 100,000
    // rows the last is 2016-01-02 03:46:39.
    for (int i = 0; i < logs; ++i)
        db.ExecSQL(QStringLiteral("insert into tb_Log (CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, "
                                  "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) values (%1,'每天定时播放',"
                                  "'成功完成','log plan','每天','08:00:00','08:45:00','/music/bell.mp3','不限制',"
                                  "'不限制')")
                       .arg(QuotedStr(QDateTime(QDate(2016, 1, 1), QTime(0, 0)).addSecs(i).toString(kDateTimeFormat))));
    db.ExecSQL(QStringLiteral("COMMIT"));
}

// A log of thirty bells taking turns, so that no row repeats the texts of the row above.
void FillBellLog(const QString& dbFile, int rows) {
    TSQLiteDatabase db(dbFile, DatabaseKey());
    // Clears the log first, so these rows replace those Fill added instead of joining them.
    db.ExecSQL(QStringLiteral("delete from tb_Log"));
    // The recursive CTE counts i from 0 up to rows - 1, giving exactly `rows` rows in one
    // statement. CreateTime wraps within 2016-01-01 every 86,400 rows, and every fiftieth row is
    // user-stopped. Bell i % 30 begins at 08:00 plus 20 minutes per bell (bell 29: 17:40:00) and
    // lasts one minute.
    db.ExecSQL(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                              "insert into tb_Log (CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, "
                              "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) select "
                              "'2016-01-01 ' || time(i % 86400, 'unixepoch'), '每天定时播放', "
                              "case when i % 50 = 0 then '用户终止播放' else '成功完成' end, "
                              "'第' || (i % 30 + 1) || '节铃声', '每天', "
                              "time(28800 + (i % 30) * 1200, 'unixepoch'), time(28800 + (i % 30) * 1200 + 60, "
                              "'unixepoch'), '/home/教务处/音乐/铃声/2016春季/第' || (i % 30 + 1) || '节铃声.mp3', "
                              "'不限制', '不限制' from n")
                   .arg(rows - 1));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    const QString dbFile = dir.filePath(QStringLiteral("Data/Data.dll"));
    // One database serves the whole run; each case below refills it rather than making a new one.
    CreateDatabase(dbFile, DatabaseKey());
    SetAppFolder(dir.path());
    // Time stands at 2016-03-28 00:00:30, before every begin time Fill writes.
    TFixedClock clock(QDateTime(QDate(2016, 3, 28), QTime(0, 0, 30)));

    for (int plans : {100, 1000, 10000}) {
        Fill(dbFile, plans, 0);
        TSchedule schedule;
        // The schedule holds every kind, read from the database just filled, before the checker is
        // built on it.
        for (TPlanKind kind : kPlanKinds)
            schedule.SetPlans(kind, ReadPlans(PlanKindText(kind)));
        TPlanChecker checker(schedule, clock);
        const TSamples tick = Measure(200, [&] { checker.Tick(); });
        // Reference: the least any tick must do, one text comparison per plan.
        std::vector<QString> begins;
        // The reference works on the same begin times the checker sees. They are copied out
        // beforehand, so the copying is not timed.
        for (TPlanKind kind : kPlanKinds)
            for (const TPlanRecord& plan : schedule.Plans(kind))
                begins.push_back(plan.BeginTime);
        const QString now = QStringLiteral("00:00:30");
        int matches = 0;
        const TSamples reference = Measure(200, [&] {
            for (const QString& b : begins)
                matches += b == now ? 1 : 0;
        });
        Report(QStringLiteral("plan-check tick at %1 plans (reference: one comparison per plan)").arg(plans), tick,
               reference, 1.0);
        // Never true; it only reads matches, so the reference loop's result is used.
        if (matches < 0)
            return 1;
    }

    // Loading the daily list against the same query alone.
    // As the program loads a kind: read into the schedule, which its list then shows.
    const auto measureDailyLoad = [&clock](const QString& name) {
        TFakePlayer player;
        TSchedulerAssembly assembly(clock, player);
        const TSamples load = Measure(20, [&] { assembly.Scheduler.LoadPlans(TPlanKind::Day); });
        const TSamples query = Measure(20, [] {
            OpenQuery(JoinSql({QStringLiteral(" select * "), QStringLiteral(" from tb_Plan "),
                               QStringLiteral(" where PlanType ='每天定时播放'"),
                               QStringLiteral(" and Status in('已启用','已禁用')"),
                               QStringLiteral(" order by BeginTime asc ")}));
        });
        Report(name, load, query, 50.0);
    };
    // The last Fill above left 10,000 plans, 2,500 of them daily.
    measureDailyLoad(QStringLiteral("loading the 2,500 daily plans of 10,000 (reference: the query alone)"));
    // All 10,000 plans in one list.
    TSQLiteDatabase(dbFile, DatabaseKey()).ExecSQL(QStringLiteral("update tb_Plan set PlanType='每天定时播放'"));
    measureDailyLoad(QStringLiteral("loading 10,000 plans into a list (reference: the query alone)"));

    // Leaves no plans and 100,000 log rows with distinct times and identical texts.
    Fill(dbFile, 0, 100000);
    {
        TScheduleLists state;
        TRunLog runLog(state.FLogAdapter, clock);
        const TSamples load = Measure(5, [&] { runLog.ShowLog(false); });
        const TSamples query = Measure(5, [] {
            OpenQuery(JoinSql({QStringLiteral(" select * "), QStringLiteral(" from tb_Log "),
                               QStringLiteral(" order by CreateTime desc ")}));
        });
        Report(QStringLiteral("showing all of 100,000 log rows (reference: the query alone)"), load, query, 1000.0);
    }
    // Same row count, but the texts now vary from row to row.
    FillBellLog(dbFile, 100000);
    {
        TScheduleLists state;
        // Unlike the block above, this list gets its columns set up before the log is loaded.
        SetupLogColumns(state.FLogAdapter);
        TRunLog runLog(state.FLogAdapter, clock);
        const TSamples load = Measure(5, [&] { runLog.ShowLog(false); });
        const TSamples query = Measure(5, [] {
            OpenQuery(JoinSql({QStringLiteral(" select * "), QStringLiteral(" from tb_Log "),
                               QStringLiteral(" order by CreateTime desc ")}));
        });
        Report(QStringLiteral("showing all of 100,000 log rows of thirty bells taking turns (reference: the query "
                              "alone)"),
               load, query, 1000.0);
        // A header click on the name column, each click flipping the direction: no goal, a figure to compare.
        const TSamples sort = Measure(5, [&] { state.FLogAdapter.HeaderClick(5); });
        // Prints only the median and p95 of the click times, with no reference and no pass or
        // fail.
        QTextStream(stdout) << "sorting those 100,000 rows by name (a header click): median "
                            << QString::number(Percentile(sort, 0.5), 'f', 1) << " ms, p95 "
                            << QString::number(Percentile(sort, 0.95), 'f', 1) << " ms; no goal\n";
    }
    // Clears the app folder before `dir` goes out of scope and removes the database it points to.
    SetAppFolder(QString());
    return 0;
}
