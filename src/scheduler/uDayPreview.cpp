#include "uDayPreview.h"

#include "uWorkdayStore.h"

#include <algorithm>

namespace {

void SortByBeginTime(std::vector<TPreviewEntry>& entries) {
    // Stable: within one second the kinds keep the order of the scan, as the plan check queues them.
    std::stable_sort(entries.begin(), entries.end(), [](const TPreviewEntry& a, const TPreviewEntry& b) {
        return a.Plan.BeginTime < b.Plan.BeginTime;
    });
}

} // namespace

TDayPreview PreviewDay(const std::vector<TPlanRecord>& plans, const QDate& date, const TCalendar& calendar) {
    TDayPreview preview;
    for (const TPlanRecord& plan : plans) {
        const TDayVerdict verdict = DayVerdict(plan, date, calendar);
        if (verdict.Due())
            preview.Due.push_back({plan, verdict});
        else if (verdict.Reason != TDayReason::NotEnabled)
            preview.NotDue.push_back({plan, verdict});
    }
    SortByBeginTime(preview.Due);
    SortByBeginTime(preview.NotDue);
    return preview;
}

QString ReasonText(const TDayVerdict& verdict) {
    switch (verdict.Reason) {
    case TDayReason::Due:
        return {};
    case TDayReason::NotEnabled:
        return kStatusDisabled;
    case TDayReason::Holiday:
        return QStringLiteral("节假日: ") + verdict.HolidayName;
    case TDayReason::Workday:
        return QStringLiteral("调休上班日 (按") + kWeekDayNames[static_cast<size_t>(verdict.AsWeekDay - 1)] +
               QStringLiteral(")");
    case TDayReason::Limit:
        return QStringLiteral("限制日期");
    case TDayReason::SchemeDisabled:
        return QStringLiteral("方案未启用: ") + verdict.SchemeName;
    case TDayReason::SchemeOutside:
        return QStringLiteral("不在方案日期内: ") + verdict.SchemeName;
    case TDayReason::NotThisDay:
        break;
    }
    return QStringLiteral("不是这一天");
}

std::optional<TNextBell> NextBell(const std::vector<TPlanRecord>& plans, const TCalendar& calendar,
                                  const QDateTime& now) {
    const QDate today = now.date();
    const QString nowText = now.time().toString(kTimeFormat);
    // Only enabled plans can ring, and a one-time plan only on a day still to come. In begin-time order (stable,
    // so within a second in the order of the scan), the first one due on a day is the one the check queues
    // first, as in PreviewDay.
    std::vector<TPlanRecord> candidates;
    const QString todayText = today.toString(kDateFormat);
    for (const TPlanRecord& plan : plans)
        if (plan.Status == kStatusEnabled && (plan.PlanType != kPlanTypeOnce || plan.PlayDate >= todayText))
            candidates.push_back(plan);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TPlanRecord& a, const TPlanRecord& b) { return a.BeginTime < b.BeginTime; });
    // The rules look at the calendar only through the holiday and the workday of the day, and the schemes: found
    // once a day rather than once a plan, the verdicts are the same.
    TCalendar ofTheDay;
    ofTheDay.Schemes = calendar.Schemes;
    for (int day = 0; day <= kNextBellDays && !candidates.empty(); ++day) {
        const QDate date = today.addDays(day);
        ofTheDay.Holidays.clear();
        ofTheDay.Workdays.clear();
        if (const THolidayRecord* holiday = HolidayOn(date, calendar))
            ofTheDay.Holidays.push_back(*holiday);
        if (const TWorkdayRecord* workday = WorkdayOn(date, calendar))
            ofTheDay.Workdays.push_back(*workday);
        for (const TPlanRecord& plan : candidates)
            if ((day > 0 || plan.BeginTime > nowText) && DayVerdict(plan, date, ofTheDay).Due())
                return TNextBell{date, plan};
    }
    return std::nullopt;
}

QString NextBellText(const std::optional<TNextBell>& bell, const QDate& today) {
    const QString head = QStringLiteral("下一次播放: ");
    if (!bell)
        return head + QStringLiteral("无");
    QString day = bell->Date.toString(kDateFormat);
    if (bell->Date == today)
        day = QStringLiteral("今天");
    else if (bell->Date == today.addDays(1))
        day = QStringLiteral("明天");
    return head + day + QLatin1Char(' ') + bell->Plan.BeginTime + QLatin1Char(' ') + bell->Plan.PlanName;
}
