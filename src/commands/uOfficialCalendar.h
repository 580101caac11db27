#pragma once

#include "uCalendarImport.h"
#include "uRecords.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <vector>

class TImportControl;

// China's official holidays and make-up workdays, as the npm package chinese-days publishes them: a JSON of
// "holidays", "workdays" and "inLieuDays", each "yyyy-MM-dd": "English,中文,days" (the program ships one,
// data/chinese-days/), or the package's .ics files, whose events say "春节(休)" and "春节(班)".
//
// What is official in the database: a holiday named "<year>年<festival>" with one of kOfficialFestivals, or
// several joined by "、" for a week off that holds two of them ("2025年国庆节、中秋"), the name this import gives. The
// notice of the main window looks for these names, so a school that typed "2027年春节" by hand has it as well; no
// marker column is needed.

// The festivals of the State Council's calendar, as chinese-days names them.
inline const QStringList kOfficialFestivals = {QStringLiteral("元旦"),   QStringLiteral("春节"), QStringLiteral("清明"),
                                               QStringLiteral("劳动节"), QStringLiteral("端午"), QStringLiteral("中秋"),
                                               QStringLiteral("国庆节")};

// One holiday: consecutive days off.
struct TOfficialHoliday {
    QString Festival; // its festivals, in date order, joined by "、"
    QDate First;
    QDate Last;
    int Year = 0; // the year of the festival: of its last day (元旦 may begin on 30 or 31 December)
    QString Name; // "2026年春节"; unique in the calendar
};

// One make-up workday and the weekday whose timetable it follows by default.
struct TOfficialWorkday {
    QString Festival;
    QDate Date;
    int Year = 0;        // of the festival it belongs to (a make-up day may lie in the year before)
    QString Name;        // "2026年春节调休上班"
    int AsWeekDay = 1;   // 1 Monday .. 7 Sunday: the weekday of the day off it makes up for, else Monday
    bool Paired = false; // the data told which day off it makes up for
};

struct TOfficialCalendar {
    QString Error;                          // the file cannot be read: nothing is to be imported
    QString Source;                         // "chinese-days 1.5.7", or the path of a file the person picked
    std::vector<TOfficialHoliday> Holidays; // by date
    std::vector<TOfficialWorkday> Workdays; // by date
    // The years of the festivals, ascending.
    QList<int> Years() const;
    // Only the festivals of firstYear and later.
    TOfficialCalendar From(int firstYear) const;
};

// Reads chinese-days' JSON; a file of another form, or with an entry that cannot be read, is refused whole with
// what is wrong.
TOfficialCalendar ReadOfficialJson(const QByteArray& bytes);
// The holidays and make-up workdays of an iCalendar file read by ReadCalendar ("春节(休)", "春节(班)", or words
// SaysWorked knows); make-up workdays follow Monday, since such a file does not say which day off they make up.
TOfficialCalendar OfficialFromCalendar(const TCalendarFile& file);
// Reads the file at path as JSON or as iCalendar, by its content; an error names the file.
TOfficialCalendar ReadOfficialFile(const QString& path, const QDate& today);

// The data file shipped with the program: beside the program (a build tree, a portable copy), else where the
// package installs it. Empty when neither is there.
QString ShippedOfficialFile();
// The shipped data, its Source "chinese-days <version>".
TOfficialCalendar ReadShippedOfficial(const QDate& today);

// What an import would do with one holiday or make-up workday.
enum class TOfficialState {
    New,       // written
    Present,   // the same entry is stored already: kept
    NameTaken, // another holiday has the name: kept, this one is not written
    DateTaken, // the day has another make-up workday: kept, this one is not written
    InHoliday, // the day lies in an enabled holiday of the school's own: not written, no bells on it
};

struct TOfficialRow {
    bool Workday = false;
    int Year = 0; // of the festival
    QString Name;
    QDate First;
    QDate Last;        // = First for a make-up workday
    int AsWeekDay = 0; // make-up workdays: 1..7
    bool Paired = false;
    TOfficialState State = TOfficialState::New;
    QString Existing; // what is stored and kept, or the holiday it lies in; for New holidays, a school holiday
                      // that overlaps it
};

// The rows of the calendar by date, each with what would happen to it against the holidays and workdays given.
std::vector<TOfficialRow> PlanOfficial(const TOfficialCalendar& calendar, const std::vector<THolidayRecord>& holidays,
                                       const std::vector<TWorkdayRecord>& workdays);
// The same, against what the database holds.
std::vector<TOfficialRow> PlanOfficial(const TOfficialCalendar& calendar);

// "新增", "已有，保留", ... for the preview.
QString StateText(const TOfficialRow& row);

// Writes the rows that are New (their AsWeekDay as the person left it), in one transaction: what is stored is
// looked at again inside it, so a row that is no longer new is skipped, never written twice. control (when given)
// counts the rows and, once cancelled, rolls everything back.
TCalendarImport StoreOfficial(const std::vector<TOfficialRow>& rows, TImportControl* control = nullptr);

// The one line of the main window from 1 November on, while no official holiday of next year is stored (any
// status); empty otherwise.
QString OfficialHolidayNotice(const std::vector<THolidayRecord>& holidays, const QDate& today);
