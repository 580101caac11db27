#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

// Holidays from a published iCalendar file (.ics), read with libical.

// One all-day event of the file: a holiday, or a make-up workday when its summary says the day is worked.
struct TCalendarDay {
    QString Name;
    QDate First;
    QDate Last;
    bool Worked = false; // the summary contains "班" (补班, 上班)
};

struct TCalendarFile {
    QString Error; // not an iCalendar file: nothing is to be imported
    std::vector<TCalendarDay> Days;
    int LeftOut = 0;      // events that are not all-day events, or that cannot be read
    QStringList Problems; // one line per event that cannot be read, by position
};

// Reads the all-day events of an iCalendar text.
TCalendarFile ReadCalendar(const QByteArray& text);

// The start of the error of an import that failed half-way and was rolled back; the store's reason follows.
inline const QString kImportFailed = QStringLiteral("导入失败，数据库未做任何修改：\r");

struct TCalendarImport {
    QString Error;
    int Holidays = 0;
    int Workdays = 0;
    int Skipped = 0;
    QStringList Problems;
    // "导入节假日 N 个，调休上班日 M 个，跳过 K 个", then one line per event that could not be read.
    QString Report() const;
};

// Stores the holidays and make-up workdays of the file that are not there yet: a holiday of the same name and
// dates, or a workday of the same name and date, is skipped, as is a worked day that already has a workday.
// Worked days follow 星期一; the user can change that afterwards. A file that cannot be read changes nothing.
TCalendarImport ImportCalendar(const QString& path);
