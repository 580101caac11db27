/*
 * Turns published holiday data into stored holidays and make-up workdays in three stages.
 * ReadOfficialFile looks at the first bytes to send a file to the chinese-days JSON reader or to
 * the iCalendar reader; both fill date-to-festival maps that Build merges into named holidays and
 * workdays. PlanOfficial compares that calendar with the rows of tb_Holiday and tb_Workday and
 * gives each entry a state; StoreOfficial plans again inside one transaction and inserts only the
 * entries still New. OfficialHolidayNotice checks, late in the year, whether next year's official
 * holidays are stored.
 */
#include "uOfficialCalendar.h"

#include "SqliteHelper.h"
#include "uImportControl.h"
#include "uWorkdayStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

const QString kDataFolder = QStringLiteral("chinese-days");
const QString kDataFile = QStringLiteral("chinese-days.json");
// A festival's name is a few characters; a longer one is not this data.
constexpr int kMaxFestivalLength = 40;

QString DateText(const QDate& date) {
    return date.toString(kDateFormat);
}

// YearName(2025, "国庆节") gives "2025年国庆节"; holidays and workdays are named this way, and
// OfficialHolidayNotice relies on that year prefix.
QString YearName(int year, const QString& festival) {
    return QString::number(year) + QStringLiteral("年") + festival;
}

// The days of the file before they are merged: festival by date.
using TDays = std::map<QDate, QString>;

// Joins the festivals of one holiday in its name, and OfficialHolidayNotice splits names at it
// again, so both must use this one separator.
const QString kFestivalJoin = QStringLiteral("、");

// Consecutive days off become one holiday, named after its festivals in date order (2025年国庆节、中秋, as the
// State Council names such a week). A make-up workday belongs to the nearest holiday of its festival and follows
// the weekday of that holiday's days in lieu, paired in date order, when the counts agree.
TOfficialCalendar Build(const TDays& holidays, const TDays& workdays, const TDays& inLieu) {
    TOfficialCalendar calendar;
    // festivalsOf[i] lists the festivals of calendar.Holidays[i] in the order they first appear;
    // it runs parallel to Holidays until the names are set.
    std::vector<QStringList> festivalsOf;
    // A weekend day that is not worked, between two days of one festival, is part of its holiday: some years of
    // the data leave out such a day (端午 2012 lacks Saturday 23 June).
    const auto weekendBetween = [&workdays](const QDate& last, const QDate& next) {
        for (QDate d = last.addDays(1); d < next; d = d.addDays(1))
            if (d.dayOfWeek() < 6 || workdays.count(d) > 0)
                return false;
        // Only a gap of one or two weekend days qualifies: with a Friday as last and the Monday as
        // next, Saturday and Sunday pass the loop above and daysTo is 3.
        return last.daysTo(next) <= 3;
    };
    for (const auto& [date, festival] : holidays) {
        // The map gives dates in ascending order, so a day joins the last holiday when it directly
        // follows it, whatever its festival, or when it shares a festival with it across a
        // bridgeable weekend gap.
        if (!calendar.Holidays.empty() &&
            (calendar.Holidays.back().Last.addDays(1) == date ||
             (festivalsOf.back().contains(festival) && weekendBetween(calendar.Holidays.back().Last, date)))) {
            calendar.Holidays.back().Last = date;
            if (!festivalsOf.back().contains(festival))
                festivalsOf.back() << festival;
            continue;
        }
        // Year and Name are left empty here: they depend on the holiday's last day, known only
        // once all its days are merged.
        calendar.Holidays.push_back({festival, date, date, 0, {}});
        festivalsOf.push_back({festival});
    }
    QSet<QString> names;
    for (size_t i = 0; i < calendar.Holidays.size(); ++i) {
        TOfficialHoliday& holiday = calendar.Holidays[i];
        holiday.Festival = festivalsOf[i].join(kFestivalJoin);
        // The year is that of the last day, so a holiday running from late December into January
        // is named after the new year.
        holiday.Year = holiday.Last.year();
        // Two separate 春节 holidays ending in 2025 become 2025年春节 and, through the loop below,
        // 2025年春节(2), because names already holds the first.
        holiday.Name = YearName(holiday.Year, holiday.Festival);
        // Holiday names are unique: a festival whose days are not consecutive is named again, counted.
        for (int n = 2; names.contains(holiday.Name); ++n)
            holiday.Name = YearName(holiday.Year, holiday.Festival) + QStringLiteral("(%1)").arg(n);
        names.insert(holiday.Name);
    }
    // The make-up workdays of each holiday, by its index.
    QHash<int, std::vector<size_t>> ofHoliday;
    for (const auto& [date, festival] : workdays) {
        // Each workday starts as a festival of its own date's year, with AsWeekDay 1 and unpaired;
        // the code below attaches it to a close holiday of the same festival.
        TOfficialWorkday workday{festival, date, date.year(), YearName(date.year(), festival), 1, false};
        int nearest = -1;
        qint64 distance = 0;
        for (int i = 0; i < static_cast<int>(calendar.Holidays.size()); ++i) {
            const TOfficialHoliday& holiday = calendar.Holidays[i];
            if (!festivalsOf[i].contains(festival))
                continue;
            // Distance is counted to the holiday's first day when the workday lies before it, else
            // from its last day: a workday on 28 September before a holiday starting 1 October is
            // 3 days away.
            const qint64 d = date < holiday.First ? date.daysTo(holiday.First) : holiday.Last.daysTo(date);
            // The strict comparison keeps the earlier holiday on a tie, since holidays are in date
            // order.
            if (nearest < 0 || d < distance) {
                nearest = i;
                distance = d;
            }
        }
        // A make-up day lies within weeks of its holiday; farther, it is taken as a festival of its own year.
        if (nearest >= 0 && distance <= 60) {
            const TOfficialHoliday& holiday = calendar.Holidays[nearest];
            workday.Festival = holiday.Festival;
            workday.Year = holiday.Year;
            workday.Name = holiday.Name;
            // Records the index this workday will take in Workdays, where it is pushed just below,
            // so the pairing loop can reach it; the indices are in date order.
            ofHoliday[nearest].push_back(calendar.Workdays.size());
        }
        // The suffix is added in both cases, so an attached workday is named after its holiday, as
        // 2025年国庆节、中秋调休上班.
        workday.Name += QStringLiteral("调休上班");
        calendar.Workdays.push_back(workday);
    }
    for (auto it = ofHoliday.cbegin(); it != ofHoliday.cend(); ++it) {
        const TOfficialHoliday& holiday = calendar.Holidays[it.key()];
        std::vector<QDate> days;
        // The in-lieu dates within the holiday, ascending, are matched one for one with its
        // workdays, also ascending: the earlier workday follows the weekday of the earlier in-lieu
        // day.
        for (auto day = inLieu.lower_bound(holiday.First); day != inLieu.cend() && day->first <= holiday.Last; ++day)
            days.push_back(day->first);
        // On a count mismatch the holiday's workdays keep AsWeekDay 1 and Paired false; each
        // holiday is handled alone, so the QHash order does not matter.
        if (days.size() != it->size())
            continue;
        for (size_t i = 0; i < days.size(); ++i) {
            TOfficialWorkday& workday = calendar.Workdays[(*it)[i]];
            workday.AsWeekDay = days[i].dayOfWeek();
            workday.Paired = true;
        }
    }
    return calendar;
}

// "Spring Festival,春节,4" -> 春节; a bare name is taken as it is.
QString FestivalOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    // With three or more parts the second-to-last is taken, counting from the end: "Spring
    // Festival,春节,4" splits into three and gives 春节.
    if (parts.size() >= 3)
        return parts.at(parts.size() - 2).trimmed();
    return parts.constLast().trimmed();
}

// Reads one object of "yyyy-MM-dd": "English,中文,days"; an error text names the first entry that is wrong.
QString ReadDays(const QJsonObject& root, const QString& key, bool required, TDays& days) {
    const QJsonValue value = root.value(key);
    // An absent optional section is accepted; a section that is present but not an object is an
    // error whether required or not.
    if (value.isUndefined() && !required)
        return {};
    if (!value.isObject())
        return QStringLiteral("缺少 \"%1\" 部分").arg(key);
    const QJsonObject table = value.toObject();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        // The key is cut to 40 characters so a long bogus key cannot make the error text long.
        const QString where = QStringLiteral("\"%1\" 中的 \"%2\"").arg(key, it.key().left(40));
        const QDate date = QDate::fromString(it.key(), kDateFormat);
        if (!date.isValid())
            return where + QStringLiteral(" 不是日期 (yyyy-MM-dd)");
        if (!it.value().isString())
            return where + QStringLiteral(" 没有节日名称");
        const QString festival = FestivalOf(it.value().toString());
        // The first unusable entry ends the read; ReadOfficialJson then keeps nothing from any
        // section.
        if (festival.isEmpty() || festival.size() > kMaxFestivalLength || !ControlCharacter(festival).isEmpty())
            return where + QStringLiteral(" 的节日名称无法使用");
        days[date] = festival;
    }
    return {};
}

QString OverlapOf(const std::vector<THolidayRecord>& holidays, const QDate& first, const QDate& last,
                  bool enabledOnly) {
    // Inclusive ranges overlap when each begins no later than the other ends: a stored 1–7 October
    // holiday and a new 7–8 October one share 7 October. Rows whose dates cannot be read are
    // passed over, and only the first overlap in list order is named.
    for (const THolidayRecord& h : holidays) {
        if (enabledOnly && h.Status != kStatusEnabled)
            continue;
        const QDate begin = QDate::fromString(h.BeginDate, kDateFormat);
        const QDate end = QDate::fromString(h.EndDate, kDateFormat);
        if (begin.isValid() && end.isValid() && begin <= last && end >= first)
            return h.HolidayName + QStringLiteral(" (") + h.BeginDate + QStringLiteral(" 至 ") + h.EndDate +
                   QStringLiteral(")");
    }
    return {};
}

QString WeekDayName(int day) {
    // Maps 1 to 7, as QDate::dayOfWeek counts Monday to Sunday, to kWeekDayNames entries 0 to 6;
    // any other number gives an empty name, which StoreOfficial refuses for a New workday.
    return day >= 1 && day <= 7 ? kWeekDayNames[day - 1] : QString();
}

std::vector<THolidayRecord> StoredHolidays(TSQLiteDatabase* db) {
    std::vector<THolidayRecord> holidays;
    const auto take = [&holidays](const TSQLiteRow& row) {
        holidays.push_back({{},
                            row.FieldValByIndexAsString(0),
                            row.FieldValByIndexAsString(1),
                            row.FieldValByIndexAsString(2),
                            row.FieldValByIndexAsString(3)});
    };
    const QString sql = QStringLiteral(" select Status, HolidayName, BeginDate, EndDate from tb_Holiday order by ID");
    // With a connection, the rows are read on it, so inside StoreOfficial's transaction they are
    // the ones that transaction sees; without one, the plain ForEachRow helper reads them, as
    // PlanOfficial(calendar) does.
    if (db)
        db->ForEachRow(sql, {}, take);
    else
        ForEachRow(sql, {}, take);
    return holidays;
}

std::vector<TWorkdayRecord> StoredWorkdays(TSQLiteDatabase* db) {
    std::vector<TWorkdayRecord> workdays;
    const auto take = [&workdays](const TSQLiteRow& row) {
        workdays.push_back({{},
                            row.FieldValByIndexAsString(0),
                            row.FieldValByIndexAsString(1),
                            row.FieldValByIndexAsString(2),
                            row.FieldValByIndexAsString(3)});
    };
    const QString sql = QStringLiteral(" select Status, WorkdayName, WorkDate, AsWeekDay from tb_Workday order by ID");
    if (db)
        db->ForEachRow(sql, {}, take);
    else
        ForEachRow(sql, {}, take);
    return workdays;
}

} // namespace

// Each year appears once, ascending; a year that holds only make-up workdays is listed too.
QList<int> TOfficialCalendar::Years() const {
    QSet<int> years;
    for (const TOfficialHoliday& h : Holidays)
        years.insert(h.Year);
    for (const TOfficialWorkday& w : Workdays)
        years.insert(w.Year);
    QList<int> sorted(years.cbegin(), years.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// An attached workday carries its holiday's year, so it is kept or dropped together with that
// holiday even when its own date falls in the year before.
TOfficialCalendar TOfficialCalendar::From(int firstYear) const {
    TOfficialCalendar part;
    part.Error = Error;
    part.Source = Source;
    std::copy_if(Holidays.cbegin(), Holidays.cend(), std::back_inserter(part.Holidays),
                 [firstYear](const TOfficialHoliday& h) { return h.Year >= firstYear; });
    std::copy_if(Workdays.cbegin(), Workdays.cend(), std::back_inserter(part.Workdays),
                 [firstYear](const TOfficialWorkday& w) { return w.Year >= firstYear; });
    return part;
}

TOfficialCalendar ReadOfficialJson(const QByteArray& bytes) {
    TOfficialCalendar calendar;
    const QString form = QStringLiteral("不是 chinese-days 的节假日数据 (JSON): ");
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        // The offset locates the fault in the bytes, so the person can find it in the file.
        calendar.Error = form + QStringLiteral("第 %1 个字符处有错 (%2)").arg(parse.offset).arg(parse.errorString());
        return calendar;
    }
    if (!document.isObject()) {
        calendar.Error = form + QStringLiteral("内容不是一个对象");
        return calendar;
    }
    TDays holidays;
    TDays workdays;
    TDays inLieu;
    const QJsonObject root = document.object();
    // Sections are read in turn and the first problem stops the rest; holidays and workdays are
    // required, inLieuDays may be absent.
    QString problem = ReadDays(root, QStringLiteral("holidays"), true, holidays);
    if (problem.isEmpty())
        problem = ReadDays(root, QStringLiteral("workdays"), true, workdays);
    if (problem.isEmpty())
        problem = ReadDays(root, QStringLiteral("inLieuDays"), false, inLieu);
    // Days are counted before Build, so a huge file is refused before any merging work.
    if (problem.isEmpty() && holidays.size() + workdays.size() > static_cast<size_t>(kMaxImportRows))
        problem = QStringLiteral("日期太多 (%1 个)，一次最多导入 %2 个")
                      .arg(holidays.size() + workdays.size())
                      .arg(kMaxImportRows);
    // A date in both maps would be a day off and a workday at once; the first such date, in date
    // order, is named.
    if (problem.isEmpty())
        for (const auto& [date, festival] : workdays)
            if (holidays.count(date) > 0) {
                problem = DateText(date) + QStringLiteral(" 既是节假日又是调休上班日");
                break;
            }
    if (problem.isEmpty() && holidays.empty())
        problem = QStringLiteral("没有节假日");
    if (!problem.isEmpty()) {
        calendar.Error = form + problem;
        return calendar;
    }
    return Build(holidays, workdays, inLieu);
}

TOfficialCalendar OfficialFromCalendar(const TCalendarFile& file) {
    TOfficialCalendar calendar;
    if (!file.Error.isEmpty()) {
        calendar.Error = file.Error;
        return calendar;
    }
    // Unlike a direct calendar import, here any unreadable event fails the whole file, with its
    // problems listed.
    if (!file.Problems.isEmpty()) {
        calendar.Error = QStringLiteral("日历文件中有不能读取的事件:") + ListLines(file.Problems);
        return calendar;
    }
    TDays holidays;
    TDays workdays;
    for (const TCalendarDay& day : file.Days) {
        QString festival = day.Name;
        bool worked = day.Worked;
        // A trailing (休) is only dropped, so 春节(休) is a day off of 春节; a trailing (班) also makes
        // the event a workday. ASCII and full-width brackets are both accepted.
        for (const QString& mark : {QStringLiteral("(休)"), QStringLiteral("（休）")})
            if (festival.endsWith(mark))
                festival.chop(mark.size());
        for (const QString& mark : {QStringLiteral("(班)"), QStringLiteral("（班）")})
            if (festival.endsWith(mark)) {
                festival.chop(mark.size());
                worked = true;
            }
        festival = festival.trimmed();
        // The name is checked after the marks are removed, so an event named only "(班)" is refused
        // by its position.
        if (festival.isEmpty() || festival.size() > kMaxFestivalLength) {
            calendar.Error = QStringLiteral("第 %1 个事件的名称无法使用").arg(day.Position);
            return calendar;
        }
        // Each day of a multi-day event is spread into the map, so a 1–7 October event fills seven
        // dates; a later event on the same date overwrites the earlier one.
        for (QDate date = day.First; date <= day.Last; date = date.addDays(1))
            (worked ? workdays : holidays)[date] = festival;
    }
    for (const auto& [date, festival] : workdays)
        if (holidays.count(date) > 0) {
            calendar.Error = DateText(date) + QStringLiteral(" 既是节假日又是调休上班日");
            return calendar;
        }
    if (holidays.empty()) {
        calendar.Error = QStringLiteral("日历文件中没有节假日");
        return calendar;
    }
    // With no in-lieu days, every attached workday keeps AsWeekDay 1 and stays unpaired.
    return Build(holidays, workdays, {});
}

TOfficialCalendar ReadOfficialFile(const QString& path, const QDate& today) {
    QByteArray bytes;
    TOfficialCalendar calendar;
    if (const QString error = ReadImportFile(path, bytes); !error.isEmpty()) {
        calendar.Error = error;
        return calendar;
    }
    // Only the first 64 bytes decide the format, after trimming whitespace and a UTF-8 byte-order
    // mark, with a second trim for spaces after that mark.
    QByteArray start = bytes.left(64).trimmed();
    if (start.startsWith("\xEF\xBB\xBF"))
        start = start.mid(3).trimmed();
    if (start.startsWith("{"))
        calendar = ReadOfficialJson(bytes);
    else if (start.toUpper().startsWith("BEGIN:VCALENDAR"))
        calendar = OfficialFromCalendar(ReadCalendar(bytes, today));
    else
        calendar.Error = QStringLiteral("不是节假日数据文件：应为 chinese-days 的 JSON 或 iCalendar 日历 (.ics)");
    // Every error ends with the file path; on success Source is the path, which
    // ReadShippedOfficial then replaces.
    if (!calendar.Error.isEmpty())
        calendar.Error += QStringLiteral("\r文件: ") + path;
    else
        calendar.Source = path;
    return calendar;
}

QString ShippedOfficialFile() {
    // The folder beside the executable is tried before the install data folder, so a copy next to
    // the program is used first.
    const QStringList folders = {QCoreApplication::applicationDirPath() + QLatin1Char('/') + kDataFolder,
                                 QStringLiteral(VELTO_INSTALL_DATADIR "/veltoTimingPlayMusic/") + kDataFolder};
    for (const QString& folder : folders)
        if (QFileInfo(folder + QLatin1Char('/') + kDataFile).isFile())
            return folder + QLatin1Char('/') + kDataFile;
    return {};
}

TOfficialCalendar ReadShippedOfficial(const QDate& today) {
    const QString path = ShippedOfficialFile();
    if (path.isEmpty()) {
        TOfficialCalendar calendar;
        calendar.Error =
            QStringLiteral("找不到随程序提供的节假日数据 (%1/%2)，请选择数据文件。").arg(kDataFolder, kDataFile);
        return calendar;
    }
    TOfficialCalendar calendar = ReadOfficialFile(path, today);
    if (!calendar.Error.isEmpty())
        return calendar;
    QFile version(QFileInfo(path).absolutePath() + QStringLiteral("/VERSION"));
    const QString noted =
        version.open(QIODevice::ReadOnly) ? QString::fromUtf8(version.readLine(200)).trimmed() : QString();
    // A short first line of VERSION becomes the Source when it is non-empty and holds no control
    // character; otherwise Source is plain chinese-days.
    calendar.Source = noted.isEmpty() || !ControlCharacter(noted).isEmpty() ? QStringLiteral("chinese-days") : noted;
    return calendar;
}

std::vector<TOfficialRow> PlanOfficial(const TOfficialCalendar& calendar, const std::vector<THolidayRecord>& holidays,
                                       const std::vector<TWorkdayRecord>& workdays) {
    std::vector<TOfficialRow> rows;
    // Stored holidays are matched by name and workdays by date; with a repeated key, insert keeps
    // the later record of the list, the higher ID when read by StoredHolidays or StoredWorkdays.
    QHash<QString, const THolidayRecord*> holidayOfName;
    for (const THolidayRecord& h : holidays)
        holidayOfName.insert(h.HolidayName, &h);
    QHash<QString, const TWorkdayRecord*> workdayOfDate;
    for (const TWorkdayRecord& w : workdays)
        workdayOfDate.insert(w.WorkDate, &w);
    for (const TOfficialHoliday& holiday : calendar.Holidays) {
        TOfficialRow row{false, holiday.Year, holiday.Name, holiday.First, holiday.Last, 0, false, TOfficialState::New,
                         {}};
        if (const THolidayRecord* same = holidayOfName.value(holiday.Name)) {
            // Same name with the same date texts counts as already there; same name with other
            // dates is NameTaken, and the stored holiday is never overwritten.
            const bool sameDates =
                same->BeginDate == DateText(holiday.First) && same->EndDate == DateText(holiday.Last);
            row.State = sameDates ? TOfficialState::Present : TOfficialState::NameTaken;
            row.Existing = same->HolidayName + QStringLiteral(" (") + same->BeginDate + QStringLiteral(" 至 ") +
                           same->EndDate + QStringLiteral(", ") + same->Status + QStringLiteral(")");
        } else {
            // For a new name, the first stored holiday it overlaps, enabled or not, is shown only
            // for information: the state stays New.
            row.Existing = OverlapOf(holidays, holiday.First, holiday.Last, false);
        }
        rows.push_back(row);
    }
    for (const TOfficialWorkday& workday : calendar.Workdays) {
        TOfficialRow row{true,           workday.Year,        workday.Name,
                         workday.Date,   workday.Date,        workday.AsWeekDay,
                         workday.Paired, TOfficialState::New, {}};
        if (const TWorkdayRecord* taken = workdayOfDate.value(DateText(workday.Date))) {
            // A date that already holds a workday keeps it: Present when the name matches, else
            // DateTaken, and the row takes the stored AsWeekDay through WeekDayOfName.
            row.State = taken->WorkdayName == workday.Name ? TOfficialState::Present : TOfficialState::DateTaken;
            row.AsWeekDay = WeekDayOfName(taken->AsWeekDay);
            row.Existing = taken->WorkdayName + QStringLiteral(" (按") + taken->AsWeekDay + QStringLiteral(", ") +
                           taken->Status + QStringLiteral(")");
        } else if (const QString in = OverlapOf(holidays, workday.Date, workday.Date, true); !in.isEmpty()) {
            // A make-up day inside the school's own holidays (its winter break) would ring the bells there.
            row.State = TOfficialState::InHoliday;
            // Only enabled stored holidays block a workday; overlapping a disabled one leaves it
            // New.
            row.Existing = in;
        }
        rows.push_back(row);
    }
    // The stable sort by first date keeps the order of equal dates: holidays, appended first,
    // before workdays.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TOfficialRow& a, const TOfficialRow& b) { return a.First < b.First; });
    return rows;
}

std::vector<TOfficialRow> PlanOfficial(const TOfficialCalendar& calendar) {
    return PlanOfficial(calendar, StoredHolidays(nullptr), StoredWorkdays(nullptr));
}

QString StateText(const TOfficialRow& row) {
    switch (row.State) {
    case TOfficialState::New:
        return row.Existing.isEmpty() ? QStringLiteral("新增")
                                      : QStringLiteral("新增，与已有的节假日重叠: ") + row.Existing;
    case TOfficialState::Present:
        return QStringLiteral("已有，保留");
    case TOfficialState::NameTaken:
        return QStringLiteral("已有同名节假日，保留它，不导入: ") + row.Existing;
    case TOfficialState::DateTaken:
        return QStringLiteral("这一天已有调休上班日，保留它，不导入: ") + row.Existing;
    case TOfficialState::InHoliday:
        return QStringLiteral("在已有的节假日内，不导入: ") + row.Existing;
    }
    return {};
}

// The weekday check runs before the transaction, so a New workday without a valid weekday fails
// the import with nothing stored.
TCalendarImport StoreOfficial(const std::vector<TOfficialRow>& rows, TImportControl* control) {
    TCalendarImport result;
    for (const TOfficialRow& row : rows)
        if (row.Workday && row.State == TOfficialState::New && WeekDayName(row.AsWeekDay).isEmpty()) {
            result.Error = QStringLiteral("调休上班日 %1 没有选择按星期几").arg(DateText(row.First));
            return result;
        }
    if (control)
        control->SetTotal(static_cast<int>(rows.size()));
    TCalendarImport counted;
    return StoreInOneTransaction(counted, [&rows, &counted, control](TSQLiteDatabase& db) {
        // What is stored now, not what the preview saw: the person may have changed entries meanwhile.
        TOfficialCalendar again;
        // Only rows still New in the preview are planned again; the others are counted as skipped
        // without a problem line.
        for (const TOfficialRow& row : rows)
            if (row.State == TOfficialState::New) {
                if (row.Workday)
                    again.Workdays.push_back({{}, row.First, row.Year, row.Name, row.AsWeekDay, row.Paired});
                else
                    again.Holidays.push_back({{}, row.First, row.Last, row.Year, row.Name});
            }
        const std::vector<TOfficialRow> now = PlanOfficial(again, StoredHolidays(&db), StoredWorkdays(&db));
        // With 10 preview rows of which 7 were New, Skipped is 3 before the loop.
        counted.Skipped = static_cast<int>(rows.size() - now.size());
        for (const TOfficialRow& row : now) {
            // Checked before each row and once after the loop, so a cancel at any point throws
            // inside the transaction and rolls back every insert.
            StopIfCancelled(control);
            if (control)
                control->Step();
            // A row that is no longer New, such as a holiday stored meanwhile under the same name,
            // is skipped and listed with its reason.
            if (row.State != TOfficialState::New) {
                ++counted.Skipped;
                counted.Problems << row.Name + QStringLiteral(" ") + DateText(row.First) + QStringLiteral(": ") +
                                        StateText(row);
                continue;
            }
            if (row.Workday) {
                db.ExecSQL(kInsertWorkday, {row.Name, kStatusEnabled, DateText(row.First), WeekDayName(row.AsWeekDay)});
                ++counted.Workdays;
            } else {
                db.ExecSQL(kInsertHoliday, {row.Name, kStatusEnabled, DateText(row.First), DateText(row.Last)});
                ++counted.Holidays;
            }
        }
        StopIfCancelled(control);
    });
}

QString OfficialHolidayNotice(const std::vector<THolidayRecord>& holidays, const QDate& today) {
    // Silent before November and on an invalid date: in November 2025 it looks for a stored
    // holiday whose name starts with 2026年.
    if (!today.isValid() || today.month() < 11)
        return {};
    const QString prefix = QString::number(today.year() + 1) + QStringLiteral("年");
    for (const THolidayRecord& h : holidays) {
        if (!h.HolidayName.startsWith(prefix))
            continue;
        const QStringList festivals = h.HolidayName.mid(prefix.size()).split(kFestivalJoin);
        // One stored holiday whose festivals, split at the join mark, are all in
        // kOfficialFestivals is enough to give no notice.
        if (std::all_of(festivals.cbegin(), festivals.cend(),
                        [](const QString& f) { return kOfficialFestivals.contains(f); }))
            return {};
    }
    const int next = today.year() + 1;
    return QStringLiteral("尚未导入 %1 年的法定节假日和调休：在“☆排除节假日”页点右键，选“导入法定节假日和调休…”")
        .arg(next);
}
