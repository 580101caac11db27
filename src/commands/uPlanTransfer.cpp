/*
 * Exports the plans, schemes, holidays and make-up workdays to a JSON file, imports such a file
 * back, and writes a list view as CSV. Export reads each table through Rows and saves the document
 * with WriteFile. Import parses and checks the document, then checks every row with Texts,
 * SoundOfRow and the Problem functions, noting each refused row with its position in the file. The
 * rows that pass are stored inside one transaction, with schemes matched by name and rows already
 * in the store skipped. ImportPlans turns a cancel thrown by StopIfCancelled into a result marked
 * Cancelled.
 */
#include "uPlanTransfer.h"

#include "SqliteHelper.h"
#include "uCalendarImport.h"
#include "uImportControl.h"
#include "uListViews.h"
#include "uRecords.h"
#include "uSchemeStore.h"
#include "uSpeech.h"
#include "uVirtualTreeHelper.h"
#include "uWorkdayStore.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTime>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// Written as the file's "format"; import refuses any file whose "format" differs or whose
// "version" is not kPlanFileVersion.
const QString kFormat = QStringLiteral("veltoTimingPlayMusic plans");
const QString kSpeechTextField = QStringLiteral("SpeechText");
// The order matters: import reads a plan's texts by position (t->at(0) is PlanType … t->at(8) is
// LimitEndDate, then at(9) is Scheme when present), and the insert statement binds its values in
// the same order.
const QStringList kPlanFields = {
    QStringLiteral("PlanType"), QStringLiteral("Status"),         QStringLiteral("PlanName"),
    QStringLiteral("PlayDate"), QStringLiteral("BeginTime"),      QStringLiteral("EndTime"),
    QStringLiteral("MusicUrl"), QStringLiteral("LimitBeginDate"), QStringLiteral("LimitEndDate")};
// Same order as THolidayRecord's fields after its ID, as import builds the record from t->at(0..3)
// and binds the insert in this order.
const QStringList kHolidayFields = {QStringLiteral("Status"), QStringLiteral("HolidayName"),
                                    QStringLiteral("BeginDate"), QStringLiteral("EndDate")};
// The order of TSchemeRecord after its ID and of the values addScheme binds: name, status, begin
// date, end date.
const QStringList kSchemeFields = {QStringLiteral("SchemeName"), QStringLiteral("Status"), QStringLiteral("BeginDate"),
                                   QStringLiteral("EndDate")};
// A plan's scheme, by name; a file without it (written before schemes) puts its plans in 默认方案.
const QString kPlanScheme = QStringLiteral("Scheme");
// The order of TWorkdayRecord after its ID and of the workday insert's values; AsWeekDay is kept
// as a text here and checked through WeekDayOfName on import.
const QStringList kWorkdayFields = {QStringLiteral("Status"), QStringLiteral("WorkdayName"), QStringLiteral("WorkDate"),
                                    QStringLiteral("AsWeekDay")};

// The texts of `fields`, and the numbers of `numbers` (stored as texts), of each row.
QJsonArray Rows(const QString& sql, const TSqlParams& params, const QStringList& fields,
                const QStringList& numbers = {}) {
    QJsonArray rows;
    // Each row is read by field name, so the query must return a column for every name in fields
    // and numbers.
    const auto table = OpenQuery(sql, params);
    for (; !table->Eof(); table->Next()) {
        QJsonObject row;
        for (const QString& field : fields)
            row.insert(field, table->FieldValByNameAsString(field));
        // numbers must be in the order PlanSoundOf and PlanSoundTexts use, because sound[i] is
        // matched to numbers[i] by position; the one caller passes kPlanSoundColumns.
        if (!numbers.isEmpty()) {
            QStringList texts;
            for (const QString& field : numbers)
                texts << table->FieldValByNameAsString(field);
            // What the program would play: a damaged value is written as the default it reads as.
            const QStringList sound = PlanSoundTexts(PlanSoundOf(texts));
            // SpeechText stays a JSON string and every other sound value becomes a JSON number,
            // which is the form SoundOfRow requires when reading it back.
            for (qsizetype i = 0; i < numbers.size(); ++i)
                if (numbers[i] == kSpeechTextField)
                    row.insert(numbers[i], sound[i]);
                else
                    row.insert(numbers[i], sound[i].toInt());
        }
        rows.append(row);
    }
    return rows;
}

// A plan row's sound settings: each one missing (a file of before them) is its default; one that is there must be
// a whole number in its range.
std::optional<TPlanSound> SoundOfRow(const QJsonValue& value, QString& problem) {
    const QJsonObject row = value.toObject();
    // The defaults, as texts, fill in each sound column that the row does not have, so a file made
    // before a column existed still imports.
    const TPlanSound defaults;
    const QStringList defaultTexts = PlanSoundTexts(defaults);
    QStringList texts;
    for (qsizetype i = 0; i < kPlanSoundColumns.size(); ++i) {
        const QJsonValue v = row.value(kPlanSoundColumns[i]);
        if (v.isUndefined()) {
            texts << defaultTexts[i];
            continue;
        }
        // The spoken text must be a JSON string with no control character; it is trimmed, so "  hi
        // " is stored as "hi".
        if (kPlanSoundColumns[i] == kSpeechTextField) {
            if (!v.isString()) {
                problem = kSpeechTextField + QStringLiteral(" 不是文字");
                return std::nullopt;
            }
            if (const QString control = ControlCharacter(v.toString()); !control.isEmpty()) {
                problem = kSpeechTextField + QStringLiteral(" 含有控制字符 ") + control;
                return std::nullopt;
            }
            texts << v.toString().trimmed();
            continue;
        }
        const double number = v.toDouble(-1);
        if (!v.isDouble() || number != std::floor(number)) {
            problem = kPlanSoundColumns[i] + QStringLiteral(" 不是整数");
            return std::nullopt;
        }
        texts << QString::number(static_cast<qint64>(number));
    }
    TPlanSound sound = PlanSoundOf(texts);
    // PlanSoundOf gives the default for a value out of range: here that is refused, not changed.
    if (PlanSoundTexts(sound) != texts) {
        problem = QStringLiteral("音量须为 0 到 100，淡入淡出须为 0 到 %1 秒，优先须为 0 或 1，Content 须为 0 到 3")
                      .arg(kMaxFadeSeconds);
        return std::nullopt;
    }
    // A speech plan needs text to speak; an empty or all-blank SpeechText (it was trimmed above)
    // is refused.
    if (sound.Content == TPlanContent::Speech && sound.SpeechText.isEmpty()) {
        problem = QStringLiteral("语音播报的文字为空");
        return std::nullopt;
    }
    return sound;
}

// Returns an empty string on success, or a message that names the path and gives the device's
// error.
QString WriteFile(const QString& path, const QByteArray& bytes) {
    // Written whole or not at all: a failed write leaves an earlier file as it was.
    QSaveFile file(path);
    // A short write counts as failure as well; without commit the temporary file is thrown away
    // and any earlier file at path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("无法写入文件: ") + path + QStringLiteral("\r") + file.errorString();
    return {};
}

bool IsDate(const QString& text) {
    // Valid only when the text parses in exactly kDateFormat; any other spelling of a date is
    // refused.
    return QDate::fromString(text, kDateFormat).isValid();
}

bool IsTime(const QString& text) {
    return QTime::fromString(text, kTimeFormat).isValid();
}

bool IsStatus(const QString& text) {
    // Only the enabled and disabled status texts are accepted; any other value, or an empty one,
    // is refused.
    return text == kStatusEnabled || text == kStatusDisabled;
}

// The fields of a row as texts, or what is wrong with them: a field missing or not a text, or a text with a control
// character (a NUL cuts the text short in other programs; a line break would break the lists' rows).
std::optional<QStringList> Texts(const QJsonValue& value, const QStringList& fields, QString& problem) {
    // Set in advance so that every early return for a non-object row, or a field that is missing
    // or not a string, reports 缺少字段; a number where a text is expected counts as missing.
    problem = QStringLiteral("缺少字段");
    if (!value.isObject())
        return std::nullopt;
    QStringList texts;
    for (const QString& field : fields) {
        const QJsonValue v = value.toObject().value(field);
        if (!v.isString())
            return std::nullopt;
        if (const QString control = ControlCharacter(v.toString()); !control.isEmpty()) {
            problem = field + QStringLiteral(" 含有控制字符 ") + control;
            return std::nullopt;
        }
        texts << v.toString();
    }
    // Cleared only after every field has passed, so on success the caller sees an empty problem.
    problem.clear();
    return texts;
}

// What is wrong with a plan, as the editors would say it; nothing when it may be stored.
QString PlanProblem(const TPlanRecord& p) {
    if (p.PlanType != kPlanTypeOnce && p.PlanType != kPlanTypeDay && p.PlanType != kPlanTypeWeek &&
        p.PlanType != kPlanTypeMonth)
        return QStringLiteral("未知的计划类型");
    if (!IsStatus(p.Status))
        return QStringLiteral("未知的状态");
    if (p.PlanName.trimmed().isEmpty())
        return QStringLiteral("请填写计划名称！");
    if (p.PlanType == kPlanTypeOnce && !IsDate(p.PlayDate))
        return QStringLiteral("播放日期无效");
    if (p.PlanType == kPlanTypeDay && p.PlayDate != kEveryDay)
        return QStringLiteral("播放日期无效");
    if (p.PlanType == kPlanTypeWeek) {
        // The play date must already be in canonical form: it is read, rebuilt, and compared, so a
        // week text spelled any other way, or one that selects no day, is refused.
        const std::optional<QString> canonical = BuildWeekPlayDate(ReadWeekPlayDate(p.PlayDate));
        if (!canonical || *canonical != p.PlayDate)
            return QStringLiteral("请至少选择一天！");
    }
    if (p.PlanType == kPlanTypeMonth) {
        bool number = false;
        // The month day must be a number from 1 to 31 and the text must be exactly what
        // BuildMonthPlayDate writes for that day.
        const int day = ReadMonthPlayDate(p.PlayDate).toInt(&number);
        if (!number || day < 1 || day > 31 || BuildMonthPlayDate(day) != p.PlayDate)
            return QStringLiteral("播放日期无效");
    }
    if (p.MusicUrl.trimmed().isEmpty())
        return QStringLiteral("请输入播放内容！");
    // Both times must parse, and the end must be later; the comparison is on the texts, not on
    // parsed times.
    if (!IsTime(p.BeginTime) || !IsTime(p.EndTime) || !(p.EndTime > p.BeginTime))
        return QStringLiteral("【结束时间】必须大于【开始时间】！");
    // A range is either both kNoLimit or two valid dates with end ≥ begin; a one-time plan may not
    // have a range, and a range with only one side set is refused.
    const bool noLimit = p.LimitBeginDate == kNoLimit && p.LimitEndDate == kNoLimit;
    if (!noLimit && (p.PlanType == kPlanTypeOnce || !IsDate(p.LimitBeginDate) || !IsDate(p.LimitEndDate) ||
                     p.LimitEndDate < p.LimitBeginDate))
        return QStringLiteral("必须【开始日期】<=【结束日期】！");
    return {};
}

QString HolidayProblem(const THolidayRecord& h) {
    if (!IsStatus(h.Status))
        return QStringLiteral("未知的状态");
    if (h.HolidayName.trimmed().isEmpty())
        return QStringLiteral("请填写节假日名称！");
    // Dates are compared as texts after each has been checked against kDateFormat, so a holiday of
    // one day (begin = end) passes.
    if (!IsDate(h.BeginDate) || !IsDate(h.EndDate) || h.EndDate < h.BeginDate)
        return QStringLiteral("【结束日期】不能小于【开始日期】！");
    return {};
}

QString WorkdayProblem(const TWorkdayRecord& w) {
    if (!IsStatus(w.Status))
        return QStringLiteral("未知的状态");
    if (w.WorkdayName.trimmed().isEmpty())
        return QStringLiteral("请填写调休上班日名称！");
    if (!IsDate(w.WorkDate))
        return QStringLiteral("日期无效");
    // WeekDayOfName gives 0 for a name it does not know, which is how a bad AsWeekDay text is
    // caught.
    if (WeekDayOfName(w.AsWeekDay) == 0)
        return QStringLiteral("按星期几无效");
    return {};
}

// "insert into table (f1,f2) values(?,?)"
QString InsertStatement(const QString& table, const QStringList& fields) {
    // One mark per field, so the params bound to the statement must match fields in both number
    // and order.
    QStringList marks;
    for (qsizetype i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    return JoinSql({QStringLiteral(" insert into ") + table + QStringLiteral(" (") + fields.join(QLatin1Char(',')) +
                        QStringLiteral(")"),
                    QStringLiteral(" values(") + marks.join(QLatin1Char(',')) + QStringLiteral(")")});
}

QString Key(const QStringList& parts) {
    // The 0x1F separator sits between the parts, so the parts {"ab","c"} and {"a","bc"} give
    // different keys.
    return parts.join(QChar(0x1F));
}

// The texts of the given columns of every row of a query, one key per row.
QSet<QString> Keys(TSQLiteDatabase& db, const QString& sql, const TSqlParams& params, const QStringList& fields) {
    // Each field is found by name in the row, so the query must select every column listed in
    // fields.
    QSet<QString> keys;
    db.ForEachRow(sql, params, [&](const TSQLiteRow& row) {
        QStringList parts;
        for (const QString& field : fields)
            parts << row.FieldValByIndexAsString(row.FieldIndex(field));
        keys.insert(Key(parts));
    });
    return keys;
}

TSqlParams Params(const QStringList& texts) {
    // Binds the texts as positional parameters, in list order.
    return TSqlParams(texts.begin(), texts.end());
}

QString CsvField(const QString& stored) {
    // A spreadsheet runs a cell that begins with one of these as a formula (a plan name "=HYPERLINK(...)" would
    // become a link); a leading quote makes it plain text again.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    // The quote is added before the CSV quoting below, so "-5" is written as '-5 and "=A1" as
    // '=A1.
    const QString text =
        !stored.isEmpty() && kFormulaStarts.contains(stored.front()) ? QLatin1Char('\'') + stored : stored;
    // A cell is quoted only if it holds a comma, a quote, or a line break; inner quotes are
    // doubled, so a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

// Returns WriteFile's message, empty on success. Plans are exported only with the enabled or
// disabled status; holidays and workdays are exported with every status.
QString ExportPlans(const QString& path) {
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kPlanFileVersion);
    root.insert(QStringLiteral("schemes"),
                Rows(QStringLiteral(" select * from tb_Scheme order by ID "), {}, kSchemeFields));
    // The left join gives an empty Scheme for a plan whose SchemeID matches no scheme; import then
    // places that plan in the default scheme.
    root.insert(QStringLiteral("plans"),
                Rows(JoinSql({QStringLiteral(" select p.*, s.SchemeName as Scheme from tb_Plan p "),
                              QStringLiteral(" left join tb_Scheme s on s.ID = p.SchemeID "),
                              QStringLiteral(" where p.Status in(?,?) "),
                              QStringLiteral(" order by p.PlanType, p.BeginTime ")}),
                     {kStatusEnabled, kStatusDisabled}, kPlanFields + QStringList{kPlanScheme}, kPlanSoundColumns));
    root.insert(QStringLiteral("holidays"),
                Rows(QStringLiteral(" select * from tb_Holiday order by BeginDate "), {}, kHolidayFields));
    root.insert(QStringLiteral("workdays"),
                Rows(QStringLiteral(" select * from tb_Workday order by WorkDate "), {}, kWorkdayFields));
    return WriteFile(path, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

QString TImportResult::Report() const {
    // The scheme count, the problem lines, the music problems and the timeout notice each appear
    // only when there is something to report.
    return QStringLiteral("导入计划 %1 个，节假日 %2 个，调休上班日 %3 个，跳过 %4 个")
               .arg(Plans)
               .arg(Holidays)
               .arg(Workdays)
               .arg(Skipped) +
           (Schemes > 0 ? QStringLiteral("，新建方案 %1 个").arg(Schemes) : QString()) + ListLines(Problems) +
           (MusicProblems.isEmpty() ? QString()
                                    : QStringLiteral("\r其中 %1 个计划的音乐无法播放：").arg(MusicProblems.size()) +
                                          ListLines(MusicProblems)) +
           (MusicUnchecked ? QStringLiteral("\r音乐文件检查超时，未能列出无法播放的音乐") : QString());
}

QStringList MusicProblemLines(const std::vector<TPlanRecord>& plans,
                              const std::function<QString(const QString&)>& problemOf) {
    // problemOf runs once for each distinct MusicUrl and its answer is cached here; an empty
    // answer means the music can be played.
    QHash<QString, QString> problems;
    QStringList lines;
    for (const TPlanRecord& plan : plans) {
        auto found = problems.constFind(plan.MusicUrl);
        if (found == problems.cend())
            found = problems.insert(plan.MusicUrl, problemOf(plan.MusicUrl));
        // Each plan with an unplayable file gets its own line, so two plans that share one bad
        // file give two lines from a single check.
        if (!found->isEmpty())
            lines << QStringLiteral("“%1”的音乐无法播放（%2）：%3").arg(plan.PlanName, *found, plan.MusicUrl);
    }
    return lines;
}

namespace {

TImportResult ReadAndStorePlans(const QString& path, TImportControl* control) {
    TImportResult result;
    QByteArray bytes;
    if (const QString error = ReadImportFile(path, bytes); !error.isEmpty()) {
        result.Error = error;
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // The raw bytes are no longer needed once the document has been built, so they are freed
    // before the rows are copied out.
    bytes.clear();
    // Taken before the checks; document.object() is simply empty when the document is not an
    // object, and that case is refused just below.
    const QJsonObject root = document.object();
    if (parseError.error != QJsonParseError::NoError) {
        result.Error = QStringLiteral("不是计划文件 (JSON 有误: ") + parseError.errorString() + QStringLiteral(")");
        return result;
    }
    if (!document.isObject()) {
        result.Error = QStringLiteral("不是计划文件: ") + path;
        return result;
    }
    if (root.value(QStringLiteral("format")).toString() != kFormat ||
        root.value(QStringLiteral("version")).toInt() != kPlanFileVersion) {
        result.Error = QStringLiteral("不是本软件的计划文件，或版本不受支持: ") + path;
        return result;
    }
    // A list may be missing, and is then read as empty; if it is present it must be an array, or
    // the whole file is refused.
    for (const char* list : {"schemes", "plans", "holidays", "workdays"})
        if (root.contains(QLatin1String(list)) && !root.value(QLatin1String(list)).isArray()) {
            result.Error = QStringLiteral("不是计划文件: ") + QLatin1String(list) + QStringLiteral(" 不是列表");
            return result;
        }
    const QJsonArray schemeRows = root.value(QStringLiteral("schemes")).toArray();
    const QJsonArray planRows = root.value(QStringLiteral("plans")).toArray();
    const QJsonArray holidayRows = root.value(QStringLiteral("holidays")).toArray();
    const QJsonArray workdayRows = root.value(QStringLiteral("workdays")).toArray();
    // The limit applies to the four lists added together, before any row is checked.
    if (const QString error =
            TooManyRows(schemeRows.size() + planRows.size() + holidayRows.size() + workdayRows.size(), path);
        !error.isEmpty()) {
        result.Error = error;
        return result;
    }

    // Positions start at 1 and count within their own list, so a refusal such as "计划 第 3 条" points
    // to the third plan in the file.
    const auto refuse = [](QStringList& problems, const QString& what, int position, const QString& problem) {
        problems << what + QStringLiteral(" 第 ") + QString::number(position) + QStringLiteral(" 条: ") + problem;
    };
    // The rows that pass the checks, with their positions, in file order; what the store already holds is left
    // out below.
    std::vector<std::pair<int, TSchemeRecord>> schemes;
    std::vector<std::pair<int, TPlanRecord>> plans;
    std::vector<std::pair<int, THolidayRecord>> holidays;
    std::vector<std::pair<int, TWorkdayRecord>> workdays;
    QString problem;
    for (int i = 0; i < schemeRows.size(); ++i) {
        const std::optional<QStringList> t = Texts(schemeRows[i], kSchemeFields, problem);
        if (!t) {
            refuse(result.Problems, QStringLiteral("方案"), i + 1, problem);
            continue;
        }
        // The scheme name is trimmed so that it matches the trimmed names plans use for their
        // scheme.
        const TSchemeRecord scheme{{}, t->at(0).trimmed(), t->at(1), t->at(2), t->at(3)};
        if (problem = SchemeProblem(scheme); !problem.isEmpty())
            refuse(result.Problems, QStringLiteral("方案"), i + 1, problem);
        else
            schemes.emplace_back(i + 1, scheme);
    }
    for (int i = 0; i < planRows.size(); ++i) {
        // Scheme is required only in rows that have the key; rows from older files are checked
        // against the plan fields alone.
        const bool withScheme = planRows[i].isObject() && planRows[i].toObject().contains(kPlanScheme);
        const std::optional<QStringList> t =
            Texts(planRows[i], withScheme ? kPlanFields + QStringList{kPlanScheme} : kPlanFields, problem);
        if (!t) {
            refuse(result.Problems, QStringLiteral("计划"), i + 1, problem);
            continue;
        }
        const std::optional<TPlanSound> sound = SoundOfRow(planRows[i], problem);
        if (!sound) {
            refuse(result.Problems, QStringLiteral("计划"), i + 1, problem);
            continue;
        }
        // An announcement is spoken here, into this machine's own file: the file named in the plan file is the
        // other machine's.
        QString musicUrl = t->at(6).trimmed();
        if (sound->Content == TPlanContent::Speech) {
            if (problem = MakeSpeechFile(sound->SpeechText); !problem.isEmpty()) {
                refuse(result.Problems, QStringLiteral("计划"), i + 1, problem);
                continue;
            }
            musicUrl = SpeechFile(sound->SpeechText);
        }
        // For now the scheme's name: the store gives its ID below.
        const TPlanRecord plan{{},
                               t->at(0),
                               t->at(1),
                               t->at(2).trimmed(),
                               t->at(3),
                               t->at(4),
                               t->at(5),
                               musicUrl,
                               t->at(7),
                               t->at(8),
                               withScheme && !t->at(9).trimmed().isEmpty() ? t->at(9).trimmed() : kDefaultSchemeName,
                               *sound};
        // The check runs after the speech file has been made, so a plan refused here may still
        // have produced a spoken file.
        if (problem = PlanProblem(plan); !problem.isEmpty())
            refuse(result.Problems, QStringLiteral("计划"), i + 1, problem);
        else
            plans.emplace_back(i + 1, plan);
    }
    for (int i = 0; i < holidayRows.size(); ++i) {
        const std::optional<QStringList> t = Texts(holidayRows[i], kHolidayFields, problem);
        if (!t) {
            refuse(result.Problems, QStringLiteral("节假日"), i + 1, problem);
            continue;
        }
        const THolidayRecord holiday{{}, t->at(0), t->at(1).trimmed(), t->at(2), t->at(3)};
        if (problem = HolidayProblem(holiday); !problem.isEmpty())
            refuse(result.Problems, QStringLiteral("节假日"), i + 1, problem);
        else
            holidays.emplace_back(i + 1, holiday);
    }
    for (int i = 0; i < workdayRows.size(); ++i) {
        const std::optional<QStringList> t = Texts(workdayRows[i], kWorkdayFields, problem);
        if (!t) {
            refuse(result.Problems, QStringLiteral("调休上班日"), i + 1, problem);
            continue;
        }
        const TWorkdayRecord workday{{}, t->at(0), t->at(1).trimmed(), t->at(2), t->at(3)};
        if (problem = WorkdayProblem(workday); !problem.isEmpty())
            refuse(result.Problems, QStringLiteral("调休上班日"), i + 1, problem);
        else
            workdays.emplace_back(i + 1, workday);
    }
    // A cancel made while the file was being read stops the import before the transaction starts;
    // the total counts only the rows that passed the checks.
    StopIfCancelled(control);
    if (control)
        control->SetTotal(static_cast<int>(schemes.size() + plans.size() + holidays.size() + workdays.size()));

    // All of the file or nothing, on one connection: a failure half-way, or a cancel, leaves the store as it was.
    // What is present is read once; the rows inserted join it, so a row twice in the file is stored once.
    TImportResult counted = result;
    // Returns a non-empty message when the work fails; an exception thrown by StopIfCancelled
    // inside it passes out to ImportPlans.
    const QString error = RunInTransaction([&](TSQLiteDatabase& db) {
        // Schemes by name: those of the file the store lacks are added as the file has them; a plan's scheme that
        // neither has is made enabled without a range, so the plan rings as its own status says.
        QHash<QString, QString> schemeIds;
        // Scheme name to ID, as texts; schemes added during this import are inserted into the map
        // as they are made.
        db.ForEachRow(QStringLiteral(" select SchemeName, ID from tb_Scheme"), {}, [&schemeIds](const TSQLiteRow& row) {
            schemeIds.insert(row.FieldValByIndexAsString(0), row.FieldValByIndexAsString(1));
        });
        const auto addScheme = [&](const TSchemeRecord& scheme) {
            db.ExecSQL(InsertStatement(QStringLiteral("tb_Scheme"), kSchemeFields),
                       Params({scheme.SchemeName, scheme.Status, scheme.BeginDate, scheme.EndDate}));
            // The new scheme's ID is taken as the highest ID in the table right after its insert.
            db.ForEachRow(QStringLiteral(" select max(ID) from tb_Scheme"), {}, [&](const TSQLiteRow& row) {
                schemeIds.insert(scheme.SchemeName, row.FieldValByIndexAsString(0));
            });
        };
        for (const auto& [position, scheme] : schemes) {
            StopIfCancelled(control);
            if (control)
                control->Step();
            // A scheme the store has keeps its status and range: only its plans join it.
            if (schemeIds.contains(scheme.SchemeName))
                continue;
            addScheme(scheme);
            ++counted.Schemes;
        }
        // A plan's identity is its type, name and scheme ID; its times and music are not part of
        // the key, so a plan changed only in those is skipped.
        const QStringList planKey{QStringLiteral("PlanType"), QStringLiteral("PlanName"), QStringLiteral("SchemeID")};
        QSet<QString> storedPlans =
            Keys(db, QStringLiteral(" select PlanType, PlanName, SchemeID from tb_Plan where Status in (?,?)"),
                 {kStatusEnabled, kStatusDisabled}, planKey);
        // A holiday counts as present if the name and both dates match, whatever its status; its
        // status is not part of the key.
        QSet<QString> storedHolidays =
            Keys(db, QStringLiteral(" select HolidayName, BeginDate, EndDate from tb_Holiday"), {},
                 {QStringLiteral("HolidayName"), QStringLiteral("BeginDate"), QStringLiteral("EndDate")});
        // One timetable per day, as the editor keeps it: the name of the workday each date has.
        QHash<QString, QString> workdayOfDate;
        db.ForEachRow(QStringLiteral(" select WorkDate, WorkdayName from tb_Workday"), {},
                      [&workdayOfDate](const TSQLiteRow& row) {
                          workdayOfDate.insert(row.FieldValByIndexAsString(0), row.FieldValByIndexAsString(1));
                      });
        const QString insertPlan = InsertStatement(
            QStringLiteral("tb_Plan"), kPlanFields + QStringList{QStringLiteral("SchemeID")} + kPlanSoundColumns);
        for (const auto& [position, plan] : plans) {
            StopIfCancelled(control);
            if (control)
                control->Step();
            // For now plan.SchemeID holds the scheme's name; a name found neither in the store nor
            // in the file's schemes is created here and counted.
            if (!schemeIds.contains(plan.SchemeID)) {
                addScheme({{}, plan.SchemeID, kStatusEnabled, kNoLimit, kNoLimit});
                ++counted.Schemes;
            }
            const QString schemeId = schemeIds.value(plan.SchemeID);
            // The key uses the scheme's ID, the same form Keys reads from tb_Plan, so a plan
            // already stored in that scheme is matched.
            const QString key = Key({plan.PlanType, plan.PlanName, schemeId});
            if (storedPlans.contains(key)) {
                ++counted.Skipped;
                continue;
            }
            db.ExecSQL(insertPlan, Params(QStringList{plan.PlanType, plan.Status, plan.PlanName, plan.PlayDate,
                                                      plan.BeginTime, plan.EndTime, plan.MusicUrl, plan.LimitBeginDate,
                                                      plan.LimitEndDate, schemeId} +
                                          PlanSoundTexts(plan.Sound)));
            storedPlans.insert(key);
            counted.Added.push_back(plan);
            // The copy keeps the scheme's ID instead of the name that this loop carried.
            counted.Added.back().SchemeID = schemeId;
            ++counted.Plans;
        }
        const QString insertHoliday = InsertStatement(QStringLiteral("tb_Holiday"), kHolidayFields);
        for (const auto& [position, holiday] : holidays) {
            StopIfCancelled(control);
            if (control)
                control->Step();
            const QString key = Key({holiday.HolidayName, holiday.BeginDate, holiday.EndDate});
            if (storedHolidays.contains(key)) {
                ++counted.Skipped;
                continue;
            }
            db.ExecSQL(insertHoliday,
                       Params({holiday.Status, holiday.HolidayName, holiday.BeginDate, holiday.EndDate}));
            storedHolidays.insert(key);
            ++counted.Holidays;
        }
        const QString insertWorkday = InsertStatement(QStringLiteral("tb_Workday"), kWorkdayFields);
        for (const auto& [position, workday] : workdays) {
            StopIfCancelled(control);
            if (control)
                control->Step();
            // At most one workday per date: the same name on that date again is skipped, while a
            // different name is reported against the row's position in the file and is not
            // written.
            if (const auto taken = workdayOfDate.constFind(workday.WorkDate); taken != workdayOfDate.cend()) {
                // The same workday again is skipped; another one on its date would leave the weekday to chance.
                if (*taken == workday.WorkdayName)
                    ++counted.Skipped;
                else
                    refuse(counted.Problems, QStringLiteral("调休上班日"), position,
                           QStringLiteral("这一天已有调休上班日: ") + workday.WorkDate + QStringLiteral(" ") + *taken);
                continue;
            }
            db.ExecSQL(insertWorkday,
                       Params({workday.Status, workday.WorkdayName, workday.WorkDate, workday.AsWeekDay}));
            workdayOfDate.insert(workday.WorkDate, workday.WorkdayName);
            ++counted.Workdays;
        }
        // Checked once more after the last row, so a cancel that comes in at the very end still
        // undoes everything.
        StopIfCancelled(control);
    });
    if (!error.isEmpty()) {
        result.Error = kImportFailed + error;
        return result;
    }
    return counted;
}

} // namespace

// A cancel, whether raised while reading or during the transaction, becomes a result with only
// Cancelled set: no counts and no problems.
TImportResult ImportPlans(const QString& path, TImportControl* control) {
    try {
        return ReadAndStorePlans(path, control);
    } catch (const EImportCancelled&) {
        TImportResult cancelled;
        cancelled.Cancelled = true;
        return cancelled;
    }
}

// Only visible columns are written, in model order, with the header taken from their trimmed
// captions and each cell as the list shows it; returns WriteFile's message.
QString ExportListCsv(TVirtualTreeAdapter& list, const QString& path) {
    const auto& columns = list.Model()->Columns();
    QStringList lines;
    QStringList header;
    for (const auto& column : columns)
        if (column.Visible)
            header << CsvField(column.Caption.trimmed());
    lines << header.join(QLatin1Char(','));
    for (int row = 0; row < list.RowCount(); ++row) {
        QStringList cells;
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c].Visible)
                cells << CsvField(list.GetCell(static_cast<int>(c), row));
        lines << cells.join(QLatin1Char(','));
    }
    // The UTF-8 byte order mark lets spreadsheets read the text as UTF-8; lines end with CRLF,
    // including a final one after the last row.
    return WriteFile(path, QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}
