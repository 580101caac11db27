/*
 * Builds one scheduler test world: a temporary folder, recorded message boxes, a clock fixed at
 * 08:00 on 2016-03-28, a fake player and the assembled scheduler. Members are built in declaration
 * order, so the folder and message recorder exist before Assembly, and the reference members bind
 * only after Assembly exists. A test sets the clock with At or AtMs, inserts rows with AddPlan and
 * AddHoliday, and calls LoadAll so the schedule reads them. It then checks the queue through
 * Playing and ClearQueue, or a plan's stored status through StoredStatus.
 */
#pragma once

#include "SqliteHelper.h"
#include "uFixedClock.h"
#include "uFakePlayer.h"
#include "uListViews.h"
#include "uRecordingMessages.h"
#include "uPlanRow.h"
#include "uScheduleLists.h"
#include "uTestFolder.h"

#include <QTest>

// A fresh database, a fixed clock, a fake player and the scheduler assembled as the main window assembles it.
struct TSchedulerFixture {
    TTestFolder Folder;
    TScopedRecordingMessages Boxes;
    TFixedClock Clock{QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0))}; // a Monday
    TFakePlayer Player;
    TSchedulerAssembly Assembly{Clock, Player};
    // These references come after Assembly in the member list on purpose: moved above it, they
    // would bind to members of an object not yet constructed.
    TScheduler& Scheduler = Assembly.Scheduler;
    TSchedule& State = Scheduler.Schedule();
    TScheduleLists& Lists = Assembly.Lists;
    TRunLog& RunLog = Assembly.RunLog;
    TPlanChecker& Checker = Scheduler.Checker();
    TPlayback& Playback = Scheduler.Playback();

    // The text must match kDateTimeFormat; a mismatch parses to an invalid QDateTime, which is
    // handed to the clock unchanged.
    void At(const QString& dateTime) { Clock.Set(QDateTime::fromString(dateTime, kDateTimeFormat)); }
    // Adds ms milliseconds to the parsed time, so AtMs(t, 500) puts the clock half a second after
    // t.
    void AtMs(const QString& dateTime, int ms) {
        Clock.Set(QDateTime::fromString(dateTime, kDateTimeFormat).addMSecs(ms));
    }

    // Parameters follow the call order, but the row is built in the table's column order: type,
    // status, name, date, begin, end, music, then the two limits.
    void AddPlan(const QString& type, const QString& name, const QString& playDate, const QString& begin,
                 const QString& end = QStringLiteral("23:59:59"), const QString& limitBegin = kNoLimit,
                 const QString& limitEnd = kNoLimit, const QString& status = kStatusEnabled,
                 const QString& music = QStringLiteral("/music/bell.mp3")) {
        // QVERIFY returns only from this helper, so a failed insert marks the test failed but the
        // calling test goes on.
        QVERIFY(
            InsertRecord(InsertPlansSql({{type, status, name, playDate, begin, end, music, limitBegin, limitEnd}})));
    }
    void AddHoliday(const QString& status, const QString& begin, const QString& end) {
        // The holiday name is fixed in the SQL; only status and the two dates are bound, in that
        // order.
        QVERIFY(InsertRecord(
            QStringLiteral("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values (?, '假', ?, ?)"),
            {status, begin, end}));
    }
    // Reads the plans and the calendar into the schedule, as after a command changed them.
    void LoadAll() {
        Scheduler.LoadAllPlans();
        Scheduler.LoadHolidays();
        Scheduler.LoadWorkdays();
    }
    // A cell (TPlanCell's numbering) of each queued run, in playing order.
    QStringList Playing(int col = 4) const {
        // col indexes the cells array below, 0 = run number through 10 = limit end, so it must lie
        // in 0..10; the default 4 gives the plan names.
        QStringList out;
        for (const TRun& run : State.Queue()) {
            const TPlanRecord& p = run.Plan;
            // Any status other than Playing is shown as waiting.
            const QString status = run.Status == TRunStatus::Playing ? kStatusPlaying : kStatusWaiting;
            const QString cells[] = {QString::number(run.No),
                                     p.ID,
                                     p.PlanType,
                                     status,
                                     p.PlanName,
                                     p.PlayDate,
                                     p.BeginTime,
                                     p.EndTime,
                                     p.MusicUrl,
                                     p.LimitBeginDate,
                                     p.LimitEndDate};
            out << cells[col];
        }
        return out;
    }
    // Takes every run out of the queue, unlogged, as if each had ended.
    void ClearQueue() {
        // Each pass removes the run at the front by its Seq, so the loop ends only as RemoveRun
        // shrinks the queue.
        while (!State.QueueEmpty())
            State.RemoveRun(State.Queue().front().Seq);
    }
    QString StoredStatus(const QString& name) const {
        QString quoted = name;
        // Single quotes are doubled for the SQL literal, e.g. it's becomes it''s, so a quote in a
        // plan name cannot end the string early.
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        return Folder.Dump(QStringLiteral("select Status from tb_Plan where PlanName='%1'").arg(quoted));
    }
};
