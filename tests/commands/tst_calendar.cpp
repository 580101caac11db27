// Holidays and make-up workdays from an iCalendar file, into the real encrypted database.
#include "uRecordingMessages.h"
#include "SqliteHelper.h"
#include "uCalendarImport.h"
#include "uImportControl.h"
#include "uMessages.h"
#include "uTestFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kFixture = QStringLiteral(VELTO_TEST_DATA_DIR "/holidays-2016.ics");
// Each stored day becomes one text: a holiday as name/status/begin/end, a workday as
// name/status/date/weekday. The texts are sorted and joined with '|', so one comparison covers
// both tables and their order. Because it is union all, a day stored twice shows up twice.
const QString kStored = QStringLiteral(
    "select group_concat(t, '|') from (select HolidayName || '/' || Status || '/' || BeginDate || '/' || EndDate as t "
    "from tb_Holiday union all select WorkdayName || '/' || Status || '/' || WorkDate || '/' || AsWeekDay from "
    "tb_Workday order by 1)");

// A calendar of all-day events, each given by its lines between BEGIN:VEVENT and END:VEVENT.
QByteArray Calendar(const QList<QByteArray>& events) {
    // Line ends are CRLF throughout. The events are pasted in unchanged, so each event's bytes
    // must already end with CRLF, as Event's output does.
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//velto tests//ZH\r\n";
    for (const QByteArray& event : events)
        text += "BEGIN:VEVENT\r\n" + event + "END:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

// Builds an all-day event from its start date alone. `endOrRule` is appended verbatim, so a DTEND,
// RRULE or EXDATE passed here must carry its own CRLF. Left empty, it gives an event of one day.
QByteArray Event(const QByteArray& summary, const QByteArray& start, const QByteArray& endOrRule = {}) {
    return "SUMMARY:" + summary + "\r\nDTSTART;VALUE=DATE:" + start + "\r\n" + endOrRule;
}

// The day every recurring event is placed around.
const QDate kToday(2016, 3, 28);

// Always writes to the same name, c.ics, so a second call in the same dir overwrites the first. If
// the open fails, the write is skipped and the path is still returned, and the import then meets
// whatever is, or is not, at that path.
QString Written(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath("c.ics");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}
} // namespace

class TestCalendar : public QObject {
    Q_OBJECT

private slots:
    void theFixtureBecomesHolidaysAndWorkdays() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        // The default date is used here: the fixture has no recurring events that need a fixed
        // today.
        const TCalendarImport result = ImportCalendar(kFixture);
        QCOMPARE(result.Error, QString());
        // The holiday week and the Mid-Autumn days; two worked weekend days; the broken event and the timed one
        // are left out, the broken one named with its fault.
        QCOMPARE(result.Report(), "导入节假日 2 个，调休上班日 2 个，跳过 2 个\r第 4 个事件: 日期无效");
        // The rows come in the sorted order of kStored's texts. The name with quotes, a comma and
        // an emoji is stored exactly as written.
        QCOMPARE(folder.Dump(kStored), "中秋节 \"团圆\", 🥮/已启用/2016-09-15/2016-09-17|"
                                       "国庆节/已启用/2016-10-01/2016-10-07|"
                                       "国庆节上班/已启用/2016-10-09/星期一|"
                                       "国庆节补班/已启用/2016-10-08/星期一");
        // Again: all present, nothing doubled.
        const QString before = folder.Dump(kStored);
        // Six skipped on the second run: the two holidays and two workdays already stored, plus
        // the two events refused the first time. The fault line of event 4 is still reported.
        QCOMPARE(ImportCalendar(kFixture).Report(),
                 "导入节假日 0 个，调休上班日 0 个，跳过 6 个\r第 4 个事件: 日期无效");
        QCOMPARE(folder.Dump(kStored), before);
        // The import reports only through its result and shows no message box.
        QVERIFY(boxes->Shown().empty());
    }

    void aWorkedDayThatHasAWorkdayKeepsIt() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        // A workday already on 2016-10-08, with a different name, status and weekday than the
        // fixture gives it.
        folder.Exec("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values "
                    "('已禁用','自己填的','2016-10-08','星期五')");
        // Only 2016-10-09 is added. The existing 10-08 row keeps its own name, status and weekday.
        QCOMPARE(ImportCalendar(kFixture).Workdays, 1);
        QCOMPARE(folder.Dump("select WorkdayName || AsWeekDay || Status from tb_Workday order by WorkDate"),
                 "自己填的星期五已禁用|国庆节上班星期一已启用");
    }

    void aWorkedRangeGivesOneWorkdayADay() {
        QTemporaryDir dir;
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        // DTEND is exclusive: 20160206 to 20160208 gives two workdays, the 6th and the 7th.
        const QString path = Written(dir, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:春节调休上班\r\n"
                                          "DTSTART;VALUE=DATE:20160206\r\nDTEND;VALUE=DATE:20160208\r\nEND:VEVENT\r\n"
                                          "END:VCALENDAR\r\n");
        QCOMPARE(ImportCalendar(path).Report(), "导入节假日 0 个，调休上班日 2 个，跳过 0 个");
        QCOMPARE(folder.Dump("select WorkDate from tb_Workday order by WorkDate"), "2016-02-06|2016-02-07");
    }

    void aBrokenEventIsNamedAndTheRestStored_data() {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("problem");
        // Each row is a second event that breaks one way, with the reason the report is expected
        // to give for it.
        QTest::newRow("unreadable date") << QByteArray("SUMMARY:坏\r\nDTSTART;VALUE=DATE:2016xx01\r\n") << "无法读取";
        QTest::newRow("no start") << QByteArray("SUMMARY:坏\r\n") << "缺少开始日期 (DTSTART)";
        QTest::newRow("no name") << QByteArray("DTSTART;VALUE=DATE:20160101\r\n") << "缺少名称 (SUMMARY)";
    }
    void aBrokenEventIsNamedAndTheRestStored() {
        QFETCH(QByteArray, event);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        // A valid 元旦 event comes first, so each broken event is event 2 and must not stop the
        // first from being stored.
        const QString path = Written(dir, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:元旦\r\n"
                                          "DTSTART;VALUE=DATE:20160101\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\n" +
                                              event + "END:VEVENT\r\nEND:VCALENDAR\r\n");
        // The counts come first; each refused event follows on its own line after '\r', by
        // position and fault.
        QCOMPARE(ImportCalendar(path).Report(), "导入节假日 1 个，调休上班日 0 个，跳过 1 个\r第 2 个事件: " + problem);
        QCOMPARE(folder.Dump(kStored), "元旦/已启用/2016-01-01/2016-01-01");
    }

    void anImportFailingHalfWayChangesNothing_data() {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("the second holiday")
            << "before insert on tb_Holiday when (select count(*) from tb_Holiday) >= 1";
        QTest::newRow("the second workday")
            << "before insert on tb_Workday when (select count(*) from tb_Workday) >= 1";
    }
    void anImportFailingHalfWayChangesNothing() {
        QFETCH(QString, trigger);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        // raise(abort) fails the statement with SQLite's constraint code 19, which is the "Error
        // [19]" the error text is checked for.
        folder.Exec("create trigger t " + trigger + " begin select raise(abort, 'injected'); end");
        const QString before = folder.Snapshot();
        const TCalendarImport result = ImportCalendar(kFixture);
        // An unchanged snapshot shows that the row inserted before the abort was rolled back as
        // well.
        QCOMPARE(folder.Snapshot(), before);
        QVERIFY2(result.Error.startsWith(kImportFailed + "Error executing SQL statement.\rError [19]: "),
                 qPrintable(result.Error));
        QVERIFY2(result.Error.endsWith("\": injected"), qPrintable(result.Error));
        // On failure every count is zero, not the partial progress made before the abort.
        QCOMPARE(result.Holidays + result.Workdays + result.Skipped, 0);
        QVERIFY(boxes->Shown().empty());
    }

    // Only clear words make a worked day; a negated one is a day off.
    void aWorkedDayNeedsClearWords_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("worked");
        QTest::newRow("补班") << "国庆节补班" << true;
        QTest::newRow("调休上班") << "春节调休上班" << true;
        QTest::newRow("上班") << "上班" << true;
        // A clear word still counts after another word and a blank.
        QTest::newRow("上班 after another word") << "劳动节 上班" << true;
        QTest::newRow("不上班") << "周六不上班" << false;
        QTest::newRow("无需上班") << "国庆节无需上班" << false;
        QTest::newRow("不用上班") << "元旦不用上班" << false;
        QTest::newRow("不需要上班") << "不需要上班" << false;
        // Negation still holds across a blank between 不 and 上班.
        QTest::newRow("不 上班 with a blank") << "放假 不 上班" << false;
        QTest::newRow("不用补班") << "今年不用补班" << false;
        QTest::newRow("班 alone") << "班会" << false;
        QTest::newRow("a plain holiday") << "春节" << false;
        // A clear word anywhere makes the day worked, even after a negated one.
        QTest::newRow("negated, then clear") << "周六不上班，周日上班" << true;
        QTest::newRow("chinese-days' (班)") << "春节(班)" << true;
        QTest::newRow("full-width （班）") << "国庆节（班）" << true;
        QTest::newRow("chinese-days' (休)") << "春节(休)" << false;
        // (班) counts only at the end of the name.
        QTest::newRow("(班) not at the end") << "(班)会" << false;
    }
    void aWorkedDayNeedsClearWords() {
        QFETCH(QString, summary);
        QFETCH(bool, worked);
        // The rule is checked both directly and through the parser, so reading an event must use
        // the same rule as SaysWorked.
        QCOMPARE(SaysWorked(summary), worked);
        // One all-day event on 2016-10-08 with no end gives exactly one day.
        const TCalendarFile file = ReadCalendar(Calendar({Event(summary.toUtf8(), "20161008")}), kToday);
        QCOMPARE(file.Days.size(), size_t(1));
        QCOMPARE(file.Days.at(0).Worked, worked);
    }

    // Hostile or mistaken events: each is refused by its position with a clear reason, or stored within bounds;
    // the plain event beside it is always stored.
    void hostileEventsAreRefusedByPosition_data() {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("report");
        // The plain 元旦 event comes first in every case, so each report below names event 2.
        QTest::addColumn<QString>("stored"); // besides 元旦 2016-01-01
        // The explicit length keeps the NUL: three UTF-8 bytes, the NUL and three more make 7.
        // Without it the name would stop at the NUL.
        QTest::newRow("NUL in the name") << Event(QByteArray("春\0节", 7), "20160207")
                                         << "跳过 1 个\r第 2 个事件: 名称 (SUMMARY) 含有控制字符"
                                         << "";
        QTest::newRow("escape in the name")
            << Event("春\x1b[2J节", "20160207") << "跳过 1 个\r第 2 个事件: 名称 (SUMMARY) 含有控制字符"
            << "";
        // The doubled backslash puts a literal backslash-n in the file. That is the iCalendar text
        // escape for a line break, so the name holds a control character once it is read.
        QTest::newRow("a line break in the name")
            << Event("春\\n节", "20160207") << "跳过 1 个\r第 2 个事件: 名称 (SUMMARY) 含有控制字符"
            << "";
        // 2016-01-01 to 2026-01-01 is 3650 days plus the leap days of 2016, 2020 and 2024, so 3653
        // against the cap of 31 for a workday event.
        QTest::newRow("补班 over ten years")
            << Event("补班", "20160101", "DTEND;VALUE=DATE:20260101\r\n")
            << "跳过 1 个\r第 2 个事件: 调休上班事件跨 3653 天，一个事件最多 31 天，未导入"
            << "";
        // Exactly at the cap: February 2016 has 29 days, plus March 1 and 2 (DTEND is exclusive),
        // makes 31, so it is stored.
        QTest::newRow("补班 of 31 days") << Event("补班", "20160201", "DTEND;VALUE=DATE:20160303\r\n") << "跳过 0 个"
                                         << "31 workdays";
        // 2016 is a leap year: 366 days, plus 31 in January 2017, makes 397, over the holiday cap
        // of 366.
        QTest::newRow("a holiday over a year")
            << Event("长假", "20160101", "DTEND;VALUE=DATE:20170201\r\n")
            << "跳过 1 个\r第 2 个事件: 节假日事件跨 397 天，一个事件最多 366 天，未导入"
            << "";
        // Recurrences are kept only between 2015-03-28 and 2018-03-28, a year before and two after
        // kToday. That leaves the Octobers of 2015, 2016 and 2017, each seven days long.
        QTest::newRow("a yearly holiday since 1949")
            << Event("国庆节", "19491001", "DTEND;VALUE=DATE:19491008\r\nRRULE:FREQ=YEARLY\r\n") << "跳过 0 个"
            << "国庆节 2015-10-01..2015-10-07|国庆节 2016-10-01..2016-10-07|国庆节 2017-10-01..2017-10-07";
        // COUNT=5 gives 2015 to 2019 and EXDATE removes 2017. 2015-01-10 falls before the window
        // and 2019-01-10 after it, leaving 2016 and 2018.
        QTest::newRow("a yearly 补班 less one date")
            << Event("补班", "20150110", "RRULE:FREQ=YEARLY;COUNT=5\r\nEXDATE;VALUE=DATE:20170110\r\n") << "跳过 0 个"
            << "补班 2016-01-10|补班 2018-01-10"; // 2015 and 2019 lie outside the window
        // A daily rule has far more than 60 dates within the three-year window.
        QTest::newRow("every day")
            << Event("补班", "20160101", "RRULE:FREQ=DAILY\r\n")
            << "跳过 1 个\r第 2 个事件: 重复事件在 2015-03-28 至 2018-03-28 之间超过 60 次，未导入"
            << "";
        // The rule ended in 2005, so none of its dates reach the window.
        QTest::newRow("a rule that ended long ago")
            << Event("假", "20000101", "RRULE:FREQ=YEARLY;UNTIL=20050101\r\n")
            << "跳过 1 个\r第 2 个事件: 重复事件在 2015-03-28 至 2018-03-28 之间没有日期，未导入"
            << "";
        // An unknown FREQ makes the whole event unreadable, not just its rule.
        QTest::newRow("a rule that cannot be read")
            << Event("假", "20160101", "RRULE:FREQ=SOMETIMES\r\n") << "跳过 1 个\r第 2 个事件: 无法读取"
            << "";
    }
    void hostileEventsAreRefusedByPosition() {
        QFETCH(QByteArray, event);
        QFETCH(QString, report);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        const QString path = Written(dir, Calendar({Event("元旦", "20160101"), event}));
        const TCalendarImport result = ImportCalendar(path, kToday);
        QCOMPARE(result.Error, QString());
        // Only the end of the report is compared, since the leading counts differ from case to
        // case.
        QVERIFY2(result.Report().endsWith(report), qPrintable(result.Report()));
        // 元旦 is left out of this dump, so `stored` lists only what the second event added.
        const QString days = folder.Dump(
            "select group_concat(t, '|') from (select HolidayName || ' ' || BeginDate || '..' || EndDate as t from "
            "tb_Holiday where HolidayName <> '元旦' union all select WorkdayName || ' ' || WorkDate from tb_Workday "
            "order by 1)");
        // A 31-day range is checked by its count of distinct dates, not by listing 31 rows.
        if (stored == "31 workdays")
            QCOMPARE(folder.Dump("select count(distinct WorkDate) from tb_Workday"), "31");
        else
            QCOMPARE(days, stored);
        // 元旦 is stored exactly once, whatever the second event did.
        QCOMPARE(folder.Dump("select count(*) from tb_Holiday where HolidayName = '元旦'"), "1");
    }

    // One make-up workday a date, however the file says it twice.
    void oneWorkdayADate_data() {
        QTest::addColumn<QList<QByteArray>>("events");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("report");
        // The first event takes the date. The second, with another name, is skipped, and the
        // report names the workday already there.
        QTest::newRow("two events, two names")
            << QList<QByteArray>{Event("国庆补班", "20161008"), Event("调休上班", "20161008")} << "国庆补班 2016-10-08"
            << "导入节假日 0 个，调休上班日 1 个，跳过 1 个\r第 2 个事件: 这一天已有调休上班日: 2016-10-08 国庆补班";
        // The same name on the same date is also skipped, but without a fault line: the report
        // ends after the counts.
        QTest::newRow("one event twice") << QList<QByteArray>{Event("国庆补班", "20161008"),
                                                              Event("国庆补班", "20161008")}
                                         << "国庆补班 2016-10-08"
                                         << "导入节假日 0 个，调休上班日 1 个，跳过 1 个";
        // The range covers 10-08 to 10-10, since DTEND is exclusive. 10-09 is already taken by 补班,
        // so the range stores the other two days and is counted once as skipped; three workdays in
        // all.
        QTest::newRow("a range over a day already taken")
            << QList<QByteArray>{Event("补班", "20161009"),
                                 Event("调休上班", "20161008", "DTEND;VALUE=DATE:20161011\r\n")}
            << "调休上班 2016-10-08|补班 2016-10-09|调休上班 2016-10-10"
            << "导入节假日 0 个，调休上班日 3 个，跳过 1 个\r第 2 个事件: 这一天已有调休上班日: 2016-10-09 补班";
    }
    void oneWorkdayADate() {
        QFETCH(QList<QByteArray>, events);
        QFETCH(QString, stored);
        QFETCH(QString, report);
        QTemporaryDir dir;
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        QCOMPARE(ImportCalendar(Written(dir, Calendar(events)), kToday).Report(), report);
        QCOMPARE(folder.Dump("select group_concat(t, '|') from (select WorkdayName || ' ' || WorkDate as t from "
                             "tb_Workday order by WorkDate)"),
                 stored);
    }

    // What is shown before storing: a screenful of days, then a count of the rest.
    void theConfirmationListsAScreenful() {
        QList<QByteArray> events;
        // Twenty-five holidays, on January 1 through 25.
        for (int day = 1; day <= 25; ++day)
            events << Event("假" + QByteArray::number(day), "201601" + QByteArray::number(day).rightJustified(2, '0'));
        // Then a 补班 range covering January 30 and 31, and an event with a name but no start date,
        // which cannot be imported.
        events << Event("补班", "20160130", "DTEND;VALUE=DATE:20160201\r\n") << "SUMMARY:坏\r\n";
        // CalendarSummary only reads what ReadCalendar parsed; no TTestFolder is open, so nothing
        // can be stored.
        const QString text = CalendarSummary(ReadCalendar(Calendar(events), kToday));
        const QStringList lines = text.split("\r");
        QCOMPARE(lines.at(0), "日历文件中有节假日 25 个，调休上班日 2 个：");
        QCOMPARE(lines.at(1), "节假日: 假1  2016-01-01");
        QCOMPARE(lines.at(20), "节假日: 假20  2016-01-20");
        QCOMPARE(lines.at(21), "…以及另外 6 处");
        // The broken event is only announced here; its fault is listed after the import.
        QCOMPARE(lines.at(22), "另有 1 个事件不能导入，导入后列出。");
        QCOMPARE(lines.last(), "已有的节假日和调休上班日不会重复导入。选择【是】导入，选择【否】取消操作。");
    }

    // Files too large, or with too many events or days, are refused whole before anything is parsed or stored.
    void aFileBeyondTheCapsIsRefusedWhole_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("size"); // grown to this size (a sparse file), or 0
        QTest::addColumn<QString>("error");
        // QFile::resize grows the valid file to 16 MiB plus one byte, one byte over the cap, as a
        // sparse file.
        QTest::newRow("larger than 16 MiB") << Calendar({Event("元旦", "20160101")}) << qint64(16 * 1024 * 1024 + 1)
                                            << "文件太大，一次最多导入 16 MiB: ";
        // 100001 empty events, one over the cap. The calendar is never closed, so the count must
        // be refused before any parse could fail.
        QTest::newRow("too many events") << QByteArray("BEGIN:VCALENDAR\r\n") +
                                                QByteArray("BEGIN:VEVENT\r\nEND:VEVENT\r\n").repeated(100001)
                                         << qint64(0) << "日历的事件太多 (100001 个)，一次最多导入 100000 个: ";
        // The VCALENDAR level plus 500000 nested X levels makes 500001.
        QTest::newRow("nested half a million deep")
            << QByteArray("BEGIN:VCALENDAR\r\n") + QByteArray("BEGIN:X\r\n").repeated(500000) +
                   QByteArray("END:X\r\n").repeated(500000) + "END:VCALENDAR\r\n"
            << qint64(0) << "日历的内容嵌套太深 (500001 层)，不是正常的日历文件: ";
        // 3300 monthly 补班 events from January 2000, each of 31 days, so each is within the
        // per-event cap. Together they make 3300 × 31 = 102300 days, over the cap of 100000.
        QList<QByteArray> months;
        for (int i = 0; i < 3300; ++i)
            months << Event("补班", QDate(2000, 1, 1).addMonths(i).toString("yyyyMMdd").toLatin1(),
                            "DTEND;VALUE=DATE:" +
                                QDate(2000, 1, 1).addMonths(i).addDays(31).toString("yyyyMMdd").toLatin1() + "\r\n");
        QTest::newRow("too many days") << Calendar(months) << qint64(0)
                                       << "日历的日期太多 (102300 个)，一次最多导入 100000 个: ";
    }
    void aFileBeyondTheCapsIsRefusedWhole() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        QTemporaryDir dir;
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        const QString path = Written(dir, text);
        // The valid calendar is followed by zero bytes up to `size`.
        if (size > 0)
            QVERIFY(QFile::resize(path, size));
        const QString before = folder.Snapshot();
        const TCalendarImport result = ImportCalendar(path, kToday);
        QVERIFY2(result.Error.startsWith(error), qPrintable(result.Error));
        // The error names the refused file at its end.
        QVERIFY(result.Error.endsWith(path));
        QCOMPARE(folder.Snapshot(), before);
    }

    // A cancelled import stores nothing, however far it got.
    void aCancelledImportStoresNothing() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        const QString before = folder.Snapshot();
        // Cancelled before storing begins, so the check must stop the store at its first step.
        TImportControl control;
        control.Cancel();
        // The file is read first and only the storing step gets the control, so this tests
        // cancellation while storing.
        const TCalendarImport result = StoreCalendar(ReadCalendarFile(kFixture, kToday), &control);
        QVERIFY(result.Cancelled);
        // A cancelled import reports Cancelled, not an error.
        QCOMPARE(result.Error, QString());
        QCOMPARE(folder.Snapshot(), before);
    }

    void aBadFileChangesNothing_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not a calendar") << QByteArray("这不是日历");
        // An empty file is refused like text that is not a calendar.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut off") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:春节\r\n");
        // A VEVENT without the VCALENDAR around it is refused too.
        QTest::newRow("an event alone") << QByteArray(
            "BEGIN:VEVENT\r\nSUMMARY:春节\r\nDTSTART;VALUE=DATE:20160207\r\nEND:VEVENT\r\n");
    }
    void aBadFileChangesNothing() {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        // A holiday already stored, which each bad file must leave as it is.
        folder.Exec("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values "
                    "('已启用','元旦','2016-01-01','2016-01-01')");
        const TCalendarImport result = ImportCalendar(Written(dir, text));
        QVERIFY2(result.Error.startsWith("不是 iCalendar 日历文件 (.ics)，或文件不完整: "), qPrintable(result.Error));
        QCOMPARE(folder.Dump(kStored), "元旦/已启用/2016-01-01/2016-01-01");
        // A missing file gets its own message, distinct from a file that is not a calendar.
        QVERIFY(ImportCalendar(dir.filePath("none.ics")).Error.startsWith("无法读取文件: "));
    }
};

// Runs as a Qt test without a GUI application; dialogs are only recorded, through
// TScopedRecordingMessages.
QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
