#include "uCalendarImport.h"

#include "SqliteHelper.h"
#include "uRecords.h"
#include "uWorkdayStore.h"

#include <QFile>

#include <libical/ical.h>

#include <memory>

namespace {

struct TComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

QDate DateOf(const icaltimetype& time) {
    return QDate(time.year, time.month, time.day);
}

// Reads one VEVENT; gives a problem text when it cannot be used.
QString ReadEvent(icalcomponent* event, TCalendarFile& file) {
    if (icalcomponent_count_errors(event) > 0)
        return QStringLiteral("无法读取");
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start))
        return QStringLiteral("缺少开始日期 (DTSTART)");
    if (!start.is_date) {
        // A timed event (a meeting, a ceremony) is no day off; it is left out without complaint.
        ++file.LeftOut;
        return {};
    }
    const QString name = QString::fromUtf8(icalcomponent_get_summary(event)).trimmed();
    if (name.isEmpty())
        return QStringLiteral("缺少名称 (SUMMARY)");
    const QDate first = DateOf(start);
    QDate last = first;
    // DTEND of an all-day event is the day after the last one.
    const icaltimetype end = icalcomponent_get_dtend(event);
    if (!icaltime_is_null_time(end) && DateOf(end) > first)
        last = DateOf(end).addDays(-1);
    if (!first.isValid() || !last.isValid())
        return QStringLiteral("日期无效");
    file.Days.push_back({name, first, last, name.contains(QStringLiteral("班"))});
    return {};
}

} // namespace

TCalendarFile ReadCalendar(const QByteArray& text) {
    TCalendarFile file;
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    const std::unique_ptr<icalcomponent, TComponentFree> root(icalparser_parse_string(body.constData()));
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        file.Error = QStringLiteral("不是 iCalendar 日历文件 (.ics)，或文件不完整");
        return file;
    }
    int position = 0;
    for (icalcomponent* event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
        ++position;
        if (const QString problem = ReadEvent(event, file); !problem.isEmpty()) {
            ++file.LeftOut;
            file.Problems << QStringLiteral("第 ") + QString::number(position) + QStringLiteral(" 个事件: ") + problem;
        }
    }
    return file;
}

QString TCalendarImport::Report() const {
    QString text =
        QStringLiteral("导入节假日 %1 个，调休上班日 %2 个，跳过 %3 个").arg(Holidays).arg(Workdays).arg(Skipped);
    for (const QString& problem : Problems)
        text += QStringLiteral("\r") + problem;
    return text;
}

TCalendarImport ImportCalendar(const QString& path) {
    TCalendarImport result;
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("无法读取文件: ") + path + QStringLiteral("\r") + input.errorString();
        return result;
    }
    const TCalendarFile file = ReadCalendar(input.readAll());
    if (!file.Error.isEmpty()) {
        result.Error = file.Error + QStringLiteral(": ") + path;
        return result;
    }
    // All of the file or nothing: a failure half-way leaves the store as it was, and the counts unreported.
    TCalendarImport counted;
    counted.Skipped = file.LeftOut;
    counted.Problems = file.Problems;
    const QString error = RunInTransaction([&file, &counted](TSQLiteDatabase& db) {
        for (const TCalendarDay& day : file.Days) {
            if (!day.Worked) {
                const TSqlParams holiday{day.Name, day.First.toString(kDateFormat), day.Last.toString(kDateFormat)};
                if (db.GetTable(JoinSql({QStringLiteral(" select ID from tb_Holiday "),
                                         QStringLiteral(" where HolidayName =?"), QStringLiteral(" and BeginDate =?"),
                                         QStringLiteral(" and EndDate =?")}),
                                holiday)
                        ->Count() > 0) {
                    ++counted.Skipped;
                    continue;
                }
                db.ExecSQL(JoinSql({QStringLiteral(" insert into tb_Holiday (HolidayName, Status, BeginDate, EndDate)"),
                                    QStringLiteral(" values(?,?,?,?)")}),
                           {day.Name, kStatusEnabled, holiday[1], holiday[2]});
                ++counted.Holidays;
                continue;
            }
            // A worked event may span days; each is a make-up workday of its own.
            for (QDate date = day.First; date <= day.Last; date = date.addDays(1)) {
                const QString workDate = date.toString(kDateFormat);
                // One timetable per day, as in the editor: a day that has a workday keeps it.
                if (db.GetTable(JoinSql({QStringLiteral(" select ID from tb_Workday "),
                                         QStringLiteral(" where WorkDate =?")}),
                                {workDate})
                        ->Count() > 0) {
                    ++counted.Skipped;
                    continue;
                }
                db.ExecSQL(
                    JoinSql({QStringLiteral(" insert into tb_Workday (WorkdayName, Status, WorkDate, AsWeekDay)"),
                             QStringLiteral(" values(?,?,?,?)")}),
                    {day.Name, kStatusEnabled, workDate, kWeekDayNames[0]});
                ++counted.Workdays;
            }
        }
    });
    if (!error.isEmpty()) {
        result.Error = kImportFailed + error;
        return result;
    }
    return counted;
}
