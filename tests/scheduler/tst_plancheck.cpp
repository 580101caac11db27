/*
 * Tests when plans ring. DayVerdict is the pure day rule: it gives the reason a plan is or is not
 * due on a date under a calendar of holidays, and FallsDue adds the plan's begin second. The other
 * tests build a TSchedulerFixture, add plans to its database, load them with LoadAll, move its
 * clock with At or AtMs and call Checker.Tick. Playing reads the queued entries, names when no
 * column is given, and StoredStatus reads a plan's status from the database. They cover queue
 * order, one entry per occurrence and per day, catching up after gaps or a restart, and holidays.
 */
#include "uDueRules.h"
#include "uSchedulerFixture.h"

// Lets TDayReason be a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TDayReason)

class TestPlanCheck : public QObject {
    Q_OBJECT

private slots:
    // The day rules as one pure function: plan, date, second and holidays in, the verdict out.
    void dueRules_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("playDate");
        QTest::addColumn<QString>("limit");   // "begin..end" or empty
        QTest::addColumn<QString>("holiday"); // "status begin end" or empty
        QTest::addColumn<QString>("now");     // "yyyy-MM-dd HH:mm:ss.zzz"
        // Reason and due are checked apart: the reason judges only the date, while due also needs
        // the second to match.
        QTest::addColumn<TDayReason>("reason");
        QTest::addColumn<bool>("due");
        const QString day = kPlanTypeDay, week = kPlanTypeWeek, month = kPlanTypeMonth, once = kPlanTypeOnce;
        // Returns the row by reference so each line can chain its values with << as after
        // QTest::newRow.
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        using R = TDayReason;
        // Every plan here begins at 08:00:00, and the whole second counts: 08:00:00.000 and .999
        // are due. A millisecond before or after is not, though the day's reason stays Due.
        row("daily at the start of its second") << day << "每天"
                                                << ""
                                                << ""
                                                << "2016-03-28 08:00:00.000" << R::Due << true;
        row("daily at the end of its second") << day << "每天"
                                              << ""
                                              << ""
                                              << "2016-03-28 08:00:00.999" << R::Due << true;
        row("daily a second early") << day << "每天"
                                    << ""
                                    << ""
                                    << "2016-03-28 07:59:59.999" << R::Due << false;
        row("daily a second late") << day << "每天"
                                   << ""
                                   << ""
                                   << "2016-03-28 08:00:01.000" << R::Due << false;
        // 2016-03-27 is a Sunday and 2016-03-28 a Monday; "周一、二" names Monday and Tuesday, so it
        // is due on the 29th and not on the 30th.
        row("weekly sunday on sunday") << week << "周日"
                                       << ""
                                       << ""
                                       << "2016-03-27 08:00:00.000" << R::Due << true;
        row("weekly sunday on monday") << week << "周日"
                                       << ""
                                       << ""
                                       << "2016-03-28 08:00:00.000" << R::NotThisDay << false;
        row("weekly mon-tue on tuesday") << week << "周一、二"
                                         << ""
                                         << ""
                                         << "2016-03-29 08:00:00.000" << R::Due << true;
        row("weekly mon-tue on wednesday") << week << "周一、二"
                                           << ""
                                           << ""
                                           << "2016-03-30 08:00:00.000" << R::NotThisDay << false;
        row("monthly day 1 on the 1st") << month << "每月 1 号"
                                        << ""
                                        << ""
                                        << "2016-04-01 08:00:00.000" << R::Due << true;
        row("monthly day 1 on the 11th") << month << "每月 1 号"
                                         << ""
                                         << ""
                                         << "2016-04-11 08:00:00.000" << R::NotThisDay << false;
        // April has 30 days, so a plan on the 31st does not ring in April at all; it is not moved
        // to the last day of the month.
        row("monthly day 31 on April 30") << month << "每月 31 号"
                                          << ""
                                          << ""
                                          << "2016-04-30 08:00:00.000" << R::NotThisDay << false;
        row("monthly day 31 on May 31") << month << "每月 31 号"
                                        << ""
                                        << ""
                                        << "2016-05-31 08:00:00.000" << R::Due << true;
        // A one-time plan's play date is a full date; any other date gives NotThisDay.
        row("one-time today") << once << "2016-03-28"
                              << ""
                              << ""
                              << "2016-03-28 08:00:00.000" << R::Due << true;
        row("one-time tomorrow") << once << "2016-03-29"
                                 << ""
                                 << ""
                                 << "2016-03-28 08:00:00.000" << R::NotThisDay << false;
        // The limit range holds a plan back from its first day to its last, both included, with
        // reason Limit; the days just outside it are due.
        row("due the day before the range") << day << "每天"
                                            << "2016-05-01..2016-05-03"
                                            << ""
                                            << "2016-04-30 08:00:00.000" << R::Due << true;
        row("held back on the first day") << day << "每天"
                                          << "2016-05-01..2016-05-03"
                                          << ""
                                          << "2016-05-01 08:00:00.000" << R::Limit << false;
        row("held back on the last day") << day << "每天"
                                         << "2016-05-01..2016-05-03"
                                         << ""
                                         << "2016-05-03 08:00:00.000" << R::Limit << false;
        row("due the day after the range") << day << "每天"
                                           << "2016-05-01..2016-05-03"
                                           << ""
                                           << "2016-05-04 08:00:00.000" << R::Due << true;
        row("weekly held back in its range") << week << "周一"
                                             << "2016-03-28..2016-03-28"
                                             << ""
                                             << "2016-03-28 08:00:00.000" << R::Limit << false;
        // Month 13 cannot be read, so the range is ignored and the plan stays due inside the dates
        // it seems to name.
        row("an unreadable range holds nothing back") << day << "每天"
                                                      << "2016-13-01..2016-05-03"
                                                      << ""
                                                      << "2016-05-01 08:00:00.000" << R::Due << true;
        // One-time plans are not held back by a range, even one that covers their date.
        row("one-time ignores a range") << once << "2016-03-28"
                                        << "2016-03-28..2016-03-28"
                                        << ""
                                        << "2016-03-28 08:00:00.000" << R::Due << true;
        // A holiday's begin and end days both count, and a holiday holds back daily, weekly and
        // monthly plans with reason Holiday and its name.
        row("holiday today holds daily back") << day << "每天"
                                              << ""
                                              << "已启用 2016-03-28 2016-03-28"
                                              << "2016-03-28 08:00:00.000" << R::Holiday << false;
        row("holiday holds monthly back") << month << "每月 28 号"
                                          << ""
                                          << "已启用 2016-03-01 2016-03-28"
                                          << "2016-03-28 08:00:00.000" << R::Holiday << false;
        row("holiday starting today") << week << "周一"
                                      << ""
                                      << "已启用 2016-03-28 2016-04-03"
                                      << "2016-03-28 08:00:00.000" << R::Holiday << false;
        // One-time plans ring on a holiday.
        row("holiday leaves one-time alone") << once << "2016-03-28"
                                             << ""
                                             << "已启用 2016-03-28 2016-03-28"
                                             << "2016-03-28 08:00:00.000" << R::Due << true;
        // Only an enabled holiday holds plans back; one that ended the day before leaves today
        // alone.
        row("disabled holiday") << day << "每天"
                                << ""
                                << "已禁用 2016-03-28 2016-03-28"
                                << "2016-03-28 08:00:00.000" << R::Due << true;
        row("holiday ended yesterday") << day << "每天"
                                       << ""
                                       << "已启用 2016-03-20 2016-03-27"
                                       << "2016-03-28 08:00:00.000" << R::Due << true;
    }
    void dueRules() {
        QFETCH(QString, type);
        QFETCH(QString, playDate);
        QFETCH(QString, limit);
        QFETCH(QString, holiday);
        QFETCH(QString, now);
        QFETCH(TDayReason, reason);
        QFETCH(bool, due);
        // Splitting an empty limit gives one element, so range[1] is only read when a limit was
        // given.
        const QStringList range = limit.split(QStringLiteral(".."));
        // Begin 08:00:00, end 08:45:00 and enabled for every row; only the type, play date and
        // limits vary.
        const TPlanRecord plan{QStringLiteral("1"),
                               type,
                               kStatusEnabled,
                               QStringLiteral("铃"),
                               playDate,
                               QStringLiteral("08:00:00"),
                               QStringLiteral("08:45:00"),
                               QStringLiteral("/m.mp3"),
                               limit.isEmpty() ? kNoLimit : range[0],
                               limit.isEmpty() ? kNoLimit : range[1]};
        TCalendar calendar;
        if (!holiday.isEmpty()) {
            const QStringList h = holiday.split(QLatin1Char(' '));
            // The row's holiday text is "status begin end"; it becomes one holiday with id "1" and
            // the name 假, which is the name the verdict must report.
            calendar.Holidays.push_back({QStringLiteral("1"), h[0], QStringLiteral("假"), h[1], h[2]});
        }
        // Milliseconds are parsed so the edges of the second can be tested; FallsDue gets the time
        // as text in kTimeFormat.
        const QDateTime at = QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        const TDayVerdict verdict = DayVerdict(plan, at.date(), calendar);
        QCOMPARE(verdict.Reason, reason);
        // HolidayName is filled only when a holiday is the reason.
        QCOMPARE(verdict.HolidayName, reason == TDayReason::Holiday ? QStringLiteral("假") : QString());
        QCOMPARE(FallsDue(plan, at.date(), at.time().toString(kTimeFormat), calendar), due);
    }

    // The checker applies the same rules to the loaded lists.
    void theCheckerQueuesWhatTheRulesSay() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("日"), kEveryDay, QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeWeek, QStringLiteral("周一"), QStringLiteral("周一"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeWeek, QStringLiteral("周二"), QStringLiteral("周二"), QStringLiteral("08:00:00"));
        // This monthly plan's limit covers 2016-03-28 itself, so it is held back that day.
        f.AddPlan(kPlanTypeMonth, QStringLiteral("月"), QStringLiteral("每月 28 号"), QStringLiteral("08:00:00"),
                  QStringLiteral("09:00:00"), QStringLiteral("2016-03-28"), QStringLiteral("2016-03-28"));
        f.AddPlan(kPlanTypeOnce, QStringLiteral("次"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.LoadAll();
        f.Checker.Tick();
        // The fixture's clock stands at 2016-03-28 08:00:00, as these assertions need. The Tuesday
        // plan is not due and the monthly one is limited; the others queue one-time, then daily,
        // then weekly.
        QCOMPARE(f.Playing(), (QStringList{"次", "日", "周一"}));

        // A holiday added and its list reloaded holds the recurring ones back the next day.
        f.AddHoliday(kStatusEnabled, QStringLiteral("2016-03-29"), QStringLiteral("2016-03-29"));
        // The checker only sees the new holiday after the lists are loaded again; ClearQueue drops
        // the first day's entries so Playing shows only what the next tick adds.
        f.LoadAll();
        f.ClearQueue();
        // On Tuesday the "周二" plan would be due, but the holiday holds all recurring plans back,
        // and the one-time plan belongs to the 28th.
        f.At(QStringLiteral("2016-03-29 08:00:00"));
        f.Checker.Tick();
        QVERIFY(f.Checker.IsHolidayToday());
        QCOMPARE(f.Playing(), QStringList{});
    }

    void disabledPlansAreNeverDue() {
        TSchedulerFixture f;
        // Each kind is added disabled; the one-time plan is dated today and the others are given
        // kEveryDay, so the status alone keeps them out.
        for (const QString& type : {kPlanTypeOnce, kPlanTypeDay, kPlanTypeWeek, kPlanTypeMonth})
            f.AddPlan(type, type, type == kPlanTypeOnce ? QStringLiteral("2016-03-28") : kEveryDay,
                      QStringLiteral("08:00:00"), QStringLiteral("09:00:00"), kNoLimit, kNoLimit, kStatusDisabled);
        f.LoadAll();
        f.Checker.Tick();
        QCOMPARE(f.Playing().size(), 0);
    }

    // The two one-time plans at 08:00 are queued in the order they were added and marked waiting,
    // both in the queue and in the database. They leave the one-time list, where only the 09:00
    // plan stays. The apostrophe in 甲's checks that a quote survives the status update.
    void oneTimePlansWaitLeaveTheirListAndAreAllQueued() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeOnce, QStringLiteral("甲's"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeOnce, QStringLiteral("乙"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeOnce, QStringLiteral("丙"), QStringLiteral("2016-03-28"), QStringLiteral("09:00:00"));
        f.LoadAll();
        f.Checker.Tick();
        QCOMPARE(f.Playing(), (QStringList{QStringLiteral("甲's"), QStringLiteral("乙")}));
        QCOMPARE(f.Playing(3), (QStringList{kStatusWaiting, kStatusWaiting}));
        // Column 0 holds the ids the plans were given, in the order they were added.
        QCOMPARE(f.Playing(0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(f.StoredStatus(QStringLiteral("甲's")), kStatusWaiting);
        QCOMPARE(f.StoredStatus(QStringLiteral("乙")), kStatusWaiting);
        QCOMPARE(f.Lists.FOnceAdapter.RowCount(), 1);
        QCOMPARE(f.Lists.FOnceAdapter.GetCell(4, 0), QStringLiteral("丙"));
        // Later ticks of the same second queue nothing more.
        f.AtMs(QStringLiteral("2016-03-28 08:00:00"), 667);
        f.Checker.Tick();
        QCOMPARE(f.Playing().size(), 2);
        QVERIFY(f.Boxes->Shown().empty());
    }

    // The first tick since start-up comes one second late and catch-up is off, so the plan is not
    // queued and its stored status stays enabled.
    void aMissedSecondIsNeverCaughtUp() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeOnce, QStringLiteral("甲"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.LoadAll();
        f.At(QStringLiteral("2016-03-28 08:00:01"));
        f.Checker.Tick();
        QCOMPARE(f.Playing().size(), 0);
        QCOMPARE(f.StoredStatus(QStringLiteral("甲")), kStatusEnabled);
    }

    void kindsDueInOneSecondQueueInOrderOnce() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeMonth, QStringLiteral("月"), QStringLiteral("每月 28 号"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeWeek, QStringLiteral("周"), QStringLiteral("周一"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("日"), kEveryDay, QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeOnce, QStringLiteral("次"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.LoadAll();
        // Three ticks at 2, 336 and 669 ms fall in one second. Each plan is queued once, one-time
        // first, then daily, weekly and monthly, although the monthly plan was added first.
        for (int ms : {2, 336, 669}) {
            f.AtMs(QStringLiteral("2016-03-28 08:00:00"), ms);
            f.Checker.Tick();
        }
        QCOMPARE(f.Playing(), (QStringList{"次", "日", "周", "月"}));
        QCOMPARE(f.Playing(2), (QStringList{kPlanTypeOnce, kPlanTypeDay, kPlanTypeWeek, kPlanTypeMonth}));
    }

    // Within one second plans are queued in the order they were loaded, whatever order their list shows.
    void sortingAPlanListChangesNothingThatRings() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("乙"), kEveryDay, QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("甲"), kEveryDay, QStringLiteral("08:00:00"));
        f.LoadAll();
        TVirtualTreeAdapter& shown = f.Lists.FDayAdapter;
        // Sorting by name shows 甲 first, while the checker still queues 乙 first, as it was loaded.
        shown.HeaderClick(static_cast<int>(TPlanCell::PlanName));
        QCOMPARE(shown.GetCell(TPlanCell::PlanName, 0), QStringLiteral("甲"));
        f.Checker.Tick();
        QCOMPARE(f.Playing(), (QStringList{"乙", "甲"}));
        // The list keeps the order the person chose; the schedule's plans keep theirs.
        QCOMPARE(shown.GetCell(TPlanCell::PlanName, 0), QStringLiteral("甲"));
    }

    // Two daily plans named 铃 at 08:00 and 09:00, and a weekly 铃 at 09:00.
    void anEntryOfTheSameKindAndNameBlocksQueueing() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("铃"), kEveryDay, QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("铃"), kEveryDay, QStringLiteral("09:00:00"));
        f.AddPlan(kPlanTypeWeek, QStringLiteral("铃"), QStringLiteral("周一"), QStringLiteral("09:00:00"));
        f.LoadAll();
        f.Checker.Tick();
        // The 08:00 entry is marked Playing and stays in the queue. At 09:00 the daily 铃 finds an
        // entry of its kind and name and is held back, while the weekly one of the same name is
        // queued, so the types read daily, weekly.
        f.State.SetRunStatus(f.State.Queue().front().Seq, TRunStatus::Playing);
        f.At(QStringLiteral("2016-03-28 09:00:00"));
        f.Checker.Tick();
        // The daily plan of the same name is held back; the weekly one is another kind.
        QCOMPARE(f.Playing(2), (QStringList{kPlanTypeDay, kPlanTypeWeek}));
    }

    // What a check finds after the previous check examined `last`: late plans are caught up within a minute,
    // or further with the catch-up setting, as long as their end time has not come.
    void lateChecksCatchUp_data() {
        QTest::addColumn<QString>("last"); // empty: the first check since start-up
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("catchUp");
        QTest::addColumn<QStringList>("queued");
        const QStringList both{"八点", "八点零五"};
        // Two plans: 八点, one-time at 08:00:00 ending 08:00:10, and 八点零五, daily at 08:00:05 ending
        // 09:00:00. A tick covers the seconds after the last check up to now: from 07:59:59 to
        // 08:00:01 the 08:00:00 second is crossed, and 08:00:05 is not yet reached.
        QTest::newRow("stalled 2 s over a begin second") << "07:59:59"
                                                         << "08:00:01" << false << QStringList{"八点"};
        QTest::newRow("stalled 60 s") << "07:59:05"
                                      << "08:00:05" << false << both;
        // A gap of 61 s is too long to catch up, so 八点 is skipped though it is only 5 s late; 八点零五
        // is queued because its second is now.
        QTest::newRow("stalled 61 s") << "07:59:04"
                                      << "08:00:05" << false << QStringList{"八点零五"};
        QTest::newRow("in begin-time order") << "07:59:59"
                                             << "08:00:06" << false << both;
        // A gap of 2 min 6 s without catch-up queues nothing, not even 八点零五 one second after its
        // begin.
        QTest::newRow("a gap over a minute is not caught up") << "07:58:00"
                                                              << "08:00:06" << false << QStringList{};
        QTest::newRow("a gap over a minute with catch-up") << "07:58:00"
                                                           << "08:00:06" << true << both;
        // At 08:00:10 the end time of 八点 has come, so it is no longer caught up.
        QTest::newRow("not after the end time") << "07:59:59"
                                                << "08:00:10" << false << QStringList{"八点零五"};
        // With no earlier check only the catch-up setting brings late plans in; at 08:00:12 八点 has
        // ended and only 八点零五 is left.
        QTest::newRow("start-up") << ""
                                  << "08:00:06" << false << QStringList{};
        QTest::newRow("start-up with catch-up") << ""
                                                << "08:00:06" << true << both;
        QTest::newRow("start-up with catch-up, one ended") << ""
                                                           << "08:00:12" << true << QStringList{"八点零五"};
        // A last check the evening before with catch-up on covers the night up to now.
        QTest::newRow("after a night's sleep with catch-up") << "2016-03-27 22:00:00"
                                                             << "08:00:06" << true << both;
        // The clock moved back from 08:10:00 to 08:00:06 queues nothing.
        QTest::newRow("clock set back") << "08:10:00"
                                        << "08:00:06" << false << QStringList{};
    }
    void lateChecksCatchUp() {
        QFETCH(QString, last);
        QFETCH(QString, now);
        QFETCH(bool, catchUp);
        QFETCH(QStringList, queued);
        TSchedulerFixture f;
        // The plan at 08:00:00 ends at 08:00:10; the one at 08:00:05 runs to 09:00:00.
        f.AddPlan(kPlanTypeDay, QStringLiteral("八点零五"), kEveryDay, QStringLiteral("08:00:05"),
                  QStringLiteral("09:00:00"));
        f.AddPlan(kPlanTypeOnce, QStringLiteral("八点"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"),
                  QStringLiteral("08:00:10"));
        f.LoadAll();
        f.Checker.SetCatchUp(catchUp);
        if (!last.isEmpty()) {
            // A last time with a space is a full date and time; otherwise it is read as a time on
            // 2016-03-28.
            f.At(last.contains(u' ') ? last : QStringLiteral("2016-03-28 ") + last);
            f.Checker.Tick();
        }
        f.At(QStringLiteral("2016-03-28 ") + now);
        f.Checker.Tick();
        QCOMPARE(f.Playing(), queued);
        // The one-time plan's stored status turns waiting exactly when it is queued.
        QCOMPARE(f.StoredStatus(QStringLiteral("八点")),
                 queued.contains(QStringLiteral("八点")) ? kStatusWaiting : kStatusEnabled);
    }

    // Each occurrence is queued once a day, whatever became of its entry; the next day it is due again.
    void anOccurrenceIsQueuedOnce_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("playDate");
        QTest::newRow("daily") << kPlanTypeDay << kEveryDay;
        QTest::newRow("weekly") << kPlanTypeWeek << QStringLiteral("周一、二");
        QTest::newRow("monthly") << kPlanTypeMonth << QStringLiteral("每月 28 号");
    }
    void anOccurrenceIsQueuedOnce() {
        QFETCH(QString, type);
        QFETCH(QString, playDate);
        TSchedulerFixture f;
        f.AddPlan(type, QStringLiteral("铃"), playDate, QStringLiteral("08:00:00"), QStringLiteral("08:30:00"));
        f.LoadAll();
        f.AtMs(QStringLiteral("2016-03-28 08:00:00"), 2);
        f.Checker.Tick();
        QCOMPARE(f.Playing(), QStringList{QStringLiteral("铃")});
        // The entry leaves within its second (failed, stopped, a very short music): not queued again.
        f.ClearQueue();
        for (int ms : {336, 669}) {
            f.AtMs(QStringLiteral("2016-03-28 08:00:00"), ms);
            f.Checker.Tick();
        }
        QCOMPARE(f.Playing(), QStringList{});
        // The clock set back 30 s passes the second again.
        f.At(QStringLiteral("2016-03-28 07:59:40"));
        f.Checker.Tick();
        for (int s = 50; s < 60; ++s) {
            f.At(QStringLiteral("2016-03-28 07:59:%1").arg(s));
            f.Checker.Tick();
        }
        f.At(QStringLiteral("2016-03-28 08:00:00"));
        f.Checker.Tick();
        QCOMPARE(f.Playing(), QStringList{});
        // Another day is another occurrence (the 28th of April is a Thursday, so weekly plans fall out).
        f.At(type == kPlanTypeMonth ? QStringLiteral("2016-04-28 08:00:00") : QStringLiteral("2016-03-29 08:00:00"));
        f.Checker.Tick();
        QCOMPARE(f.Playing(), QStringList{QStringLiteral("铃")});
    }

    void runsLoggedTodayAreNotPlayedAgainAfterARestart() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("铃"), kEveryDay, QStringLiteral("08:00:00"),
                  QStringLiteral("09:00:00"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("歌"), kEveryDay, QStringLiteral("08:00:05"),
                  QStringLiteral("09:00:00"));
        f.LoadAll();
        // The first daily plan loaded is 铃, the record the log rows are written for.
        TPlanRecord bell = f.State.Plans(TPlanKind::Day).front();
        f.At(QStringLiteral("2016-03-27 08:00:03")); // yesterday's run does not count
        f.RunLog.AddLog(bell, kStatusDone);
        f.At(QStringLiteral("2016-03-28 08:00:03"));
        f.RunLog.AddLog(bell, kStatusDone);
        // 铃 has two rows today and one on the 27th; 歌 has none.
        f.RunLog.AddLog(bell, kStatusUserStopped); // one run may leave more than one log row

        // Restarted at 08:10 with catch-up on: only the plan that has not run today plays.
        TPlanChecker restarted(f.State, f.Clock);
        restarted.SetCatchUp(true);
        f.At(QStringLiteral("2016-03-28 08:10:00"));
        restarted.RememberLoggedRuns();
        restarted.Tick();
        QCOMPARE(f.Playing(), QStringList{QStringLiteral("歌")});
    }

    // No plans and no holidays: a tick queues nothing and does not report a holiday today.
    void emptyListsDoNothing() {
        TSchedulerFixture f;
        f.LoadAll();
        f.Checker.Tick();
        QCOMPARE(f.Playing().size(), 0);
        QVERIFY(!f.Checker.IsHolidayToday());
    }
};

QTEST_GUILESS_MAIN(TestPlanCheck)
#include "tst_plancheck.moc"
