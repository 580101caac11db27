#include "uSchedulerFixture.h"

class TestPlanCheck : public QObject {
    Q_OBJECT

private slots:
    void dueRules_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("playDate");
        QTest::addColumn<QString>("limit");   // "begin..end" or empty
        QTest::addColumn<QString>("holiday"); // "status begin end" or empty
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("due");
        const QString day = kPlanTypeDay, week = kPlanTypeWeek, month = kPlanTypeMonth, once = kPlanTypeOnce;
        QTest::newRow("daily at the start of its second") << day << "每天"
                                                          << ""
                                                          << ""
                                                          << "2016-03-28 08:00:00" << 0 << true;
        QTest::newRow("daily at the end of its second") << day << "每天"
                                                        << ""
                                                        << ""
                                                        << "2016-03-28 08:00:00" << 999 << true;
        QTest::newRow("daily a second early") << day << "每天"
                                              << ""
                                              << ""
                                              << "2016-03-28 07:59:59" << 999 << false;
        QTest::newRow("daily a second late") << day << "每天"
                                             << ""
                                             << ""
                                             << "2016-03-28 08:00:01" << 0 << false;
        QTest::newRow("weekly sunday on sunday") << week << "周日"
                                                 << ""
                                                 << ""
                                                 << "2016-03-27 08:00:00" << 0 << true;
        QTest::newRow("weekly sunday on monday") << week << "周日"
                                                 << ""
                                                 << ""
                                                 << "2016-03-28 08:00:00" << 0 << false;
        QTest::newRow("weekly mon-tue on tuesday") << week << "周一、二"
                                                   << ""
                                                   << ""
                                                   << "2016-03-29 08:00:00" << 0 << true;
        QTest::newRow("weekly mon-tue on wednesday") << week << "周一、二"
                                                     << ""
                                                     << ""
                                                     << "2016-03-30 08:00:00" << 0 << false;
        QTest::newRow("monthly day 1 on the 1st") << month << "每月 1 号"
                                                  << ""
                                                  << ""
                                                  << "2016-04-01 08:00:00" << 0 << true;
        QTest::newRow("monthly day 1 on the 11th") << month << "每月 1 号"
                                                   << ""
                                                   << ""
                                                   << "2016-04-11 08:00:00" << 0 << false;
        QTest::newRow("monthly day 31 on April 30") << month << "每月 31 号"
                                                    << ""
                                                    << ""
                                                    << "2016-04-30 08:00:00" << 0 << false;
        QTest::newRow("monthly day 31 on May 31") << month << "每月 31 号"
                                                  << ""
                                                  << ""
                                                  << "2016-05-31 08:00:00" << 0 << true;
        QTest::newRow("one-time today") << once << "2016-03-28"
                                        << ""
                                        << ""
                                        << "2016-03-28 08:00:00" << 0 << true;
        QTest::newRow("one-time tomorrow") << once << "2016-03-29"
                                           << ""
                                           << ""
                                           << "2016-03-28 08:00:00" << 0 << false;
        QTest::newRow("due the day before the range") << day << "每天"
                                                      << "2016-05-01..2016-05-03"
                                                      << ""
                                                      << "2016-04-30 08:00:00" << 0 << true;
        QTest::newRow("held back on the first day") << day << "每天"
                                                    << "2016-05-01..2016-05-03"
                                                    << ""
                                                    << "2016-05-01 08:00:00" << 0 << false;
        QTest::newRow("held back on the last day") << day << "每天"
                                                   << "2016-05-01..2016-05-03"
                                                   << ""
                                                   << "2016-05-03 08:00:00" << 0 << false;
        QTest::newRow("due the day after the range") << day << "每天"
                                                     << "2016-05-01..2016-05-03"
                                                     << ""
                                                     << "2016-05-04 08:00:00" << 0 << true;
        QTest::newRow("weekly held back in its range") << week << "周一"
                                                       << "2016-03-28..2016-03-28"
                                                       << ""
                                                       << "2016-03-28 08:00:00" << 0 << false;
        QTest::newRow("holiday today holds daily back") << day << "每天"
                                                        << ""
                                                        << "已启用 2016-03-28 2016-03-28"
                                                        << "2016-03-28 08:00:00" << 0 << false;
        QTest::newRow("holiday holds monthly back") << month << "每月 28 号"
                                                    << ""
                                                    << "已启用 2016-03-01 2016-03-28"
                                                    << "2016-03-28 08:00:00" << 0 << false;
        QTest::newRow("holiday starting today") << week << "周一"
                                                << ""
                                                << "已启用 2016-03-28 2016-04-03"
                                                << "2016-03-28 08:00:00" << 0 << false;
        QTest::newRow("holiday leaves one-time alone") << once << "2016-03-28"
                                                       << ""
                                                       << "已启用 2016-03-28 2016-03-28"
                                                       << "2016-03-28 08:00:00" << 0 << true;
        QTest::newRow("disabled holiday") << day << "每天"
                                          << ""
                                          << "已禁用 2016-03-28 2016-03-28"
                                          << "2016-03-28 08:00:00" << 0 << true;
        QTest::newRow("holiday ended yesterday") << day << "每天"
                                                 << ""
                                                 << "已启用 2016-03-20 2016-03-27"
                                                 << "2016-03-28 08:00:00" << 0 << true;
    }
    void dueRules() {
        QFETCH(QString, type);
        QFETCH(QString, playDate);
        QFETCH(QString, limit);
        QFETCH(QString, holiday);
        QFETCH(QString, now);
        QFETCH(int, ms);
        QFETCH(bool, due);
        TSchedulerFixture f;
        const QStringList range = limit.split(QStringLiteral(".."));
        f.AddPlan(type, QStringLiteral("铃"), playDate, QStringLiteral("08:00:00"), QStringLiteral("08:45:00"),
                  limit.isEmpty() ? kNoLimit : range[0], limit.isEmpty() ? kNoLimit : range[1]);
        if (!holiday.isEmpty()) {
            const QStringList h = holiday.split(QLatin1Char(' '));
            f.AddHoliday(h[0], h[1], h[2]);
        }
        f.LoadAll();
        f.AtMs(now, ms);
        f.Checker.Tick();
        QCOMPARE(f.Playing(), due ? QStringList{QStringLiteral("铃")} : QStringList{});
    }

    void disabledPlansAreNeverDue() {
        TSchedulerFixture f;
        for (const QString& type : {kPlanTypeOnce, kPlanTypeDay, kPlanTypeWeek, kPlanTypeMonth})
            f.AddPlan(type, type, type == kPlanTypeOnce ? QStringLiteral("2016-03-28") : kEveryDay,
                      QStringLiteral("08:00:00"), QStringLiteral("09:00:00"), kNoLimit, kNoLimit, kStatusDisabled);
        f.LoadAll();
        f.Checker.Tick();
        QCOMPARE(f.State.FPlayingAdapter.RowCount(), 0);
    }

    void oneTimePlansWaitLeaveTheirListAndAreAllQueued() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeOnce, QStringLiteral("甲's"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeOnce, QStringLiteral("乙"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeOnce, QStringLiteral("丙"), QStringLiteral("2016-03-28"), QStringLiteral("09:00:00"));
        f.LoadAll();
        f.Checker.Tick();
        QCOMPARE(f.Playing(), (QStringList{QStringLiteral("甲's"), QStringLiteral("乙")}));
        QCOMPARE(f.Playing(3), (QStringList{kStatusWaiting, kStatusWaiting}));
        QCOMPARE(f.Playing(0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(f.StoredStatus(QStringLiteral("甲's")), kStatusWaiting);
        QCOMPARE(f.StoredStatus(QStringLiteral("乙")), kStatusWaiting);
        QCOMPARE(f.State.FOnceAdapter.RowCount(), 1);
        QCOMPARE(f.State.FOnceAdapter.GetCell(4, 0), QStringLiteral("丙"));
        // Later ticks of the same second queue nothing more.
        f.AtMs(QStringLiteral("2016-03-28 08:00:00"), 667);
        f.Checker.Tick();
        QCOMPARE(f.State.FPlayingAdapter.RowCount(), 2);
        QVERIFY(f.Boxes->Shown().empty());
    }

    void aMissedSecondIsNeverCaughtUp() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeOnce, QStringLiteral("甲"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.LoadAll();
        f.At(QStringLiteral("2016-03-28 08:00:01"));
        f.Checker.Tick();
        QCOMPARE(f.State.FPlayingAdapter.RowCount(), 0);
        QCOMPARE(f.StoredStatus(QStringLiteral("甲")), kStatusEnabled);
    }

    void kindsDueInOneSecondQueueInOrderOnce() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeMonth, QStringLiteral("月"), QStringLiteral("每月 28 号"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeWeek, QStringLiteral("周"), QStringLiteral("周一"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("日"), kEveryDay, QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeOnce, QStringLiteral("次"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.LoadAll();
        for (int ms : {2, 336, 669}) {
            f.AtMs(QStringLiteral("2016-03-28 08:00:00"), ms);
            f.Checker.Tick();
        }
        QCOMPARE(f.Playing(), (QStringList{"次", "日", "周", "月"}));
        QCOMPARE(f.Playing(2), (QStringList{kPlanTypeOnce, kPlanTypeDay, kPlanTypeWeek, kPlanTypeMonth}));
    }

    void anEntryOfTheSameKindAndNameBlocksQueueing() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("铃"), kEveryDay, QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("铃"), kEveryDay, QStringLiteral("09:00:00"));
        f.AddPlan(kPlanTypeWeek, QStringLiteral("铃"), QStringLiteral("周一"), QStringLiteral("09:00:00"));
        f.LoadAll();
        f.Checker.Tick();
        f.State.FPlayingAdapter.SetCell(3, 0, kStatusPlaying);
        f.At(QStringLiteral("2016-03-28 09:00:00"));
        f.Checker.Tick();
        // The daily plan of the same name is held back; the weekly one is another kind.
        QCOMPARE(f.Playing(2), (QStringList{kPlanTypeDay, kPlanTypeWeek}));
    }

    void emptyListsDoNothing() {
        TSchedulerFixture f;
        f.LoadAll();
        f.Checker.Tick();
        QCOMPARE(f.State.FPlayingAdapter.RowCount(), 0);
        QVERIFY(!f.Checker.IsHolidayToday());
    }
};

QTEST_GUILESS_MAIN(TestPlanCheck)
#include "tst_plancheck.moc"
