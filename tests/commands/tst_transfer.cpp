// Plans in and out: the JSON plan file and the CSV of a list, against the real encrypted database.
#include "uRecordingMessages.h"
#include "SqliteHelper.h"
#include "uImportControl.h"
#include "uListViews.h"
#include "uMessages.h"
#include "uPlanTransfer.h"
#include "uPlanRow.h"
#include "uTestFolder.h"
#include "uVirtualTreeHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts every plan that is enabled or disabled (with all its sound fields), every holiday and every
// workday into one '|'-joined string. "order by 1" sorts by the text itself, so stores holding the
// same rows under different IDs or in a different insert order dump equal. Plans of any other
// status, such as 成功完成, are left out of the comparison.
const QString kEverything = QStringLiteral(
    "select group_concat(t, '|') from (select PlanType || '/' || Status || '/' || PlanName || '/' || PlayDate || '/' "
    "|| BeginTime || '/' || EndTime || '/' || MusicUrl || '/' || LimitBeginDate || '/' || LimitEndDate || '/' || "
    "FadeIn || '/' || FadeOut || '/' || Volume || '/' || Priority || '/' || Content as t from "
    "tb_Plan where Status in ('已启用','已禁用') union all select Status || '/' || HolidayName || '/' || BeginDate "
    "|| '/' || EndDate from tb_Holiday union all select Status || '/' || WorkdayName || '/' || WorkDate || '/' || "
    "AsWeekDay from tb_Workday order by 1)");

// Seeds one store with rows that stress escaping: a doubled SQL quote, JSON quotes, an emoji, a
// comma in a music path. There are five plans, one of them already 成功完成, which export drops, so a
// round trip expects 4 plans, 2 holidays and 1 workday.
void Fill(const TTestFolder& folder) {
    // Inside the SQL literal, '' is an escaped single quote, so the stored name is 它's "开学" 😀.
    folder.Exec(
        "insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, "
        "LimitBeginDate, LimitEndDate) values "
        "('一次性定时播放','已启用','它''s \"开学\" 😀','2016-09-01','08:00:00','08:10:00','/音乐/a,b.mp3',"
        "'不限制','不限制'),"
        "('每天定时播放','已禁用','起床','每天','06:30:00','06:31:00','/m/起床.mp3','2016-10-01','2016-10-07'),"
        "('每周定时播放','已启用','上课','周一、三、五','08:00:00','08:45:00','/m/上课.mp3','不限制','不限制'),"
        "('每月定时播放','已启用','月末','每月 31 号','16:00:00','16:30:00','/m/x.mp3','不限制','不限制'),"
        "('一次性定时播放','成功完成','放完了','2016-03-01','08:00:00','08:10:00','/m/x.mp3','不限制','不限制')");
    // How they sound: a soft wake-up with fades, a loud monthly one; the others as files sound.
    folder.Exec("update tb_Plan set FadeIn='5', FadeOut='60', Volume='30', Content='2' where PlanName='起床'");
    // Volume 0 and Priority 1 sit at the edges of the ranges that import accepts. Together with
    // the untouched FadeIn and Content, they give the dump fragment "/不限制/0/2/0/1/0" checked
    // below.
    folder.Exec("update tb_Plan set FadeOut='2', Volume='0', Priority='1' where PlanName='月末'");
    // One holiday is enabled and one disabled, so the round trip has to carry Status as well as
    // the dates.
    folder.Exec("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values "
                "('已启用','国庆节 \"长假\"','2016-10-01','2016-10-07'), ('已禁用','春节','2016-02-07','2016-02-13')");
    // A single workday whose name has an emoji; AsWeekDay is stored in the 星期 form that import
    // also demands.
    folder.Exec("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values "
                "('已启用','国庆补班 🏫','2016-10-08','星期五')");
}

// Returns an empty array when the file cannot be opened, so the checks that follow fail on content
// instead of crashing.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY here records the failure but only returns from this helper, so the calling test
// goes on to import whatever was written.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds a file with the same header an export has (format name, version 1) and puts the rows
// under the given list key: "plans", "holidays" or "workdays". The header has to match, or the
// import refuses the whole file, as aBadFileChangesNothing shows.
QByteArray WithRows(const char* list, const QJsonArray& rows) {
    QJsonObject root{{"format", "veltoTimingPlayMusic plans"}, {"version", 1}};
    root.insert(QString::fromLatin1(list), rows);
    return QJsonDocument(root).toJson();
}

} // namespace

// Each slot runs against a TTestFolder store. TScopedRecordingMessages collects message boxes, so
// a test can assert that nothing was shown.
class TestTransfer : public QObject {
    Q_OBJECT

private slots:
    // Exports a filled store, imports the file into a second, fresh store and compares the two
    // dumps; only IDs and plans of other statuses are outside the comparison. The second import
    // must skip all 7 rows (4 plans, 2 holidays, 1 workday), which shows that duplicates are
    // detected.
    void aRoundTripKeepsEveryField() {
        QTemporaryDir dir;
        const QString file = dir.filePath("计划.json");
        QString before;
        {
            TTestFolder from;
            TScopedRecordingMessages boxes;
            Fill(from);
            before = from.Dump(kEverything);
            // An empty string from ExportPlans means the export succeeded; every later check
            // depends on this.
            QCOMPARE(ExportPlans(file), QString());
        }
        const QByteArray bytes = ReadAll(file);
        // Four-space indentation before "plans" is how QJsonDocument formats indented output.
        QVERIFY(bytes.contains("\n    \"plans\": [")); // pretty-printed
        QVERIFY(bytes.contains("\"version\": 1"));
        QVERIFY(bytes.contains("上课"));    // UTF-8, not escaped
        QVERIFY(!bytes.contains("放完了")); // a played one-time plan is no plan any more
        TTestFolder to;
        TScopedRecordingMessages boxes;
        // The same file path serves as input, now against the empty store made just above.
        const TImportResult result = ImportPlans(file);
        QCOMPARE(result.Error, QString());
        QCOMPARE(result.Problems, QStringList());
        QCOMPARE(result.Report(), "导入计划 4 个，节假日 2 个，调休上班日 1 个，跳过 0 个");
        QCOMPARE(to.Dump(kEverything), before);
        QVERIFY(before.contains("它's \"开学\" 😀"));
        // Worked example for 起床: LimitEndDate 2016-10-07, FadeIn 5, FadeOut 60, Volume 30,
        // Priority 0 (never set), Content 2.
        QVERIFY(before.contains("/2016-10-07/5/60/30/0/2"));
        // Worked example for 月末: LimitEndDate 不限制, FadeIn 0, FadeOut 2, Volume 0, Priority 1,
        // Content 0.
        QVERIFY(before.contains("/不限制/0/2/0/1/0"));
        // Volume is stored as the text '30' but written to the file as a JSON number.
        QVERIFY(bytes.contains("\"Volume\": 30"));
        // Again: everything is present and skipped.
        QCOMPARE(ImportPlans(file).Report(), "导入计划 0 个，节假日 0 个，调休上班日 0 个，跳过 7 个");
        QCOMPARE(to.Dump(kEverything), before);
        QVERIFY(boxes->Shown().empty());
    }

    // The stored plans whose music cannot play, each file looked at once, and the report's lines for them.
    void importedMusicProblemsAreListed() {
        // Only the name and the music path matter to MusicProblemLines, so the other fields keep
        // their defaults.
        const auto plan = [](const QString& name, const QString& music) {
            TPlanRecord p;
            p.PlanName = name;
            p.MusicUrl = music;
            return p;
        };
        // Records each path the checker is asked about. /m/a.mp3 belongs to two plans but must
        // appear once, so the checker is called once per distinct path, in first-seen order.
        QStringList looked;
        const QStringList lines =
            MusicProblemLines({plan("上课", "/m/a.mp3"), plan("下课", "/m/b.mp3"), plan("放学", "/m/a.mp3")},
                              [&looked](const QString& music) {
                                  looked << music;
                                  return music == "/m/a.mp3" ? QStringLiteral("找不到音乐文件") : QString();
                              });
        QCOMPARE(looked, (QStringList{"/m/a.mp3", "/m/b.mp3"}));
        QCOMPARE(lines, (QStringList{"“上课”的音乐无法播放（找不到音乐文件）：/m/a.mp3",
                                     "“放学”的音乐无法播放（找不到音乐文件）：/m/a.mp3"}));
        // A hand-made result shows how Report appends the problems: the count line, then a header
        // giving how many plans are affected, then one line per plan, joined with "\r".
        TImportResult result;
        result.Plans = 3;
        result.MusicProblems = lines;
        QCOMPARE(result.Report(),
                 "导入计划 3 个，节假日 0 个，调休上班日 0 个，跳过 0 个\r其中 2 个计划的音乐无法播放：\r" +
                     lines.join("\r"));
        // With no list and MusicUnchecked set, the report ends in the timeout line instead of
        // listing the plans.
        result.MusicProblems.clear();
        result.MusicUnchecked = true;
        QVERIFY(result.Report().endsWith("\r音乐文件检查超时，未能列出无法播放的音乐"));
    }

    // Each case puts one problem in a file. The expected text names the list and the 1-based
    // position within that list, so a bad row in second place reads 第 2 条.
    void badRowsAreReportedByPositionAndLeftOut_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("problem");
        // Makes a valid row 好的 followed by a copy, 坏的, with one field replaced. The bad row is
        // therefore always 第 2 条, and the good one should still import.
        const auto plan = [](const char* field, const QJsonValue& value) {
            QJsonObject row{{"PlanType", "每天定时播放"}, {"Status", "已启用"},         {"PlanName", "好的"},
                            {"PlayDate", "每天"},         {"BeginTime", "08:00:00"},    {"EndTime", "08:10:00"},
                            {"MusicUrl", "/m.mp3"},       {"LimitBeginDate", "不限制"}, {"LimitEndDate", "不限制"}};
            QJsonObject bad = row;
            bad.insert(QString::fromLatin1(field), value);
            // The name is set after the field, so the bad row can always be found by the name 坏的
            // in the count query below.
            bad.insert("PlanName", "坏的");
            return WithRows("plans", QJsonArray{row, bad});
        };
        QTest::newRow("kind") << plan("PlanType", "每年定时播放") << "计划 第 2 条: 未知的计划类型";
        QTest::newRow("status") << plan("Status", "等待播放") << "计划 第 2 条: 未知的状态";
        // A lone empty object: the position is 1 and there is no good row, so Plans is expected to
        // be 0.
        QTest::newRow("empty name") << WithRows("plans", QJsonArray{QJsonObject{}}) << "计划 第 1 条: 缺少字段";
        // A number where text is expected is reported as a missing field, not as a type error.
        QTest::newRow("number for text") << plan("BeginTime", 8) << "计划 第 2 条: 缺少字段";
        QTest::newRow("end before begin")
            << plan("EndTime", "07:00:00") << "计划 第 2 条: 【结束时间】必须大于【开始时间】！";
        // An unreadable time such as 8点 gets the same message as an end time before the begin
        // time.
        QTest::newRow("no time") << plan("BeginTime", "8点") << "计划 第 2 条: 【结束时间】必须大于【开始时间】！";
        QTest::newRow("no music") << plan("MusicUrl", " ") << "计划 第 2 条: 请输入播放内容！";
        // One shared message covers every sound-range failure: Content 4, Priority 2, Volume 150,
        // FadeOut 61 and FadeIn -1 all expect it.
        const QString soundRange = QStringLiteral(
            "计划 第 2 条: 音量须为 0 到 100，淡入淡出须为 0 到 60 秒，优先须为 0 或 1，Content 须为 0 到 3");
        QTest::newRow("content 4") << plan("Content", 4) << soundRange;
        // Content 3 marks a spoken announcement, so an empty SpeechText is refused.
        QTest::newRow("announcement without text") << plan("Content", 3) << "计划 第 2 条: 语音播报的文字为空";
        QTest::newRow("announcement text not a text") << plan("SpeechText", 5) << "计划 第 2 条: SpeechText 不是文字";
        QTest::newRow("priority 2") << plan("Priority", 2) << soundRange;
        QTest::newRow("volume over 100") << plan("Volume", 150) << soundRange;
        QTest::newRow("fade of a minute and more") << plan("FadeOut", 61) << soundRange;
        QTest::newRow("negative fade") << plan("FadeIn", -1) << soundRange;
        // Type is checked before range: "50" as text and 2.5 are refused as not integers, not as
        // out of range.
        QTest::newRow("volume as text") << plan("Volume", "50") << "计划 第 2 条: Volume 不是整数";
        QTest::newRow("fraction of a second") << plan("FadeIn", 2.5) << "计划 第 2 条: FadeIn 不是整数";
        QTest::newRow("daily play date") << plan("PlayDate", "周一") << "计划 第 2 条: 播放日期无效";
        QTest::newRow("half a range") << plan("LimitEndDate", "2016-01-01")
                                      << "计划 第 2 条: 必须【开始日期】<=【结束日期】！";
        // Holiday rows are numbered within their own list, so the first holiday is 第 1 条 whatever
        // the plans list holds.
        QTest::newRow("holiday dates") << WithRows("holidays", QJsonArray{QJsonObject{{"Status", "已启用"},
                                                                                      {"HolidayName", "假"},
                                                                                      {"BeginDate", "2016-10-07"},
                                                                                      {"EndDate", "2016-10-01"}}})
                                       << "节假日 第 1 条: 【结束日期】不能小于【开始日期】！";
        // Control characters in any text field, whatever the field.
        QTest::newRow("NUL in the plan name")
            << WithRows("plans", QJsonArray{QJsonObject{{"PlanType", "每天定时播放"},
                                                        {"Status", "已启用"},
                                                        {"PlanName", QString(QString("坏的") + QChar(0) + "尾巴")},
                                                        {"PlayDate", "每天"},
                                                        {"BeginTime", "08:00:00"},
                                                        {"EndTime", "08:10:00"},
                                                        {"MusicUrl", "/m.mp3"},
                                                        {"LimitBeginDate", "不限制"},
                                                        {"LimitEndDate", "不限制"}}})
            << "计划 第 1 条: PlanName 含有控制字符 U+0000";
        // The check reports the code point as U+XXXX for each kind of control character, including
        // escape, tab, DEL, LF and CR. It applies to every text field, in plans, holidays and
        // workdays alike.
        QTest::newRow("escape in the music path")
            << plan("MusicUrl", "/m\u001b[2J.mp3") << "计划 第 2 条: MusicUrl 含有控制字符 U+001B";
        QTest::newRow("tab in a time") << plan("BeginTime", "08:00:00\t")
                                       << "计划 第 2 条: BeginTime 含有控制字符 U+0009";
        QTest::newRow("DEL in the status")
            << plan("Status", "已启用\u007f") << "计划 第 2 条: Status 含有控制字符 U+007F";
        QTest::newRow("line break in a holiday")
            << WithRows("holidays", QJsonArray{QJsonObject{{"Status", "已启用"},
                                                           {"HolidayName", "国庆\n节"},
                                                           {"BeginDate", "2016-10-01"},
                                                           {"EndDate", "2016-10-07"}}})
            << "节假日 第 1 条: HolidayName 含有控制字符 U+000A";
        QTest::newRow("carriage return in a workday date")
            << WithRows("workdays", QJsonArray{QJsonObject{{"Status", "已启用"},
                                                           {"WorkdayName", "补"},
                                                           {"WorkDate", "2016-10-08\r"},
                                                           {"AsWeekDay", "星期一"}}})
            << "调休上班日 第 1 条: WorkDate 含有控制字符 U+000D";
        // AsWeekDay must be in the 星期 form; 周一 is refused as an invalid weekday.
        QTest::newRow("workday weekday") << WithRows("workdays", QJsonArray{QJsonObject{{"Status", "已启用"},
                                                                                        {"WorkdayName", "补"},
                                                                                        {"WorkDate", "2016-10-08"},
                                                                                        {"AsWeekDay", "周一"}}})
                                         << "调休上班日 第 1 条: 按星期几无效";
    }
    // For every case: no file-level error, exactly the one expected problem at the end of the
    // report, and nothing stored from the bad row. The good plan counts only when the file has
    // one.
    void badRowsAreReportedByPositionAndLeftOut() {
        QFETCH(QByteArray, file);
        QFETCH(QString, problem);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        QTemporaryDir dir;
        Write(dir.filePath("p.json"), file);
        const TImportResult result = ImportPlans(dir.filePath("p.json"));
        QCOMPARE(result.Error, QString());
        QCOMPARE(result.Problems, QStringList{problem});
        QVERIFY(result.Report().endsWith("\r" + problem));
        QCOMPARE(folder.Dump("select count(*) from tb_Plan where PlanName = '坏的'"), "0");
        // Two counts joined as text; "00" means no holidays and no workdays were stored. No case
        // has a valid holiday or workday row.
        QCOMPARE(folder.Dump("select count(*) from tb_Holiday") + folder.Dump("select count(*) from tb_Workday"), "00");
        // Files from the plan() helper hold 好的 as UTF-8 bytes. The hand-built cases do not, and
        // they expect 0 plans.
        QCOMPARE(result.Plans, file.contains("好的") ? 1 : 0);
    }

    // An announcement is spoken again where it is imported: the sound file the plan file names is the other
    // machine's.
    void anAnnouncementIsSpokenWhereItIsImported() {
        // The exported MusicUrl points into another machine's folder (/别处/…). Import has to make a
        // new sound file under the importing store's own Data/Speech folder, with content beyond
        // the size checked.
        QTemporaryDir dir;
        const QString file = dir.filePath("计划.json");
        QString exported;
        {
            TTestFolder from;
            TScopedRecordingMessages boxes;
            from.Exec(
                "insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, "
                "LimitBeginDate, LimitEndDate, Content, SpeechText) values ('每天定时播放','已启用','预备铃',"
                "'每天','07:55:00','07:56:00','/别处/Data/Speech/x.wav','不限制','不限制','3','请同学们做好上课准备')");
            QCOMPARE(ExportPlans(file), QString());
        }
        QVERIFY(ReadAll(file).contains("\"SpeechText\": \"请同学们做好上课准备\""));
        TTestFolder to;
        TScopedRecordingMessages boxes;
        const TImportResult result = ImportPlans(file);
        QCOMPARE(result.Problems, QStringList());
        QCOMPARE(result.Plans, 1);
        const QString spoken = to.Dump("select MusicUrl from tb_Plan");
        QVERIFY2(spoken.startsWith(to.Path() + "/Data/Speech/") && QFileInfo(spoken).size() > 44, qPrintable(spoken));
        // Content and SpeechText are kept as exported; only MusicUrl is replaced.
        QCOMPARE(to.Dump("select Content, SpeechText from tb_Plan"), "3,请同学们做好上课准备");
    }

    // A file written before the sound settings existed: its plans sound as they did, at the file's level.
    void aFileWithoutSoundSettingsImportsTheDefaults() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        QTemporaryDir dir;
        Write(dir.filePath("p.json"), WithRows("plans", QJsonArray{QJsonObject{{"PlanType", "每天定时播放"},
                                                                               {"Status", "已启用"},
                                                                               {"PlanName", "旧的"},
                                                                               {"PlayDate", "每天"},
                                                                               {"BeginTime", "08:00:00"},
                                                                               {"EndTime", "08:10:00"},
                                                                               {"MusicUrl", "/m.mp3"},
                                                                               {"LimitBeginDate", "不限制"},
                                                                               {"LimitEndDate", "不限制"},
                                                                               {"FadeIn", 3}}}));
        const TImportResult result = ImportPlans(dir.filePath("p.json"));
        QCOMPARE(result.Problems, QStringList());
        QCOMPARE(result.Plans, 1);
        QCOMPARE(folder.Dump("select FadeIn, FadeOut, Volume, Priority, Content from tb_Plan"), "3,0,100,0,0");
    }

    // One make-up workday a date, whether the other one is stored already or comes earlier in the same file.
    void oneWorkdayADate_data() {
        // A name starting with '*' is stored in the database before the import instead of being
        // placed in the file.
        QTest::addColumn<QStringList>("names"); // the file's workdays, all on 2016-10-08
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("report");
        // %1 is the file row's position within workdays, and %2 is the name already holding
        // 2016-10-08.
        const QString refused = "\r调休上班日 第 %1 条: 这一天已有调休上班日: 2016-10-08 %2";
        // The first file row goes in, and the second, under another name, is refused with a
        // problem line. A refusal does not count as skipped.
        QTest::newRow("two names in the file")
            << QStringList{"国庆补班", "调休上班"} << "国庆补班"
            << "导入计划 0 个，节假日 0 个，调休上班日 1 个，跳过 0 个" + refused.arg(2).arg("国庆补班");
        // An identical second row counts as skipped, not refused, so no problem line appears.
        QTest::newRow("the same one twice") << QStringList{"国庆补班", "国庆补班"} << "国庆补班"
                                            << "导入计划 0 个，节假日 0 个，调休上班日 1 个，跳过 1 个";
        // The date is already taken in the store, so the file's only row, at position 1, is
        // refused and nothing is imported.
        QTest::newRow("the date is taken in the store")
            << QStringList{"*自己填的", "国庆补班"} << "自己填的"
            << "导入计划 0 个，节假日 0 个，调休上班日 0 个，跳过 0 个" + refused.arg(1).arg("自己填的");
    }
    void oneWorkdayADate() {
        QFETCH(QStringList, names);
        QFETCH(QString, stored);
        QFETCH(QString, report);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        QJsonArray rows;
        for (const QString& name : names) {
            // Rows stored up front use 星期五 while file rows use 星期一, so the stored name in the
            // final dump shows which row won.
            if (name.startsWith('*')) {
                folder.Exec("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values ('已启用','" +
                            name.mid(1) + "','2016-10-08','星期五')");
                continue;
            }
            rows.append(QJsonObject{
                {"Status", "已启用"}, {"WorkdayName", name}, {"WorkDate", "2016-10-08"}, {"AsWeekDay", "星期一"}});
        }
        QTemporaryDir dir;
        Write(dir.filePath("p.json"), WithRows("workdays", rows));
        QCOMPARE(ImportPlans(dir.filePath("p.json")).Report(), report);
        QCOMPARE(folder.Dump("select group_concat(WorkdayName, '|') from tb_Workday"), stored);
    }

    // A report names a screenful of refused rows, then counts the rest.
    void theReportListsAScreenful() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        QJsonArray rows;
        for (int i = 0; i < 25; ++i)
            rows.append(QJsonObject{});
        QTemporaryDir dir;
        Write(dir.filePath("p.json"), WithRows("holidays", rows));
        const QStringList lines = ImportPlans(dir.filePath("p.json")).Report().split("\r");
        QCOMPARE(lines.size(), 22);
        QCOMPARE(lines.at(0), "导入计划 0 个，节假日 0 个，调休上班日 0 个，跳过 0 个");
        QCOMPARE(lines.at(20), "节假日 第 20 条: 缺少字段");
        QCOMPARE(lines.at(21), "…以及另外 5 处");
    }

    // Schemes go out with their status and range, each plan with its scheme's name; a plan keeps its scheme on the
    // way back, and plans of the same kind and name in two schemes are two plans.
    void schemesTravelWithTheirPlans() {
        QTemporaryDir dir;
        const QString file = dir.filePath("方案.json");
        // Joins each plan to its scheme and orders by plan name, then scheme name, so stores with
        // different IDs dump the same way.
        const QString plansAndSchemes = "select p.PlanName || '@' || s.SchemeName || '/' || s.Status || '/' || "
                                        "s.BeginDate || '/' || s.EndDate from tb_Plan p join tb_Scheme s on "
                                        "s.ID = p.SchemeID order by p.PlanName, s.SchemeName";
        QString before;
        {
            TTestFolder from;
            TScopedRecordingMessages boxes;
            // 夏季作息 is disabled and has a date range; 空方案 gets no plans, yet must still travel.
            from.Exec("insert into tb_Scheme (SchemeName, Status, BeginDate, EndDate) values "
                      "('夏季作息','已禁用','2027-05-01','2027-09-30'), ('空方案','已启用','不限制','不限制')");
            // A plan without SchemeID lands in 默认方案, and SchemeID 2 is 夏季作息, as the expected dump
            // at 658 shows. The two 上课 plans differ only in their scheme.
            from.Exec(InsertPlansSql(
                {{.PlanName = "上课"}, {.PlanName = "上课", .SchemeID = "2"}, {.PlanName = "午休", .SchemeID = "2"}}));
            before = from.Dump(plansAndSchemes);
            QCOMPARE(ExportPlans(file), QString());
        }
        QCOMPARE(before, "上课@夏季作息/已禁用/2027-05-01/2027-09-30|上课@默认方案/已启用/不限制/不限制|"
                         "午休@夏季作息/已禁用/2027-05-01/2027-09-30");
        TTestFolder to;
        TScopedRecordingMessages boxes;
        // The store's own 默认方案 keeps its state; the others are made as the file has them, the empty one too.
        to.Exec("update tb_Scheme set Status = '已禁用'");
        QCOMPARE(ImportPlans(file).Report(), "导入计划 3 个，节假日 0 个，调休上班日 0 个，跳过 0 个，新建方案 2 个");
        QCOMPARE(to.Dump(plansAndSchemes), QString(before).replace("默认方案/已启用", "默认方案/已禁用"));
        QCOMPARE(to.Dump("select SchemeName from tb_Scheme order by ID"), "默认方案|夏季作息|空方案");
        // A repeat import skips the 3 plans. The 新建方案 part appears in the report only when a
        // scheme was made.
        QCOMPARE(ImportPlans(file).Report(), "导入计划 0 个，节假日 0 个，调休上班日 0 个，跳过 3 个");
        QVERIFY(boxes->Shown().empty());
    }

    // A file written before schemes imports into 默认方案, made again when the school had deleted it; a plan
    // naming a scheme that neither the file nor the store has gets one of that name.
    void aFileWithoutSchemesImportsIntoTheDefaultScheme() {
        // A file with no schemes list. One plan names no scheme, and one names 高三.
        QTemporaryDir dir;
        const QString file = dir.filePath("旧.json");
        const auto plan = [](const char* name) {
            return QJsonObject{{"PlanType", "每天定时播放"}, {"Status", "已启用"},         {"PlanName", name},
                               {"PlayDate", "每天"},         {"BeginTime", "08:00:00"},    {"EndTime", "08:45:00"},
                               {"MusicUrl", "/m.mp3"},       {"LimitBeginDate", "不限制"}, {"LimitEndDate", "不限制"}};
        };
        QJsonObject named = plan("晚自习");
        named.insert("Scheme", "高三");
        Write(file, WithRows("plans", QJsonArray{plan("起床"), named}));
        TTestFolder to;
        TScopedRecordingMessages boxes;
        // Renaming scheme 1 leaves no 默认方案 by name, so the import makes it again. With 高三, that
        // makes 2 new schemes, both 已启用.
        to.Exec("update tb_Scheme set SchemeName = '旧方案' where ID = 1");
        QCOMPARE(ImportPlans(file).Report(), "导入计划 2 个，节假日 0 个，调休上班日 0 个，跳过 0 个，新建方案 2 个");
        QCOMPARE(to.Dump("select p.PlanName || '@' || s.SchemeName || '/' || s.Status from tb_Plan p join tb_Scheme s "
                         "on s.ID = p.SchemeID order by p.ID"),
                 "起床@默认方案/已启用|晚自习@高三/已启用");
    }

    // A cancelled import stores nothing.
    void aCancelledImportStoresNothing() {
        // Export from a filled store first, so the cancelled import has real rows to refuse.
        QTemporaryDir dir;
        const QString file = dir.filePath("p.json");
        {
            TTestFolder from;
            TScopedRecordingMessages boxes;
            Fill(from);
            QCOMPARE(ExportPlans(file), QString());
        }
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        const QString before = folder.Snapshot();
        TImportControl control;
        // Cancelling before the call means the import returns Cancelled without an error and
        // leaves the snapshot unchanged.
        control.Cancel();
        const TImportResult result = ImportPlans(file, &control);
        QVERIFY(result.Cancelled);
        QCOMPARE(result.Error, QString());
        QCOMPARE(folder.Snapshot(), before);
        // Counted as it goes, when not cancelled.
        TImportControl counting;
        QCOMPARE(ImportPlans(file, &counting).Report(), "导入计划 4 个，节假日 2 个，调休上班日 1 个，跳过 0 个");
        // The file's scheme (默认方案) counts as a row too.
        QCOMPARE(counting.Total(), 8);
        QCOMPARE(counting.Done(), 8);
    }

    // Cells a spreadsheet would run as formulas go out as plain text.
    void csvCellsNeverRunAsFormulas_data() {
        // A leading =, +, -, @, tab or CR gets an apostrophe prefix. A cell holding a quote or CR
        // is also wrapped in quotes, with inner quotes doubled. Only the first character decides,
        // so "a=b-c" goes out unchanged.
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("=") << "=HYPERLINK(\"http://x\",\"点\")"
                           << "\"'=HYPERLINK(\"\"http://x\"\",\"\"点\"\")\"";
        QTest::newRow("+") << "+1+1"
                           << "'+1+1";
        QTest::newRow("-") << "-2+3"
                           << "'-2+3";
        QTest::newRow("@") << "@SUM(A1)"
                           << "'@SUM(A1)";
        QTest::newRow("tab") << "\t=1"
                             << "'\t=1";
        QTest::newRow("carriage return") << "\r=1"
                                         << "\"'\r=1\"";
        QTest::newRow("inside is fine") << "a=b-c"
                                        << "a=b-c";
        QTest::newRow("plain") << "早操"
                               << "早操";
    }
    // Column 5 is the plan name, the fourth visible column. The expected row therefore has 3 empty
    // cells before it and 7 after, 11 visible cells in all.
    void csvCellsNeverRunAsFormulas() {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        TVirtualTreeAdapter log(true);
        SetupLogColumns(log);
        log.AddRows(1);
        // SetCell takes the column first and the row second, as in the loop of theLogAsCsv.
        log.SetCell(5, 0, cell);
        QTemporaryDir dir;
        const QString path = dir.filePath("日志.csv");
        QCOMPARE(ExportListCsv(log, path), QString());
        // mid(3) drops the UTF-8 byte-order mark that theLogAsCsv checks for. The next line skips
        // the header row.
        const QString text = QString::fromUtf8(ReadAll(path).mid(3));
        const QString row = text.mid(text.indexOf("\r\n") + 2);
        // The cells after it, to 原因, the log's last column.
        QCOMPARE(row, ",,," + written + ",,,,,,,\r\n");
    }

    // Cases refused before any row is looked at: bad JSON, a wrong top-level shape, another format
    // name, version 2, too many rows, too many bytes, and plans not being a list.
    void aBadFileChangesNothing_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << QByteArray("{\"plans\": [") << "不是计划文件 (JSON 有误";
        QTest::newRow("a list") << QByteArray("[]") << "不是计划文件";
        QTest::newRow("another program's") << QByteArray("{\"version\": 1}") << "不是本软件的计划文件";
        QTest::newRow("a later version")
            << QByteArray("{\"format\": \"veltoTimingPlayMusic plans\", \"version\": 2, \"plans\": []}")
            << "版本不受支持";
        // One {} plus 100000 copies of ",{}" makes 100001 rows, one over the limit named in the
        // message.
        QTest::newRow("more than 100000 rows")
            << QByteArray("{\"format\": \"veltoTimingPlayMusic plans\", \"version\": 1, \"plans\": [{}") +
                   QByteArray(",{}").repeated(100000) + "]}"
            << "文件的记录太多 (100001 条)，一次最多导入 100000 条: ";
        // 16 MiB plus one byte of spaces: the size is refused before any attempt to parse.
        QTest::newRow("larger than 16 MiB")
            << QByteArray(16 * 1024 * 1024 + 1, ' ') << "文件太大，一次最多导入 16 MiB: ";
        QTest::newRow("plans not a list")
            << QByteArray("{\"format\": \"veltoTimingPlayMusic plans\", \"version\": 1, \"plans\": {}}")
            << "plans 不是列表";
    }
    // The store is filled first, so an unchanged dump shows that a refused file changed nothing. A
    // missing path gives a read error instead.
    void aBadFileChangesNothing() {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        Fill(folder);
        const QString before = folder.Dump(kEverything);
        QTemporaryDir dir;
        Write(dir.filePath("p.json"), file);
        const TImportResult result = ImportPlans(dir.filePath("p.json"));
        QVERIFY2(result.Error.contains(error), qPrintable(result.Error));
        QCOMPARE(folder.Dump(kEverything), before);
        QVERIFY(ImportPlans(dir.filePath("missing.json")).Error.startsWith("无法读取文件: "));
    }

    // Not a file at all: a device that never ends is read up to the cap, not forever; a folder is no file.
    void aDeviceOrAFolderIsRefused() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        // /dev/zero never reports an end of file. Reading stops at the 16 MiB cap, and the file is
        // refused as too large.
        QCOMPARE(ImportPlans("/dev/zero").Error, "文件太大，一次最多导入 16 MiB: /dev/zero");
        // A folder cannot be read as a file, so it gives the read error.
        QVERIFY(ImportPlans(folder.Path()).Error.startsWith("无法读取文件: "));
        QVERIFY(boxes->Shown().empty());
    }

    // All of the file or nothing: a trigger refuses a row half-way, after rows of the same and earlier lists
    // went in, and the store is exactly as before.
    void anImportFailingHalfWayChangesNothing_data() {
        // raise(abort) fails one insert part-way through the import. With 早操 already stored, count
        // >= 2 is first true before the file's second plan, after its first plan went in.
        QTest::addColumn<QString>("trigger");
        QTest::newRow("the third plan") << "before insert on tb_Plan when (select count(*) from tb_Plan) >= 2";
        // count >= 1 is first true before the second holiday, once all plans and one holiday are
        // in.
        QTest::newRow("the second holiday, after the plans")
            << "before insert on tb_Holiday when (select count(*) from tb_Holiday) >= 1";
        // No condition: the one workday fails, after all plans and holidays are in.
        QTest::newRow("the workday, after plans and holidays") << "before insert on tb_Workday";
    }
    void anImportFailingHalfWayChangesNothing() {
        QFETCH(QString, trigger);
        QTemporaryDir dir;
        const QString file = dir.filePath("p.json");
        {
            TTestFolder from;
            TScopedRecordingMessages boxes;
            Fill(from);
            QCOMPARE(ExportPlans(file), QString());
        }
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        // This plan is not in the file. It is needed for the plan trigger's count, and its
        // survival in the snapshot shows that earlier rows are kept.
        folder.Exec("insert into tb_Plan (PlanType, Status, PlanName) values ('每天定时播放','已启用','早操')");
        // raise(abort, …) in SQLite fails the statement with error code 19 (constraint) and the
        // message 'injected', as the checks below expect.
        folder.Exec("create trigger t " + trigger + " begin select raise(abort, 'injected'); end");
        const QString before = folder.Snapshot();
        const TImportResult result = ImportPlans(file);
        QCOMPARE(folder.Snapshot(), before);
        QVERIFY2(
            result.Error.startsWith("导入失败，数据库未做任何修改：\rError executing SQL statement.\rError [19]: "),
            qPrintable(result.Error));
        QVERIFY2(result.Error.endsWith("\": injected"), qPrintable(result.Error));
        // After the rollback the counts are reset too, so the result does not claim rows that were
        // undone.
        QCOMPARE(result.Plans + result.Holidays + result.Workdays + result.Skipped, 0);
        QVERIFY(boxes->Shown().empty()); // the caller shows the error
        // Without the trigger the same file goes in whole.
        folder.Exec("drop trigger t");
        // Once the trigger is gone, the same file imports fully, which shows that the failure left
        // nothing half-stored.
        QCOMPARE(ImportPlans(file).Report(), "导入计划 4 个，节假日 2 个，调休上班日 1 个，跳过 0 个");
    }

    // Sets columns 0–11 of the first row. Columns 1 and 3 are hidden and left out, and the last
    // column, 原因, stays empty, which gives the trailing comma.
    void theLogAsCsv() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TVirtualTreeAdapter log(true);
        SetupLogColumns(log);
        log.AddRows(2);
        const QStringList first{
            "1",        "7",        "2016-03-28 08:00:30", "每天定时播放", "成功完成", "课,\"一\"", "每天",
            "08:00:00", "08:00:30", "/音乐/a.mp3",         "不限制",       "不限制"};
        for (int c = 0; c < first.size(); ++c)
            log.SetCell(c, 0, first[c]);
        log.SetCell(5, 1, "两\n行 😀");
        QTemporaryDir dir;
        const QString path = dir.filePath("日志.csv");
        QCOMPARE(ExportListCsv(log, path), QString());
        const QByteArray bytes = ReadAll(path);
        // The file starts with a UTF-8 byte-order mark.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
        // The hidden ID and kind columns are left out, as on screen.
        QCOMPARE(
            lines.at(0),
            "序号,消息生成时间,计划状态,计划名称,播放日期,开始时间,结束时间,播放内容,开始限制日期,结束限制日期,原因");
        // A cell with a comma and quotes is wrapped in quotes, and each inner quote is doubled.
        QCOMPARE(lines.at(1),
                 "1,2016-03-28 08:00:30,成功完成,\"课,\"\"一\"\"\",每天,08:00:00,08:00:30,/音乐/a.mp3,不限制,不限制,");
        // A line break inside a cell is quoted. Splitting on "\r\n" keeps that bare "\n" within
        // the line.
        QCOMPARE(lines.at(2), ",,,\"两\n行 😀\",,,,,,,");
        // The final "\r\n" leaves an empty fourth string after the split.
        QCOMPARE(lines.size(), 4); // the last line ends too
        // A folder that cannot be written gives a clear error.
        QVERIFY(ExportListCsv(log, dir.filePath("no/such/folder/x.csv")).startsWith("无法写入文件: "));
    }
};

// Builds a main without a GUI application.
QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"
