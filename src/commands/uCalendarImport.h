#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TImportControl;

// Holidays from a published iCalendar file (.ics), read with libical.

// One all-day event of the file (or one occurrence of a recurring one): a holiday, or a make-up workday when its
// summary says the day is worked.
struct TCalendarDay {
    QString Name;
    QDate First;
    QDate Last;
    bool Worked = false; // SaysWorked(Name)
    int Position = 0;    // of the event in the file, from 1
};

struct TCalendarFile {
    QString Error; // not an iCalendar file: nothing is to be imported
    std::vector<TCalendarDay> Days;
    int LeftOut = 0;      // events that are not all-day events, or that cannot be read
    QStringList Problems; // one line per event that cannot be read, by position
};

// A make-up workday only on clear words: 补班, 调休上班, 上班, and never where they are negated ("不上班",
// "无需上班", "不用补班"...), or a summary ending in "(班)" as chinese-days writes them ("春节(班)"). Any other
// all-day event is a day off.
bool SaysWorked(const QString& summary);

// The longest event taken, in days: a make-up workday event spans a weekend or a few days, a holiday at most a
// year; a longer one is a mistake in the file and is refused with its position.
inline constexpr int kMaxWorkdaySpanDays = 31;
inline constexpr int kMaxHolidaySpanDays = 366;
// A recurring event (RRULE) is taken for its occurrences from a year before today to two years after it, and
// refused when there are none there or more than kMaxOccurrences.
inline constexpr int kRecurrenceYearsBack = 1;
inline constexpr int kRecurrenceYearsAhead = 2;
inline constexpr int kMaxOccurrences = 60;

// Reads the all-day events of an iCalendar text; today places the window of recurring events.
TCalendarFile ReadCalendar(const QByteArray& text, const QDate& today = QDate::currentDate());
// Reads the file at path, refusing it whole when it is larger than kMaxImportFileBytes or has more than
// kMaxImportRows events or days; an error names the file.
TCalendarFile ReadCalendarFile(const QString& path, const QDate& today = QDate::currentDate());

// What an import of file would store, for the person to confirm before it is stored: the holidays and make-up
// workdays (a screenful), and how many events cannot be imported.
QString CalendarSummary(const TCalendarFile& file);

// The start of the error of an import that failed half-way and was rolled back; the store's reason follows.
inline const QString kImportFailed = QStringLiteral("导入失败，数据库未做任何修改：\r");

struct TCalendarImport {
    QString Error;
    bool Cancelled = false; // the person cancelled the import: nothing was changed
    int Holidays = 0;
    int Workdays = 0;
    int Skipped = 0;
    QStringList Problems;
    // "导入节假日 N 个，调休上班日 M 个，跳过 K 个", then one line per event that could not be read (a screenful at
    // most, then "…以及另外 N 处").
    QString Report() const;
};

class TSQLiteDatabase;

// The statements that add a holiday (HolidayName, Status, BeginDate, EndDate) and a make-up workday (WorkdayName,
// Status, WorkDate, AsWeekDay).
extern const QString kInsertHoliday;
extern const QString kInsertWorkday;

// Runs store in one transaction on one connection: gives counted (which store adds to) as store left it, or, when
// nothing was stored, why (the store's error, or Cancelled when store threw EImportCancelled).
TCalendarImport StoreInOneTransaction(const TCalendarImport& counted,
                                      const std::function<void(TSQLiteDatabase&)>& store);

// Stores the holidays and make-up workdays of the file that are not there yet: a holiday of the same name and
// dates, or a workday of the same name and date, is skipped; a worked day that already has another workday keeps
// it, and the event is named in the problems. Worked days follow 星期一; the user can change that afterwards.
// All in one transaction on one connection; control (when given) counts the days and, once cancelled, makes the
// store roll back and give Cancelled.
TCalendarImport StoreCalendar(const TCalendarFile& file, TImportControl* control = nullptr);
// ReadCalendarFile, then StoreCalendar. A file that cannot be read changes nothing.
TCalendarImport ImportCalendar(const QString& path, const QDate& today = QDate::currentDate());
