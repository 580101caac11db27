#include "uDueRules.h"

namespace {

QDate ReadDate(const QString& text) {
    return QDate::fromString(text, kDateFormat);
}

// The plan's range holds it back on this day. An unreadable range holds nothing back.
bool HeldBackByLimit(const TPlanRecord& plan, const QDate& date) {
    if (plan.LimitBeginDate == kNoLimit)
        return false;
    const QDate begin = ReadDate(plan.LimitBeginDate);
    const QDate end = ReadDate(plan.LimitEndDate);
    return begin.isValid() && end.isValid() && begin <= date && date <= end;
}

bool OnItsDay(const TPlanRecord& plan, TPlanKind kind, const QDate& date) {
    switch (kind) {
    case TPlanKind::Once:
        return plan.PlayDate == date.toString(kDateFormat);
    case TPlanKind::Day:
        return true;
    case TPlanKind::Week:
        return plan.PlayDate.contains(kWeekDayMarks[static_cast<size_t>(date.dayOfWeek() - 1)]);
    case TPlanKind::Month:
        return ReadMonthPlayDate(plan.PlayDate) == QString::number(date.day());
    }
    return false;
}

} // namespace

const THolidayRecord* HolidayOn(const QDate& date, const TCalendar& calendar) {
    for (const THolidayRecord& holiday : calendar.Holidays) {
        if (holiday.Status != kStatusEnabled)
            continue;
        const QDate begin = ReadDate(holiday.BeginDate);
        const QDate end = ReadDate(holiday.EndDate);
        if (begin.isValid() && end.isValid() && begin <= date && date <= end)
            return &holiday;
    }
    return nullptr;
}

TDayVerdict DayVerdict(const TPlanRecord& plan, const QDate& date, const TCalendar& calendar) {
    if (plan.Status != kStatusEnabled)
        return {TDayReason::NotEnabled, {}};
    const std::optional<TPlanKind> kind = PlanKindOf(plan.PlanType);
    if (!kind || !OnItsDay(plan, *kind, date))
        return {TDayReason::NotThisDay, {}};
    if (kind == TPlanKind::Once)
        return {TDayReason::Due, {}};
    if (const THolidayRecord* holiday = HolidayOn(date, calendar))
        return {TDayReason::Holiday, holiday->HolidayName};
    if (HeldBackByLimit(plan, date))
        return {TDayReason::Limit, {}};
    return {TDayReason::Due, {}};
}
