// Make-up workdays (调休上班日) in the due rules and in the plan check through the fixed clock.
#include "uSqlLiteral.h"
#include "uDueRules.h"
#include "uSchedulerFixture.h"
#include "uWorkdayList.h"

#include <QTest>

namespace {

// 2016-10-01 (Saturday) to 2016-10-09 (Sunday) off; the Sunday is worked as a Monday, the Saturday before the
// week (2016-09-24) as a Friday.
TCalendar HolidayWeek(const QString& workdayStatus) {
    TCalendar calendar;
    calendar.Holidays.push_back({"1", kStatusEnabled, "国庆节", "2016-10-01", "2016-10-09"});
    // The make-up day's weekday is written in the 星期 form; the unreadable-weekday test below swaps
    // in the 周 form that plans use in PlayDate, and a workday with it counts for nothing.
    calendar.Workdays.push_back({"1", workdayStatus, "国庆补班", "2016-10-09", "星期一"});
    calendar.Workdays.push_back({"2", workdayStatus, "中秋补班", "2016-09-24", "星期五"});
    return calendar;
}

// Builds one enabled plan, 08:00:00 to 08:45:00, with ID "1" and the name 课; only the kind, the
// play date and the limit dates vary between rows.
TPlanRecord Plan(const QString& type, const QString& playDate, const QString& limitBegin = kNoLimit,
                 const QString& limitEnd = kNoLimit) {
    return {"1", type, kStatusEnabled, "课", playDate, "08:00:00", "08:45:00", "/a.mp3", limitBegin, limitEnd};
}

} // namespace

// Lets TDayReason be a column in QTest data and be read back with QFETCH.
Q_DECLARE_METATYPE(TDayReason)

class TestWorkdays : public QObject {
    Q_OBJECT

private slots:
    void dayVerdict_data() {
        QTest::addColumn<QString>("workdayStatus");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("playDate");
        QTest::addColumn<QString>("limitBegin");
        QTest::addColumn<QString>("date");
        QTest::addColumn<TDayReason>("reason");
        // The weekday the day is rung as: 1 for Monday, 5 for Friday, 0 when no enabled make-up
        // workday falls on the date.
        QTest::addColumn<int>("asWeekDay");
        const QString on = kStatusEnabled;
        const QString off = kStatusDisabled;
        const QString no = kNoLimit;
        using R = TDayReason;
        // 2016-10-09 is a Sunday inside the holiday; the enabled workday turns it into a Monday,
        // so a Monday plan is due and asWeekDay is 1.
        QTest::newRow("make-up Sunday: Monday plan")
            << on << kPlanTypeWeek << "周一、三" << no << "2016-10-09" << R::Due << 1;
        // A plan for the real weekday (Sunday) is held back with the Workday reason, not the
        // Holiday one.
        QTest::newRow("make-up Sunday: Sunday plan")
            << on << kPlanTypeWeek << "周六、日" << no << "2016-10-09" << R::Workday << 1;
        QTest::newRow("make-up Sunday: daily") << on << kPlanTypeDay << "每天" << no << "2016-10-09" << R::Due << 1;
        // Monthly plans go by the real day of the month (9), not by the borrowed weekday.
        QTest::newRow("make-up Sunday: real day of month")
            << on << kPlanTypeMonth << "每月 9 号" << no << "2016-10-09" << R::Due << 1;
        QTest::newRow("make-up Sunday: other day of month")
            << on << kPlanTypeMonth << "每月 10 号" << no << "2016-10-09" << R::NotThisDay << 1;
        QTest::newRow("make-up Sunday: limit holds back") << on << kPlanTypeDay << "每天"
                                                          << "2016-10-09"
                                                          << "2016-10-09" << R::Limit << 1;
        QTest::newRow("make-up Sunday: one-time on it")
            << on << kPlanTypeOnce << "2016-10-09" << no << "2016-10-09" << R::Due << 1;
        QTest::newRow("make-up Sunday: one-time elsewhere")
            << on << kPlanTypeOnce << "2016-10-10" << no << "2016-10-09" << R::NotThisDay << 1;
        QTest::newRow("holiday beside it still holds")
            << on << kPlanTypeDay << "每天" << no << "2016-10-08" << R::Holiday << 0;
        QTest::newRow("make-up Saturday as Friday")
            << on << kPlanTypeWeek << "周五" << no << "2016-09-24" << R::Due << 5;
        QTest::newRow("make-up Saturday: Saturday plan")
            << on << kPlanTypeWeek << "周六" << no << "2016-09-24" << R::Workday << 5;
        // With the workday disabled, a Monday plan on the Sunday reports NotThisDay rather than
        // Holiday, while the Sunday and daily plans below report Holiday.
        QTest::newRow("disabled: Monday plan")
            << off << kPlanTypeWeek << "周一" << no << "2016-10-09" << R::NotThisDay << 0;
        QTest::newRow("disabled: Sunday plan")
            << off << kPlanTypeWeek << "周日" << no << "2016-10-09" << R::Holiday << 0;
        QTest::newRow("disabled: daily") << off << kPlanTypeDay << "每天" << no << "2016-10-09" << R::Holiday << 0;
        // 2016-09-24 lies outside the holiday, so a disabled workday leaves it an ordinary
        // Saturday and its Saturday plan is due.
        QTest::newRow("disabled: Saturday plan") << off << kPlanTypeWeek << "周六" << no << "2016-09-24" << R::Due << 0;
    }
    void dayVerdict() {
        QFETCH(QString, workdayStatus);
        QFETCH(QString, type);
        QFETCH(QString, playDate);
        QFETCH(QString, limitBegin);
        QFETCH(QString, date);
        QFETCH(TDayReason, reason);
        QFETCH(int, asWeekDay);
        const TPlanRecord plan = Plan(type, playDate, limitBegin, limitBegin == kNoLimit ? kNoLimit : limitBegin);
        const TDayVerdict verdict = DayVerdict(plan, QDate::fromString(date, kDateFormat), HolidayWeek(workdayStatus));
        QCOMPARE(verdict.Reason, reason);
        QCOMPARE(verdict.AsWeekDay, asWeekDay);
        // The holiday's name is filled in only when the holiday is the reason.
        QCOMPARE(verdict.HolidayName, reason == TDayReason::Holiday ? QString("国庆节") : QString());
    }

    void aWorkdayWithAnUnreadableWeekdayCountsForNothing() {
        TCalendar calendar = HolidayWeek(kStatusEnabled);
        calendar.Workdays[0].AsWeekDay = "周一";
        const TDayVerdict verdict = DayVerdict(Plan(kPlanTypeDay, kEveryDay), QDate(2016, 10, 9), calendar);
        QCOMPARE(verdict.Reason, TDayReason::Holiday);
        // WorkdayOn finds no workday for the date when its weekday cannot be read, so the holiday
        // stands.
        QVERIFY(WorkdayOn(QDate(2016, 10, 9), calendar) == nullptr);
    }

    // Through the plan check and the loaded lists, as the running program sees them.
    void theCheckRingsTheWorkdaysTimetable_data() {
        QTest::addColumn<QString>("workdayStatus");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QStringList>("queued");
        // Compared with IsHolidayToday after the tick: true when the holiday holds the day back.
        QTest::addColumn<bool>("heldBack");
        // The enabled make-up Sunday rings the daily plan and the Monday plan but not the Sunday
        // plan.
        QTest::newRow("make-up Sunday") << kStatusEnabled << "2016-10-09 08:00:00" << QStringList{"每天", "周一课"}
                                        << false;
        QTest::newRow("disabled make-up Sunday") << kStatusDisabled << "2016-10-09 08:00:00" << QStringList{} << true;
        QTest::newRow("holiday Saturday") << kStatusEnabled << "2016-10-08 08:00:00" << QStringList{} << true;
        // A week after the holiday the Sunday is ordinary again, so the Sunday plan rings.
        QTest::newRow("ordinary Sunday after")
            << kStatusEnabled << "2016-10-16 08:00:00" << QStringList{"每天", "周日课"} << false;
    }
    void theCheckRingsTheWorkdaysTimetable() {
        QFETCH(QString, workdayStatus);
        QFETCH(QString, at);
        QFETCH(QStringList, queued);
        QFETCH(bool, heldBack);
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeWeek, "周一课", "周一", "08:00:00");
        f.AddPlan(kPlanTypeWeek, "周日课", "周日", "08:00:00");
        f.AddPlan(kPlanTypeDay, "每天", kEveryDay, "08:00:00");
        f.AddHoliday(kStatusEnabled, "2016-10-01", "2016-10-09");
        // The workday row is written straight into the table, with its status quoted as an SQL
        // string.
        f.Folder.Exec(QString("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values "
                              "(%1,'补班','2016-10-09','星期一')")
                          .arg(QuotedStr(workdayStatus)));
        f.LoadAll();
        // Workdays are loaded into the scheduler by their own call, apart from the lists that
        // LoadAll fills.
        f.Scheduler.LoadWorkdays();
        f.At(at);
        // Every plan begins at 08:00:00, so one tick at the row's second is enough to queue all
        // that are due.
        f.Checker.Tick();
        QCOMPARE(f.Playing(), queued);
        QCOMPARE(f.Checker.IsHolidayToday(), heldBack);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestWorkdays)
#include "tst_workdays.moc"
