// The next-bell line's worst case: enabled plans that ring on none of the coming 366 days, so every day is
// looked at, with a school's calendar of holidays and make-up workdays. The line is worked out at most once a
// clock tick (after a change, at the change of day, when its bell has begun), so the goal is a small part of
// a second. The reference is one DayVerdict per plan and day without the calendar.
#include "uBenchUtil.h"
#include "uDayPreview.h"
#include "uDueRules.h"

#include <QCoreApplication>

namespace {

std::vector<TPlanRecord> Plans(int count) {
    std::vector<TPlanRecord> plans;
    const QString kinds[] = {kPlanTypeDay, kPlanTypeWeek, kPlanTypeMonth};
    const QString dates[] = {kEveryDay, QStringLiteral("周一、三、五"), QStringLiteral("每月 28 号")};
    for (int i = 0; i < count; ++i)
        plans.push_back({QString::number(i), kinds[i % 3], kStatusEnabled, QStringLiteral("plan %1").arg(i),
                         dates[i % 3], QTime(6, 0).addSecs(i).toString(kTimeFormat), QStringLiteral("23:59:59"),
                         QStringLiteral("/m.mp3"), QStringLiteral("2016-01-01"), QStringLiteral("2018-12-31")});
    return plans;
}

TCalendar SchoolCalendar() {
    TCalendar calendar;
    for (int i = 0; i < 30; ++i)
        calendar.Holidays.push_back({QString::number(i), kStatusEnabled, QStringLiteral("假 %1").arg(i),
                                     QDate(2016, 1, 1).addDays(i * 12).toString(kDateFormat),
                                     QDate(2016, 1, 3).addDays(i * 12).toString(kDateFormat)});
    for (int i = 0; i < 12; ++i)
        calendar.Workdays.push_back({QString::number(i), kStatusEnabled, QStringLiteral("补班 %1").arg(i),
                                     QDate(2016, 1, 9).addDays(i * 28).toString(kDateFormat),
                                     QStringLiteral("星期一")});
    return calendar;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const TCalendar calendar = SchoolCalendar();
    const QDateTime now(QDate(2016, 3, 28), QTime(7, 0));
    for (int count : {10, 100, 1000}) {
        const std::vector<TPlanRecord> plans = Plans(count);
        int found = 0;
        const TSamples next = Measure(count >= 1000 ? 3 : 10, [&] { found += NextBell(plans, calendar, now) ? 1 : 0; });
        const TCalendar none;
        int due = 0;
        const TSamples reference = Measure(count >= 1000 ? 3 : 10, [&] {
            for (int day = 0; day <= kNextBellDays; ++day)
                for (const TPlanRecord& plan : plans)
                    due += DayVerdict(plan, now.date().addDays(day), none).Due() ? 1 : 0;
        });
        Report(QStringLiteral("next bell, %1 plans held back all year (reference: the rules without a calendar)")
                   .arg(count),
               next, reference, 100.0);
        if (found + due != 0)
            return 1;
    }
    return 0;
}
