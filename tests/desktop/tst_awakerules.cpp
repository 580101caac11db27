// When the machine is kept awake and when it is woken: the same due rules as the plan check, over a week around
// 劳动节 2016 (holidays 04-30 to 05-02, make-up workday Sunday 05-08 as 星期一).
#include "uAwakeRules.h"
#include "uRecords.h"

#include <QTest>

namespace {

// Builds a plan record with the name in both the first and fourth fields, a fixed end of 23:59:59
// and a fixed bell file. The two limit fields default to kNoLimit, and the status defaults to
// enabled.
TPlanRecord Plan(const QString& type, const QString& name, const QString& playDate, const QString& begin,
                 const QString& limitBegin = kNoLimit, const QString& limitEnd = kNoLimit,
                 const QString& status = kStatusEnabled) {
    return {name,
            type,
            status,
            name,
            playDate,
            begin,
            QStringLiteral("23:59:59"),
            QStringLiteral("/music/bell.mp3"),
            limitBegin,
            limitEnd};
}

const QString kWeekdays = QStringLiteral("周一、二、三、四、五");

// With holidayEnabled false the holiday record is still present but has status kStatusDisabled, so
// a row can check that a disabled holiday holds no bell back. The make-up workday is always
// enabled.
TCalendar MayDay(bool holidayEnabled = true) {
    TCalendar calendar;
    calendar.Holidays.push_back({QStringLiteral("1"), holidayEnabled ? kStatusEnabled : kStatusDisabled,
                                 QStringLiteral("劳动节"), QStringLiteral("2016-04-30"), QStringLiteral("2016-05-02")});
    calendar.Workdays.push_back({QStringLiteral("1"), kStatusEnabled, QStringLiteral("劳动节调休"),
                                 QStringLiteral("2016-05-08"), QStringLiteral("星期一")});
    return calendar;
}

// QDateTime::fromString gives an invalid QDateTime when the text does not match kDateTimeFormat,
// so every "now" in the rows must follow that layout exactly.
QDateTime At(const QString& text) {
    return QDateTime::fromString(text, kDateTimeFormat);
}

} // namespace

class TestAwakeRules : public QObject {
    Q_OBJECT

private slots:
    void wakeTimeOverAWeek_data();
    void wakeTimeOverAWeek();
    void inhibitReason_data();
    void inhibitReason();
};

void TestAwakeRules::wakeTimeOverAWeek_data() {
    QTest::addColumn<std::vector<TPlanRecord>>("plans");
    QTest::addColumn<bool>("holidayEnabled");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("lead");
    QTest::addColumn<QString>("wake"); // empty: no alarm

    // Two weekday bells a day, at 07:50 and 16:30. Each row below derives its wake time from these
    // two.
    const std::vector<TPlanRecord> school = {Plan(kPlanTypeWeek, QStringLiteral("上课铃"), kWeekdays, "07:50:00"),
                                             Plan(kPlanTypeWeek, QStringLiteral("放学铃"), kWeekdays, "16:30:00")};
    // From Friday 04-29 17:00 the 16:30 bell has passed. Saturday 04-30 to Monday 05-02 are
    // holidays, so the next bell is Tuesday 05-03 07:50, and 07:50 minus the 5-minute lead gives
    // 07:45.
    QTest::newRow("Friday evening, over the holiday to Tuesday")
        << school << true << "2016-04-29 17:00:00" << 5 << "2016-05-03 07:45:00";
    QTest::newRow("a disabled holiday holds nothing back: Monday")
        << school << false << "2016-04-29 17:00:00" << 5 << "2016-05-02 07:45:00";
    // Sunday 05-08 counts as a Monday, so the 07:50 bell rings that day: 07:50 − 5 min = 07:45.
    QTest::newRow("Saturday evening, the make-up workday on Sunday")
        << school << true << "2016-05-07 17:00:00" << 5 << "2016-05-08 07:45:00";
    // The same bell with a 30-minute lead: 07:50 − 30 min = 07:20.
    QTest::newRow("the lead is the setting's")
        << school << true << "2016-05-07 17:00:00" << 30 << "2016-05-08 07:20:00";
    QTest::newRow("between two bells of a day")
        << school << true << "2016-05-04 12:00:00" << 5 << "2016-05-04 16:25:00";
    // At exactly 07:50:00 that bell no longer counts as ahead, so the next one is 16:30 − 5 min =
    // 16:25.
    QTest::newRow("at a bell's second, the next one")
        << school << true << "2016-05-04 07:50:00" << 5 << "2016-05-04 16:25:00";
    // At 07:48:30 the bell's wake time of 07:45 has already passed, so the expected alarm is one
    // minute after now, 07:49:30, not a time in the past.
    QTest::newRow("a bell closer than the lead: a minute from now")
        << school << true << "2016-05-04 07:48:30" << 5 << "2016-05-04 07:49:30";
    // The one-time plan on Sunday 05-01, a holiday, is not held back. Its 08:55 comes before
    // Tuesday's 07:45 weekday wake, so it wins.
    QTest::newRow("a one-time plan comes first")
        << std::vector<TPlanRecord>{school[0], Plan(kPlanTypeOnce, QStringLiteral("考试"), "2016-05-01", "09:00:00")}
        << true << "2016-04-29 17:00:00" << 5 << "2016-05-01 08:55:00";
    // The daily plan is held back from 05-03 to 05-05. From 05-02 20:00 the next allowed day is
    // 05-06: 06:00 − 5 min = 05:55.
    QTest::newRow("the plan's own held-back range")
        << std::vector<TPlanRecord>{Plan(kPlanTypeDay, QStringLiteral("早操"), QString(), "06:00:00", "2016-05-03",
                                         "2016-05-05")}
        << true << "2016-05-02 20:00:00" << 5 << "2016-05-06 05:55:00";
    QTest::newRow("a disabled plan never wakes")
        << std::vector<TPlanRecord>{Plan(kPlanTypeDay, QStringLiteral("早操"), QString(), "06:00:00", kNoLimit,
                                         kNoLimit, kStatusDisabled)}
        << true << "2016-05-02 20:00:00" << 5 << QString();
    // One second after a one-time plan's begin, nothing is left to wake for.
    QTest::newRow("a one-time plan that has rung")
        << std::vector<TPlanRecord>{Plan(kPlanTypeOnce, QStringLiteral("考试"), "2016-05-01", "09:00:00")} << true
        << "2016-05-01 09:00:01" << 5 << QString();
    QTest::newRow("no plans") << std::vector<TPlanRecord>{} << true << "2016-05-01 09:00:00" << 5 << QString();
}

void TestAwakeRules::wakeTimeOverAWeek() {
    QFETCH(std::vector<TPlanRecord>, plans);
    QFETCH(bool, holidayEnabled);
    QFETCH(QString, now);
    QFETCH(int, lead);
    QFETCH(QString, wake);
    // An empty optional maps to an empty string, which matches the rows' empty "wake" column
    // meaning no alarm.
    const std::optional<TWakePlan> plan = WakeTime(plans, MayDay(holidayEnabled), At(now), lead);
    QCOMPARE(plan ? plan->WakeAt.toString(kDateTimeFormat) : QString(), wake);
}

void TestAwakeRules::inhibitReason_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<QString>("reason"); // empty: the machine may sleep

    // Wednesday 2016-05-04 and the holiday Monday 2016-05-02, the make-up workday Sunday 2016-05-08.
    QTest::newRow("night: the first bell is far") << "2016-05-04 06:49:59" << false << QString();
    // 06:50:00 is exactly one hour before the first bell at 07:50, while 06:49:59 gives no reason,
    // so the hold starts one hour ahead. All three plans (上课铃 07:50, 午休 11:30, 放学铃 16:30) are
    // still to come, hence 3.
    QTest::newRow("an hour before the first bell") << "2016-05-04 06:50:00" << false << "定时播放：今天还有 3 个计划";
    // At 10:00 the 07:50 bell has passed, which leaves 午休 and 放学铃.
    QTest::newRow("between bells") << "2016-05-04 10:00:00" << false << "定时播放：今天还有 2 个计划";
    // At 12:00 only the 16:30 bell remains, four and a half hours away, yet the hold stays.
    QTest::newRow("a long pause between bells still holds")
        << "2016-05-04 12:00:00" << false << "定时播放：今天还有 1 个计划";
    // Unlike the wake time, where a bell's own second no longer counts, here the begin second
    // 16:30:00 still counts as remaining.
    QTest::newRow("the begin second of the last bell counts")
        << "2016-05-04 16:30:00" << false << "定时播放：今天还有 1 个计划";
    // A queued run gives the playing reason no matter how many bells remain.
    QTest::newRow("the last bell plays") << "2016-05-04 16:30:01" << true << "定时播放：正在播放";
    QTest::newRow("after the last run") << "2016-05-04 16:31:00" << false << QString();
    // On the holiday Monday even the daily 午休 is expected to be held back, since no reason is
    // given at all.
    QTest::newRow("a holiday") << "2016-05-02 08:00:00" << false << QString();
    QTest::newRow("a run left from before a holiday plays") << "2016-05-02 08:00:00" << true << "定时播放：正在播放";
    // The make-up Sunday counts like a weekday: at 07:00, within the hour before 07:50, all three
    // plans remain.
    QTest::newRow("the make-up workday") << "2016-05-08 07:00:00" << false << "定时播放：今天还有 3 个计划";
}

void TestAwakeRules::inhibitReason() {
    QFETCH(QString, now);
    QFETCH(bool, queued);
    QFETCH(QString, reason);
    const std::vector<TPlanRecord> plans = {Plan(kPlanTypeWeek, QStringLiteral("上课铃"), kWeekdays, "07:50:00"),
                                            Plan(kPlanTypeDay, QStringLiteral("午休"), QString(), "11:30:00"),
                                            Plan(kPlanTypeWeek, QStringLiteral("放学铃"), kWeekdays, "16:30:00")};
    const std::optional<QString> want = InhibitReason(plans, MayDay(), At(now), queued);
    QCOMPARE(want.value_or(QString()), reason);
}

QTEST_GUILESS_MAIN(TestAwakeRules)
#include "tst_awakerules.moc"
