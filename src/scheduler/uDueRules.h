#pragma once

#include "uRecords.h"

#include <QDate>

#include <vector>

// The calendar the day rules look at besides the plan itself.
struct TCalendar {
    std::vector<THolidayRecord> Holidays;
    // Make-up workdays (调休上班日): on an enabled one, holidays hold nothing back and weekly plans follow the
    // timetable of its AsWeekDay.
    std::vector<TWorkdayRecord> Workdays;
    // The timetable schemes: a plan is a candidate on a day only when its scheme is enabled and the day lies in
    // its range (or it has none). A plan whose scheme is not listed here is held back by none, so a calendar
    // without schemes rules as before there were any.
    std::vector<TSchemeRecord> Schemes;
};

// Why a plan does or does not fall due on a day.
enum class TDayReason {
    Due,
    NotEnabled,     // its status is not 已启用
    NotThisDay,     // its date, weekday or day of the month is another
    Holiday,        // an enabled holiday covers the day (recurring plans only)
    Limit,          // the day lies in the plan's own range of held-back days (recurring plans only)
    Workday,        // a weekly plan on a make-up workday that follows another weekday (AsWeekDay)
    SchemeDisabled, // its scheme is not 已启用
    SchemeOutside,  // the day lies outside its scheme's range
};

struct TDayVerdict {
    TDayReason Reason = TDayReason::NotThisDay;
    // The holiday that holds the plan back.
    QString HolidayName;
    // The scheme that holds the plan back.
    QString SchemeName;
    // The enabled make-up workday of the day (also when the plan is due): its name and the weekday it follows,
    // 1 Monday to 7 Sunday; 0 on other days.
    QString WorkdayName;
    int AsWeekDay = 0;
    bool Due() const { return Reason == TDayReason::Due; }
};

// The enabled holiday covering date (both ends included), or nullptr. Unreadable dates never count.
const THolidayRecord* HolidayOn(const QDate& date, const TCalendar& calendar);

// The enabled make-up workday on date with a readable weekday, or nullptr.
const TWorkdayRecord* WorkdayOn(const QDate& date, const TCalendar& calendar);

// The scheme of the plan in the calendar, or nullptr.
const TSchemeRecord* SchemeOf(const TPlanRecord& plan, const TCalendar& calendar);
// Are the plans of the scheme candidates on date: enabled, and date in its range or no range. A range that cannot
// be read holds nothing back.
bool SchemeApplies(const TSchemeRecord& scheme, const QDate& date);

// Does the plan fall due on this date (at its begin time)? Only plans whose scheme applies on the day (see
// TCalendar::Schemes) are candidates, of every kind. One-time plans on their play date; daily plans every
// day, weekly plans on their weekdays, monthly plans on their day of the month (not in months without it), none
// of the three on a holiday or inside their own limit range. Only 已启用 plans fall due. On an enabled make-up
// workday holidays hold nothing back and weekly plans fall due as on its AsWeekDay; daily and monthly plans
// follow the real date, limit ranges still hold back, one-time plans are unaffected.
TDayVerdict DayVerdict(const TPlanRecord& plan, const QDate& date, const TCalendar& calendar);

// Does the plan fall due on this date at this second ("HH:mm:ss")?
inline bool FallsDue(const TPlanRecord& plan, const QDate& date, const QString& second, const TCalendar& calendar) {
    return plan.BeginTime == second && DayVerdict(plan, date, calendar).Due();
}
