/*
 * Decides whether a plan falls due on a date. DayVerdict tests status, the plan's scheme, its kind
 * and day, then holidays and its limit range, in that order, and the first that holds it back
 * names the reason. HolidayOn, WorkdayOn, SchemeOf and SchemeApplies scan their calendar lists in
 * order and return the first match. Dates go through a hand-written reader that yields an invalid
 * QDate for anything but digits in "yyyy-MM-dd".
 */
#include "uDueRules.h"

#include "uWorkdayStore.h"

namespace {

// A "yyyy-MM-dd" text as a date; invalid for any other text. Read by hand: the rules run for every plan on every
// day of the next-bell search, and QDate::fromString costs a microsecond or more a call.
QDate ReadDate(const QString& text) {
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return {};
    int parts[3] = {};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return {};
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    // QDate yields an invalid date for impossible parts such as month 13 or February 30, so such
    // texts count as unreadable too.
    return QDate(parts[0], parts[1], parts[2]);
}

// The plan's range holds it back on this day. An unreadable range holds nothing back.
bool HeldBackByLimit(const TPlanRecord& plan, const QDate& date) {
    if (plan.LimitBeginDate == kNoLimit)
        return false;
    const QDate begin = ReadDate(plan.LimitBeginDate);
    const QDate end = ReadDate(plan.LimitEndDate);
    return begin.isValid() && end.isValid() && begin <= date && date <= end;
}

// weekDay: the weekday whose timetable the day follows, 1 Monday to 7 Sunday.
bool OnItsDay(const TPlanRecord& plan, TPlanKind kind, const QDate& date, int weekDay) {
    switch (kind) {
    case TPlanKind::Once:
        // Compared as text, so PlayDate must be written exactly in kDateFormat.
        return plan.PlayDate == date.toString(kDateFormat);
    case TPlanKind::Day:
        return true;
    case TPlanKind::Week:
        // Monday's mark sits at index 0; the mark need only appear somewhere in PlayDate.
        return plan.PlayDate.contains(kWeekDayMarks[static_cast<size_t>(weekDay - 1)]);
    case TPlanKind::Month:
        // A plan for day 31 never matches in a 30-day month, since date.day() stops at 30.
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

const TWorkdayRecord* WorkdayOn(const QDate& date, const TCalendar& calendar) {
    // A workday whose AsWeekDay name gives 0 is skipped, so weekly plans never look up weekday 0.
    for (const TWorkdayRecord& workday : calendar.Workdays)
        if (workday.Status == kStatusEnabled && ReadDate(workday.WorkDate) == date &&
            WeekDayOfName(workday.AsWeekDay) != 0)
            return &workday;
    return nullptr;
}

const TSchemeRecord* SchemeOf(const TPlanRecord& plan, const TCalendar& calendar) {
    for (const TSchemeRecord& scheme : calendar.Schemes)
        if (scheme.ID == plan.SchemeID)
            return &scheme;
    return nullptr;
}

bool SchemeApplies(const TSchemeRecord& scheme, const QDate& date) {
    if (scheme.Status != kStatusEnabled)
        return false;
    const QDate begin = ReadDate(scheme.BeginDate);
    const QDate end = ReadDate(scheme.EndDate);
    // Either end unreadable means no range: an enabled scheme then applies every day.
    return !begin.isValid() || !end.isValid() || (begin <= date && date <= end);
}

TDayVerdict DayVerdict(const TPlanRecord& plan, const QDate& date, const TCalendar& calendar) {
    TDayVerdict verdict;
    // Looked up before any early return, so every verdict, due or not, carries the day's workday.
    const TWorkdayRecord* workday = WorkdayOn(date, calendar);
    if (workday) {
        verdict.WorkdayName = workday->WorkdayName;
        verdict.AsWeekDay = WeekDayOfName(workday->AsWeekDay);
    }
    const auto with = [&verdict](TDayReason reason) {
        verdict.Reason = reason;
        return verdict;
    };
    if (plan.Status != kStatusEnabled)
        return with(TDayReason::NotEnabled);
    if (const TSchemeRecord* scheme = SchemeOf(plan, calendar); scheme && !SchemeApplies(*scheme, date)) {
        verdict.SchemeName = scheme->SchemeName;
        return with(scheme->Status != kStatusEnabled ? TDayReason::SchemeDisabled : TDayReason::SchemeOutside);
    }
    const std::optional<TPlanKind> kind = PlanKindOf(plan.PlanType);
    if (!kind)
        return with(TDayReason::NotThisDay);
    if (kind == TPlanKind::Once)
        return with(OnItsDay(plan, *kind, date, date.dayOfWeek()) ? TDayReason::Due : TDayReason::NotThisDay);
    if (!OnItsDay(plan, *kind, date, workday ? verdict.AsWeekDay : date.dayOfWeek()))
        return with(workday && kind == TPlanKind::Week ? TDayReason::Workday : TDayReason::NotThisDay);
    if (!workday) {
        if (const THolidayRecord* holiday = HolidayOn(date, calendar)) {
            verdict.HolidayName = holiday->HolidayName;
            return with(TDayReason::Holiday);
        }
    }
    if (HeldBackByLimit(plan, date))
        return with(TDayReason::Limit);
    return with(TDayReason::Due);
}
