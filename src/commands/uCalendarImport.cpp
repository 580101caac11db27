#include "uCalendarImport.h"

#include "SqliteHelper.h"
#include "uImportControl.h"
#include "uRecords.h"
#include "uWorkdayStore.h"

#include <QHash>
#include <QSet>

#include <libical/ical.h>

#include <algorithm>
#include <memory>

namespace {

struct TComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

struct TIteratorFree {
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};

QDate DateOf(const icaltimetype& time) {
    return QDate(time.year, time.month, time.day);
}

QString DateText(const QDate& date) {
    return date.toString(kDateFormat);
}

// The first dates of the occurrences of a recurring event within the window, its EXDATEs left out; a problem
// text when there are none or too many, or the rule cannot be read.
QString Occurrences(icalcomponent* event, const icaltimetype& start, const QDate& today, std::vector<QDate>& dates) {
    const QDate from = today.addYears(-kRecurrenceYearsBack);
    const QDate to = today.addYears(kRecurrenceYearsAhead);
    const QString window = DateText(from) + QStringLiteral(" 至 ") + DateText(to);
    QSet<QDate> excluded;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
        excluded.insert(DateOf(icalproperty_get_exdate(p)));
    QSet<QDate> found;
    const auto take = [&](const QDate& date) {
        if (date.isValid() && date >= from && date <= to && !excluded.contains(date))
            found.insert(date);
    };
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        const std::unique_ptr<icalrecur_iterator, TIteratorFree> it(
            icalrecur_iterator_new(icalproperty_get_rrule(p), start));
        if (!it)
            return QStringLiteral("重复规则 (RRULE) 无法读取，未导入");
        // A daily rule from long ago walks many dates before the window; the walk is bounded all the same.
        int walked = 0;
        for (icaltimetype t = icalrecur_iterator_next(it.get()); !icaltime_is_null_time(t);
             t = icalrecur_iterator_next(it.get())) {
            const QDate date = DateOf(t);
            if (!date.isValid() || date > to)
                break;
            take(date);
            if (++walked > 100000 || found.size() > kMaxOccurrences)
                return QStringLiteral("重复事件在 %1 之间超过 %2 次，未导入").arg(window).arg(kMaxOccurrences);
        }
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY))
        take(DateOf(icalproperty_get_rdate(p).time));
    if (found.size() > kMaxOccurrences)
        return QStringLiteral("重复事件在 %1 之间超过 %2 次，未导入").arg(window).arg(kMaxOccurrences);
    if (found.isEmpty())
        return QStringLiteral("重复事件在 %1 之间没有日期，未导入").arg(window);
    dates.assign(found.cbegin(), found.cend());
    std::sort(dates.begin(), dates.end());
    return {};
}

// Reads one VEVENT; gives a problem text when it cannot be used.
QString ReadEvent(icalcomponent* event, int position, const QDate& today, TCalendarFile& file) {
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
    if (!ControlCharacter(name).isEmpty())
        return QStringLiteral("名称 (SUMMARY) 含有控制字符");
    const QDate first = DateOf(start);
    QDate last = first;
    // DTEND of an all-day event is the day after the last one.
    const icaltimetype end = icalcomponent_get_dtend(event);
    if (!icaltime_is_null_time(end) && DateOf(end) > first)
        last = DateOf(end).addDays(-1);
    if (!first.isValid() || !last.isValid())
        return QStringLiteral("日期无效");
    const bool worked = SaysWorked(name);
    const qint64 span = first.daysTo(last) + 1;
    if (worked && span > kMaxWorkdaySpanDays)
        return QStringLiteral("调休上班事件跨 %1 天，一个事件最多 %2 天，未导入").arg(span).arg(kMaxWorkdaySpanDays);
    if (!worked && span > kMaxHolidaySpanDays)
        return QStringLiteral("节假日事件跨 %1 天，一个事件最多 %2 天，未导入").arg(span).arg(kMaxHolidaySpanDays);
    if (!icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) &&
        !icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY)) {
        file.Days.push_back({name, first, last, worked, position});
        return {};
    }
    std::vector<QDate> dates;
    if (const QString problem = Occurrences(event, start, today, dates); !problem.isEmpty())
        return problem;
    for (const QDate& date : dates)
        file.Days.push_back({name, date, date.addDays(span - 1), worked, position});
    return {};
}

// The events of the text and the deepest nesting of its components, counted before the parser builds them
// all: a file of a million nested components exhausts the stack of the parser's recursive clean-up.
struct TShape {
    qsizetype Events = 0;
    int Depth = 0;
};

TShape ShapeOf(const QByteArray& text) {
    TShape shape;
    int depth = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = QByteArrayView(text).sliced(at, end - at);
        if (line.size() >= 6 && qstrnicmp(line.data(), "BEGIN:", 6) == 0) {
            shape.Depth = std::max(shape.Depth, ++depth);
            if (line.size() >= 12 && qstrnicmp(line.data() + 6, "VEVENT", 6) == 0)
                ++shape.Events;
        } else if (line.size() >= 4 && qstrnicmp(line.data(), "END:", 4) == 0) {
            --depth;
        }
        at = end + 1;
    }
    return shape;
}

// A calendar nests an event in the calendar, an alarm in the event, a time zone's parts in it: a few levels.
constexpr int kMaxNesting = 16;

} // namespace

bool SaysWorked(const QString& summary) {
    static const QStringList kWorkWords = {QStringLiteral("补班"), QStringLiteral("上班")};
    static const QStringList kNegations = {QStringLiteral("不"),   QStringLiteral("无需"), QStringLiteral("无须"),
                                           QStringLiteral("不用"), QStringLiteral("不必"), QStringLiteral("不需"),
                                           QStringLiteral("免"),   QStringLiteral("勿"),   QStringLiteral("别"),
                                           QStringLiteral("没"),   QStringLiteral("非"),   QStringLiteral("无")};
    // "不需要上班", "不 上班": the negation may stand a word or a blank away.
    static const QStringList kBetween = {QStringLiteral("要"), QStringLiteral("需要"), QStringLiteral("用")};
    // The calendars of chinese-days mark each event "春节(休)" or "春节(班)".
    const QString plain = summary.trimmed();
    if (plain.endsWith(QStringLiteral("(班)")) || plain.endsWith(QStringLiteral("（班）")))
        return true;
    for (const QString& word : kWorkWords)
        for (qsizetype at = summary.indexOf(word); at >= 0; at = summary.indexOf(word, at + 1)) {
            QString before = summary.left(at).trimmed();
            for (const QString& filler : kBetween)
                if (before.endsWith(filler) && before.size() > filler.size()) {
                    const QString rest = before.chopped(filler.size()).trimmed();
                    if (std::any_of(kNegations.cbegin(), kNegations.cend(),
                                    [&rest](const QString& n) { return rest.endsWith(n); }))
                        before = rest;
                }
            if (std::none_of(kNegations.cbegin(), kNegations.cend(),
                             [&before](const QString& n) { return before.endsWith(n); }))
                return true;
        }
    return false;
}

TCalendarFile ReadCalendar(const QByteArray& text, const QDate& today) {
    TCalendarFile file;
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    const TShape shape = ShapeOf(body);
    if (shape.Events > kMaxImportRows) {
        file.Error = QStringLiteral("日历的事件太多 (%1 个)，一次最多导入 %2 个").arg(shape.Events).arg(kMaxImportRows);
        return file;
    }
    if (shape.Depth > kMaxNesting) {
        file.Error = QStringLiteral("日历的内容嵌套太深 (%1 层)，不是正常的日历文件").arg(shape.Depth);
        return file;
    }
    // The parser reads a C string: a NUL would cut the file short there and drop the events after it unseen.
    // As another control character it makes its own event refused by the checks below.
    body.replace('\0', '\x01');
    const std::unique_ptr<icalcomponent, TComponentFree> root(icalparser_parse_string(body.constData()));
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        file.Error = QStringLiteral("不是 iCalendar 日历文件 (.ics)，或文件不完整");
        return file;
    }
    int position = 0;
    for (icalcomponent* event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
        ++position;
        if (const QString problem = ReadEvent(event, position, today, file); !problem.isEmpty()) {
            ++file.LeftOut;
            file.Problems << QStringLiteral("第 ") + QString::number(position) + QStringLiteral(" 个事件: ") + problem;
        }
    }
    qint64 rows = 0;
    for (const TCalendarDay& day : file.Days)
        rows += day.Worked ? day.First.daysTo(day.Last) + 1 : 1;
    if (rows > kMaxImportRows) {
        file = {};
        file.Error = QStringLiteral("日历的日期太多 (%1 个)，一次最多导入 %2 个").arg(rows).arg(kMaxImportRows);
    }
    return file;
}

TCalendarFile ReadCalendarFile(const QString& path, const QDate& today) {
    QByteArray bytes;
    if (const QString error = ReadImportFile(path, bytes); !error.isEmpty()) {
        TCalendarFile file;
        file.Error = error;
        return file;
    }
    TCalendarFile file = ReadCalendar(bytes, today);
    if (!file.Error.isEmpty())
        file.Error += QStringLiteral(": ") + path;
    return file;
}

QString CalendarSummary(const TCalendarFile& file) {
    QStringList lines;
    int holidays = 0;
    qint64 workdays = 0;
    for (const TCalendarDay& day : file.Days) {
        const qint64 span = day.First.daysTo(day.Last) + 1;
        const QString dates = span == 1 ? DateText(day.First)
                                        : DateText(day.First) + QStringLiteral(" 至 ") + DateText(day.Last) +
                                              QStringLiteral(" (%1 天)").arg(span);
        lines << (day.Worked ? QStringLiteral("调休上班日: ") : QStringLiteral("节假日: ")) + day.Name +
                     QStringLiteral("  ") + dates;
        if (day.Worked)
            workdays += span;
        else
            ++holidays;
    }
    QString text =
        QStringLiteral("日历文件中有节假日 %1 个，调休上班日 %2 个：").arg(holidays).arg(workdays) + ListLines(lines);
    if (!file.Problems.isEmpty())
        text += QStringLiteral("\r另有 %1 个事件不能导入，导入后列出。").arg(file.Problems.size());
    return text + QStringLiteral("\r\r已有的节假日和调休上班日不会重复导入。选择【是】导入，选择【否】取消操作。");
}

QString TCalendarImport::Report() const {
    return QStringLiteral("导入节假日 %1 个，调休上班日 %2 个，跳过 %3 个").arg(Holidays).arg(Workdays).arg(Skipped) +
           ListLines(Problems);
}

TCalendarImport StoreCalendar(const TCalendarFile& file, TImportControl* control) {
    TCalendarImport result;
    if (!file.Error.isEmpty()) {
        result.Error = file.Error;
        return result;
    }
    if (control) {
        qint64 rows = 0;
        for (const TCalendarDay& day : file.Days)
            rows += day.Worked ? day.First.daysTo(day.Last) + 1 : 1;
        control->SetTotal(static_cast<int>(rows));
    }
    // All of the file or nothing: a failure half-way, or a cancel, leaves the store as it was, and the counts
    // unreported. What is present is read once, and what is inserted joins it.
    TCalendarImport counted;
    counted.Skipped = file.LeftOut;
    counted.Problems = file.Problems;
    return StoreInOneTransaction(counted, [&file, &counted, control](TSQLiteDatabase& db) {
        QSet<QString> holidays;
        db.ForEachRow(QStringLiteral(" select HolidayName, BeginDate, EndDate from tb_Holiday"), {},
                      [&holidays](const TSQLiteRow& row) {
                          holidays.insert(row.FieldValByIndexAsString(0) + QChar(0x1F) +
                                          row.FieldValByIndexAsString(1) + QChar(0x1F) +
                                          row.FieldValByIndexAsString(2));
                      });
        QHash<QString, QString> workdayOfDate;
        db.ForEachRow(QStringLiteral(" select WorkDate, WorkdayName from tb_Workday"), {},
                      [&workdayOfDate](const TSQLiteRow& row) {
                          workdayOfDate.insert(row.FieldValByIndexAsString(0), row.FieldValByIndexAsString(1));
                      });
        for (const TCalendarDay& day : file.Days) {
            if (!day.Worked) {
                StopIfCancelled(control);
                if (control)
                    control->Step();
                const QString begin = DateText(day.First);
                const QString end = DateText(day.Last);
                const QString key = day.Name + QChar(0x1F) + begin + QChar(0x1F) + end;
                if (holidays.contains(key)) {
                    ++counted.Skipped;
                    continue;
                }
                db.ExecSQL(kInsertHoliday, {day.Name, kStatusEnabled, begin, end});
                holidays.insert(key);
                ++counted.Holidays;
                continue;
            }
            // A worked event may span days; each is a make-up workday of its own.
            for (QDate date = day.First; date <= day.Last; date = date.addDays(1)) {
                StopIfCancelled(control);
                if (control)
                    control->Step();
                const QString workDate = DateText(date);
                // One timetable per day, as in the editor: a day that has a workday keeps it.
                if (const auto taken = workdayOfDate.constFind(workDate); taken != workdayOfDate.cend()) {
                    ++counted.Skipped;
                    if (*taken != day.Name)
                        counted.Problems << QStringLiteral("第 %1 个事件: 这一天已有调休上班日: ").arg(day.Position) +
                                                workDate + QStringLiteral(" ") + *taken;
                    continue;
                }
                db.ExecSQL(kInsertWorkday, {day.Name, kStatusEnabled, workDate, kWeekDayNames[0]});
                workdayOfDate.insert(workDate, day.Name);
                ++counted.Workdays;
            }
        }
        StopIfCancelled(control);
    });
}

const QString kInsertHoliday =
    JoinSql({QStringLiteral(" insert into tb_Holiday (HolidayName, Status, BeginDate, EndDate)"),
             QStringLiteral(" values(?,?,?,?)")});
const QString kInsertWorkday =
    JoinSql({QStringLiteral(" insert into tb_Workday (WorkdayName, Status, WorkDate, AsWeekDay)"),
             QStringLiteral(" values(?,?,?,?)")});

TCalendarImport StoreInOneTransaction(const TCalendarImport& counted,
                                      const std::function<void(TSQLiteDatabase&)>& store) {
    TCalendarImport result;
    try {
        // Reads what is present and adds to counted inside the transaction: a failure or a cancel half-way leaves
        // the store as it was and the counts unreported.
        if (const QString error = RunInTransaction(store); !error.isEmpty()) {
            result.Error = kImportFailed + error;
            return result;
        }
    } catch (const EImportCancelled&) {
        result.Cancelled = true;
        return result;
    }
    return counted;
}

TCalendarImport ImportCalendar(const QString& path, const QDate& today) {
    return StoreCalendar(ReadCalendarFile(path, today));
}
