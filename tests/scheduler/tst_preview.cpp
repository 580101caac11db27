// The day preview and the next-bell line against what the plan check really queues, through the fixed clock.
#include "uDayPreview.h"
#include "uSchedulerFixture.h"
#include "uWorkdayList.h"

#include <QTest>

#include <set>

namespace {

// Collects plan names in list order, so a comparison against it checks the order of the entries as
// well as which plans are in them.
QStringList Names(const std::vector<TPreviewEntry>& entries) {
    QStringList names;
    for (const TPreviewEntry& e : entries)
        names << e.Plan.PlanName;
    return names;
}

// A school's year: lessons on weekdays, a daily bell, monthly and one-time plans, a holiday week with a
// make-up Sunday, and a plan held back for three days.
void FillYear(TSchedulerFixture& f) {
    f.AddPlan(kPlanTypeOnce, "开学典礼", "2016-08-31", "09:00:00");
    f.AddPlan(kPlanTypeOnce, "国庆演出", "2016-10-09", "07:59:00");
    // A disabled one-time plan on the same day as 国庆演出; the expected lists leave it out of both
    // Due and NotDue.
    f.AddPlan(kPlanTypeOnce, "已停的一次", "2016-10-09", "10:00:00", "23:59:59", kNoLimit, kNoLimit, kStatusDisabled);
    f.AddPlan(kPlanTypeDay, "起床", kEveryDay, "06:30:00");
    // 早读 is held back from 2016-09-01 to 2016-09-03: it is missing from the Due list of 09-01 and
    // is reported as 限制日期 on 09-02, but it rings on 09-05 and 10-09.
    f.AddPlan(kPlanTypeDay, "早读", kEveryDay, "07:30:00", "23:59:59", "2016-09-01", "2016-09-03");
    f.AddPlan(kPlanTypeWeek, "周一升旗", "周一", "07:45:00");
    f.AddPlan(kPlanTypeWeek, "上课", "周一、二、三、四、五", "08:00:00");
    f.AddPlan(kPlanTypeWeek, "周末音乐", "周六、日", "09:00:00");
    f.AddPlan(kPlanTypeMonth, "月末大扫除", "每月 31 号", "16:00:00");
    f.AddPlan(kPlanTypeMonth, "月初例会", "每月 1 号", "08:00:00");
    // Same second as 上课: one-time, daily, weekly, monthly order within it.
    f.AddPlan(kPlanTypeDay, "八点报时", kEveryDay, "08:00:00");
    // The holiday range includes 2016-10-09, but the enabled make-up row inserted next wins on
    // that day: the weekday plans ring there as on a Monday.
    f.AddHoliday(kStatusEnabled, "2016-10-01", "2016-10-09");
    // The disabled row would turn Wednesday 2016-08-31 into a Sunday, but the expected lists for
    // that date still have 上课 and not 周末音乐, so disabled workdays have no effect.
    f.Folder.Exec("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values "
                  "('已启用','国庆补班','2016-10-09','星期一'), ('已禁用','旧补班','2016-08-31','星期日')");
    // Plans and holidays come in through LoadAll; the workday rows written straight into
    // tb_Workday are read by the separate LoadWorkdays call.
    f.LoadAll();
    f.Scheduler.LoadWorkdays();
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT

private slots:
    void thePreviewListsWhatTheCheckQueues_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("due");
        QTest::newRow("holiday") << "2016-10-05" << QStringList{};
        // Due entries are sorted by begin time. At 08:00:00 the daily 八点报时 comes before the weekly
        // 上课, and 周一升旗 rings because the make-up Sunday counts as a Monday.
        QTest::newRow("make-up day") << "2016-10-09"
                                     << QStringList{"起床", "早读", "周一升旗", "国庆演出", "八点报时", "上课"};
        QTest::newRow("a month's 31st") << "2016-08-31"
                                        << QStringList{"起床", "早读", "八点报时", "上课", "开学典礼", "月末大扫除"};
        QTest::newRow("limit range's first day") << "2016-09-01" << QStringList{"起床", "八点报时", "上课", "月初例会"};
        QTest::newRow("ordinary day") << "2016-09-05" << QStringList{"起床", "早读", "周一升旗", "八点报时", "上课"};
    }
    void thePreviewListsWhatTheCheckQueues() {
        QFETCH(QString, date);
        QFETCH(QStringList, due);
        TSchedulerFixture f;
        FillYear(f);
        const QDate day = QDate::fromString(date, kDateFormat);
        const TDayPreview preview = PreviewDay(f.State.AllPlans(), day, f.State.Calendar());
        QCOMPARE(Names(preview.Due), due);

        // The running check, one tick in every begin second of the day.
        std::set<QString> seconds;
        for (const TPlanRecord& plan : f.State.AllPlans())
            seconds.insert(plan.BeginTime);
        for (const QString& second : seconds) {
            f.At(date + " " + second);
            f.Checker.Tick();
        }
        // The queue has to match the preview in both content and order.
        QCOMPARE(f.Playing(), due);
    }

    void theReasonsOfThePlansThatDoNotRing_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("reasons");
        // Only enabled plans that do not ring are listed (not the disabled one-time plan), by begin time.
        QTest::newRow("make-up Sunday") << "2016-10-09"
                                        << QStringList{"月初例会:不是这一天", "开学典礼:不是这一天",
                                                       "周末音乐:调休上班日 (按星期一)", "月末大扫除:不是这一天"};
        QTest::newRow("limit range") << "2016-09-02" << QStringList{"早读:限制日期",        "周一升旗:不是这一天",
                                                                    "国庆演出:不是这一天",  "月初例会:不是这一天",
                                                                    "开学典礼:不是这一天",  "周末音乐:不是这一天",
                                                                    "月末大扫除:不是这一天"};
        // A holiday reason is given only to plans that would otherwise ring. Plans that are off
        // that weekday or month day keep the 不是这一天 reason.
        QTest::newRow("holiday") << "2016-10-05"
                                 << QStringList{"起床:节假日: 假",      "早读:节假日: 假",     "周一升旗:不是这一天",
                                                "国庆演出:不是这一天",  "八点报时:节假日: 假", "上课:节假日: 假",
                                                "月初例会:不是这一天",  "开学典礼:不是这一天", "周末音乐:不是这一天",
                                                "月末大扫除:不是这一天"};
    }
    void theReasonsOfThePlansThatDoNotRing() {
        QFETCH(QString, date);
        QFETCH(QStringList, reasons);
        TSchedulerFixture f;
        FillYear(f);
        const TDayPreview preview =
            PreviewDay(f.State.AllPlans(), QDate::fromString(date, kDateFormat), f.State.Calendar());
        QStringList shown;
        for (const TPreviewEntry& e : preview.NotDue)
            shown << e.Plan.PlanName + ":" + ReasonText(e.Verdict);
        QCOMPARE(shown, reasons);
    }

    void theNextBell_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("text");
        // Two plans begin at 08:00:00, and only the first in order, the daily 八点报时, is named.
        QTest::newRow("later today") << "2016-09-05 07:59:59"
                                     << "下一次播放: 今天 08:00:00 八点报时";
        // A plan that begins in the current second does not count, so the search goes on to the
        // next day.
        QTest::newRow("in the bell's own second") << "2016-09-05 08:00:00"
                                                  << "下一次播放: 明天 06:30:00 起床";
        // The days from 10-01 to 10-08 are holidays, so the next bell is on the make-up day.
        // Because that is more than a day ahead, the date is written out instead of 今天 or 明天.
        QTest::newRow("across midnight") << "2016-09-30 23:59:59"
                                         << "下一次播放: 2016-10-09 06:30:00 起床";
        QTest::newRow("month end") << "2016-08-31 15:00:00"
                                   << "下一次播放: 今天 16:00:00 月末大扫除";
        QTest::newRow("last of the month to the first") << "2016-08-31 16:00:01"
                                                        << "下一次播放: 明天 06:30:00 起床";
    }
    void theNextBell() {
        QFETCH(QString, now);
        QFETCH(QString, text);
        TSchedulerFixture f;
        FillYear(f);
        const QDateTime at = QDateTime::fromString(now, kDateTimeFormat);
        // at.date() is the reference day that NextBellText uses to choose between 今天, 明天 and a
        // full date.
        QCOMPARE(NextBellText(NextBell(f.State.AllPlans(), f.State.Calendar(), at), at.date()), text);
    }

    void noBellWhenEverythingIsDisabledOrPast() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, "停了", kEveryDay, "08:00:00", "23:59:59", kNoLimit, kNoLimit, kStatusDisabled);
        f.AddPlan(kPlanTypeOnce, "过去的", "2016-03-27", "08:00:00");
        // Held back every day of the coming year and more.
        f.AddPlan(kPlanTypeWeek, "长假", "周一", "08:00:00", "23:59:59", "2016-01-01", "2018-01-01");
        f.LoadAll();
        const QDateTime now(QDate(2016, 3, 28), QTime(7, 0));
        QCOMPARE(NextBellText(NextBell(f.State.AllPlans(), f.State.Calendar(), now), now.date()), "下一次播放: 无");
        // A month-day plan for the 31st is found in the next month that has one.
        f.AddPlan(kPlanTypeMonth, "三十一", "每月 31 号", "08:00:00");
        f.LoadAll();
        // April 2016 has no 31st, so the first match after April 1 is May 31.
        const QDateTime april(QDate(2016, 4, 1), QTime(7, 0));
        QCOMPARE(NextBellText(NextBell(f.State.AllPlans(), f.State.Calendar(), april), april.date()),
                 "下一次播放: 2016-05-31 08:00:00 三十一");
    }
};

QTEST_GUILESS_MAIN(TestPreview)
#include "tst_preview.moc"
