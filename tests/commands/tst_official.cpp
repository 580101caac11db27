// China's official holidays and make-up workdays from the shipped chinese-days data (or a file of that form) into
// the real encrypted database. The 2026 dates below are checked by hand against the State Council's notice for
// 2026: 元旦 1-3 January, 4 January (Sunday) worked; 春节 15-23 February, 14 and 28 February (Saturdays)
// worked; 劳动节 1-5 May, 9 May worked; 国庆节 1-7 October, 20 September and 10 October worked.
#include "uRecordingMessages.h"
#include "uImportControl.h"
#include "uOfficialCalendar.h"
#include "uTestFolder.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QDate kNovember2025(2025, 11, 15);
const QString kStored = QStringLiteral(
    "select group_concat(t, '|') from (select HolidayName || ' ' || BeginDate || '..' || EndDate || ' ' || Status "
    "as t, BeginDate as d from tb_Holiday union all select WorkdayName || ' ' || WorkDate || ' ' || AsWeekDay || ' ' "
    "|| Status, WorkDate from tb_Workday order by d, t)");
const QString kStored2026 = "2026年元旦 2026-01-01..2026-01-03 已启用|2026年元旦调休上班 2026-01-04 星期五 已启用|"
                            "2026年春节调休上班 2026-02-14 星期五 已启用|2026年春节 2026-02-15..2026-02-23 已启用|"
                            "2026年春节调休上班 2026-02-28 星期一 已启用|2026年清明 2026-04-04..2026-04-06 已启用|"
                            "2026年劳动节 2026-05-01..2026-05-05 已启用|2026年劳动节调休上班 2026-05-09 星期二 已启用|"
                            "2026年端午 2026-06-19..2026-06-21 已启用|2026年国庆节调休上班 2026-09-20 星期二 已启用|"
                            "2026年中秋 2026-09-25..2026-09-27 已启用|2026年国庆节 2026-10-01..2026-10-07 已启用|"
                            "2026年国庆节调休上班 2026-10-10 星期三 已启用";

QString Written(const QTemporaryDir& dir, const QByteArray& bytes, const QString& name = QStringLiteral("d.json")) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

TCalendarImport Import(const TOfficialCalendar& calendar) {
    return StoreOfficial(PlanOfficial(calendar));
}
} // namespace

class TestOfficial : public QObject {
    Q_OBJECT

private slots:
    // The file the program ships, found where the program looks for it, imported for 2026, then again.
    void theShippedFileGives2026AsAnnounced() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        QVERIFY2(!ShippedOfficialFile().isEmpty(), "the build puts the data beside the programs");
        const TOfficialCalendar shipped = ReadShippedOfficial(kNovember2025);
        QCOMPARE(shipped.Error, QString());
        QVERIFY2(shipped.Source.startsWith("chinese-days "), qPrintable(shipped.Source));
        QVERIFY(shipped.Years().contains(2026));
        const TOfficialCalendar year = shipped.From(2026);
        QCOMPARE(Import(year).Report(), "导入节假日 7 个，调休上班日 6 个，跳过 0 个");
        QCOMPARE(folder.Dump(kStored), kStored2026);
        // Again: everything is there, nothing is written twice.
        const QString before = folder.Snapshot();
        const std::vector<TOfficialRow> again = PlanOfficial(year);
        QVERIFY(std::all_of(again.cbegin(), again.cend(),
                            [](const TOfficialRow& row) { return row.State == TOfficialState::Present; }));
        QCOMPARE(StoreOfficial(again).Report(), "导入节假日 0 个，调休上班日 0 个，跳过 13 个");
        QCOMPARE(folder.Snapshot(), before);
        QVERIFY(boxes->Shown().empty());
    }

    // The package's own .ics of 2026 gives the same days; it cannot say which weekday a make-up day follows.
    void thePackagesIcsGivesTheSameDays() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        const QString path = QStringLiteral(VELTO_TEST_DATA_DIR "/chinese-days-2026.ics");
        const TOfficialCalendar calendar = ReadOfficialFile(path, kNovember2025);
        QCOMPARE(calendar.Error, QString());
        QCOMPARE(calendar.Source, path);
        QCOMPARE(Import(calendar).Report(), "导入节假日 7 个，调休上班日 6 个，跳过 0 个");
        QString monday = kStored2026;
        monday.replace(QRegularExpression("星期[一二三四五]"), "星期一");
        QCOMPARE(folder.Dump(kStored), monday);
    }

    // Where the data tells which day off a make-up day stands for, it follows that weekday; elsewhere Monday.
    // A holiday over the new year belongs to the year of its last day, and so do its make-up days.
    void aMakeUpDayFollowsTheDayItMakesUpFor_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("weekDay");
        QTest::addColumn<bool>("paired");
        QTest::newRow("春节 2026, first") << 2026 << "2026年春节调休上班" << QDate(2026, 2, 14) << 5 << true;
        QTest::newRow("春节 2026, second") << 2026 << "2026年春节调休上班" << QDate(2026, 2, 28) << 1 << true;
        QTest::newRow("元旦 2008 from 2007") << 2008 << "2008年元旦调休上班" << QDate(2007, 12, 29) << 1 << true;
        // A week off holding two festivals is one holiday, named after both in date order.
        QTest::newRow("国庆节、中秋 2025, before")
            << 2025 << "2025年国庆节、中秋调休上班" << QDate(2025, 9, 28) << 2 << true;
        QTest::newRow("国庆节、中秋 2025, after")
            << 2025 << "2025年国庆节、中秋调休上班" << QDate(2025, 10, 11) << 3 << true;
        QTest::newRow("中秋、国庆节 2023") << 2023 << "2023年中秋、国庆节调休上班" << QDate(2023, 10, 7) << 4 << true;
        // Two worked days and three in lieu: the data does not tell.
        QTest::newRow("春节 2018") << 2018 << "2018年春节调休上班" << QDate(2018, 2, 24) << 1 << false;
    }
    void aMakeUpDayFollowsTheDayItMakesUpFor() {
        QFETCH(int, year);
        QFETCH(QString, name);
        QFETCH(QDate, date);
        QFETCH(int, weekDay);
        QFETCH(bool, paired);
        const TOfficialCalendar calendar = ReadShippedOfficial(kNovember2025).From(year);
        const auto it = std::find_if(calendar.Workdays.cbegin(), calendar.Workdays.cend(),
                                     [&date](const TOfficialWorkday& w) { return w.Date == date; });
        QVERIFY(it != calendar.Workdays.cend());
        QCOMPARE(it->Name, name);
        QCOMPARE(it->AsWeekDay, weekDay);
        QCOMPARE(it->Paired, paired);
        // The holiday it belongs to.
        const auto holiday = std::find_if(calendar.Holidays.cbegin(), calendar.Holidays.cend(),
                                          [&name](const TOfficialHoliday& h) { return name == h.Name + "调休上班"; });
        QVERIFY(holiday != calendar.Holidays.cend());
        if (year == 2008)
            QCOMPARE(holiday->First, QDate(2007, 12, 30));
        if (year == 2025)
            QCOMPARE(holiday->First.toString("MM-dd") + ".." + holiday->Last.toString("MM-dd"), "10-01..10-08");
    }

    // Over every year of the shipped data: each holiday of a year has a name of its own without a count (a
    // weekend day the data leaves out inside a holiday is taken in: 端午 2011, 2012 and 2015), and every make-up
    // day belongs to a holiday of the file.
    void everyShippedYearReadsCleanly() {
        const TOfficialCalendar all = ReadShippedOfficial(kNovember2025);
        QVERIFY(all.Years().size() >= 20);
        QSet<QString> names;
        for (const TOfficialHoliday& h : all.Holidays) {
            QVERIFY2(!h.Name.contains('('), qPrintable(h.Name));
            if (h.Name == "2012年端午")
                QCOMPARE(h.First.toString("MM-dd") + ".." + h.Last.toString("MM-dd"), "06-22..06-24");
            names.insert(h.Name);
        }
        for (const TOfficialWorkday& w : all.Workdays)
            QVERIFY2(names.contains(w.Name.chopped(4)), qPrintable(w.Name + " " + w.Date.toString("yyyy-MM-dd")));
    }

    // What the school has is kept and shown; a make-up day in its own winter break is not written.
    void whatTheSchoolHasIsKept_data() {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("row"); // the row of the preview for the first date given
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("report");
        QTest::newRow("a winter break over a make-up Saturday")
            << "('已启用','寒假','2026-01-24','2026-02-14')"
            << "2026-02-14"
            << "在已有的节假日内，不导入: 寒假 (2026-01-24 至 2026-02-14)"
            << "导入节假日 7 个，调休上班日 5 个，跳过 1 个";
        QTest::newRow("a disabled winter break does not count") << "('已禁用','寒假','2026-01-24','2026-02-14')"
                                                                << "2026-02-14"
                                                                << "新增"
                                                                << "导入节假日 7 个，调休上班日 6 个，跳过 0 个";
        QTest::newRow("a workday of the school's on that date")
            << "('已启用','运动会补课','2026-09-20','星期五')"
            << "2026-09-20"
            << "这一天已有调休上班日，保留它，不导入: 运动会补课 (按星期五, 已启用)"
            << "导入节假日 7 个，调休上班日 5 个，跳过 1 个";
        QTest::newRow("the name taken with other dates")
            << "('已启用','2026年国庆节','2026-10-01','2026-10-08')"
            << "2026-10-01"
            << "已有同名节假日，保留它，不导入: 2026年国庆节 (2026-10-01 至 2026-10-08, 已启用)"
            << "导入节假日 6 个，调休上班日 6 个，跳过 1 个";
        QTest::newRow("a school holiday overlapping is shown, the official one added")
            << "('已启用','秋假','2026-10-05','2026-10-09')"
            << "2026-10-01"
            << "新增，与已有的节假日重叠: 秋假 (2026-10-05 至 2026-10-09)"
            << "导入节假日 7 个，调休上班日 6 个，跳过 0 个";
    }
    void whatTheSchoolHasIsKept() {
        QFETCH(QString, existing);
        QFETCH(QString, row);
        QFETCH(QString, state);
        QFETCH(QString, report);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        const bool workday = existing.contains("星期");
        folder.Exec(
            workday ? QString("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values " + existing)
                    : QString("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values " + existing));
        const QString school =
            workday ? QStringLiteral("select Status, WorkdayName, WorkDate, AsWeekDay from tb_Workday where ID = 1")
                    : QStringLiteral("select Status, HolidayName, BeginDate, EndDate from tb_Holiday where ID = 1");
        const QString before = folder.Dump(school);
        const std::vector<TOfficialRow> rows = PlanOfficial(ReadShippedOfficial(kNovember2025).From(2026));
        const auto it = std::find_if(rows.cbegin(), rows.cend(), [&row](const TOfficialRow& r) {
            return r.First == QDate::fromString(row, "yyyy-MM-dd") && r.Workday == (row != "2026-10-01");
        });
        QVERIFY(it != rows.cend());
        QCOMPARE(StateText(*it), state);
        QCOMPARE(StoreOfficial(rows).Report(), report);
        QCOMPARE(folder.Dump(school), before);
        // The official entry of that date is written only when it was new.
        const bool rowIsWorkday = row != "2026-10-01";
        const QString official =
            rowIsWorkday ? QString("select count(*) from tb_Workday where WorkDate = '" + row + "'")
                         : QString("select count(*) from tb_Holiday where ID > 1 and BeginDate = '" + row + "'");
        QCOMPARE(folder.Dump(official), state.startsWith("新增") || workday ? "1" : "0");
    }

    // The person's weekday choice is what is written.
    void theChosenWeekdayIsWritten() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        std::vector<TOfficialRow> rows = PlanOfficial(ReadShippedOfficial(kNovember2025).From(2026));
        for (TOfficialRow& row : rows)
            if (row.Workday)
                row.AsWeekDay = 6;
        QCOMPARE(StoreOfficial(rows).Workdays, 6);
        QCOMPARE(folder.Dump("select group_concat(distinct AsWeekDay) from tb_Workday"), "星期六");
    }

    // Between the preview and the writing the person added a workday on one of the dates: it is kept, and the
    // import writes the rest without doubling anything.
    void whatChangedSinceThePreviewIsLookedAtAgain() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        const std::vector<TOfficialRow> rows = PlanOfficial(ReadShippedOfficial(kNovember2025).From(2026));
        folder.Exec("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values "
                    "('已启用','补课','2026-02-28','星期三')");
        const TCalendarImport result = StoreOfficial(rows);
        QCOMPARE(result.Report(), "导入节假日 7 个，调休上班日 5 个，跳过 1 个\r2026年春节调休上班 2026-02-28: "
                                  "这一天已有调休上班日，保留它，不导入: 补课 (按星期三, 已启用)");
        QCOMPARE(folder.Dump("select group_concat(WorkdayName) from tb_Workday where WorkDate = '2026-02-28'"), "补课");
    }

    void aCancelledImportWritesNothing() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        const QString before = folder.Snapshot();
        TImportControl control;
        control.Cancel();
        QVERIFY(StoreOfficial(PlanOfficial(ReadShippedOfficial(kNovember2025).From(2026)), &control).Cancelled);
        QCOMPARE(folder.Snapshot(), before);
    }

    // A broken file is refused whole, saying what is wrong and which file; nothing is read from it.
    void aBrokenFileIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QByteArray() << "不是节假日数据文件";
        QTest::newRow("text") << QByteArray("春节放假七天") << "不是节假日数据文件";
        QTest::newRow("cut off") << QByteArray("{\"holidays\":{\"2026-02-15\":\"Spring Festival,春节,4\"")
                                 << "不是 chinese-days 的节假日数据 (JSON): 第 ";
        QTest::newRow("an array") << QByteArray("[1,2]") << "不是节假日数据文件";
        QTest::newRow("no workdays") << QByteArray("{\"holidays\":{\"2026-02-15\":\"Spring Festival,春节,4\"}}")
                                     << "不是 chinese-days 的节假日数据 (JSON): 缺少 \"workdays\" 部分";
        QTest::newRow("a date that is none")
            << QByteArray("{\"holidays\":{\"2026-02-30\":\"春节\"},\"workdays\":{}}")
            << "不是 chinese-days 的节假日数据 (JSON): \"holidays\" 中的 \"2026-02-30\" 不是日期 (yyyy-MM-dd)";
        QTest::newRow("a name that is a number") << QByteArray("{\"holidays\":{\"2026-02-15\":4},\"workdays\":{}}")
                                                 << "\"holidays\" 中的 \"2026-02-15\" 没有节日名称";
        QTest::newRow("a control character")
            << QByteArray("{\"holidays\":{\"2026-02-15\":\"S,春\\u001b节,4\"},\"workdays\":{}}")
            << "\"holidays\" 中的 \"2026-02-15\" 的节日名称无法使用";
        QTest::newRow("a day both")
            << QByteArray("{\"holidays\":{\"2026-02-15\":\"春节\"},\"workdays\":{\"2026-02-15\":\"春节\"}}")
            << "2026-02-15 既是节假日又是调休上班日";
        QTest::newRow("no holidays") << QByteArray("{\"holidays\":{},\"workdays\":{}}") << "没有节假日";
        QTest::newRow("an ics of no events")
            << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n") << "日历文件中没有节假日";
        QTest::newRow("an ics with a broken event")
            << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:春节(休)\r\nEND:VEVENT\r\n"
                          "END:VCALENDAR\r\n")
            << "日历文件中有不能读取的事件:\r第 1 个事件: 缺少开始日期 (DTSTART)";
    }
    void aBrokenFileIsRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = Written(dir, bytes);
        const TOfficialCalendar calendar = ReadOfficialFile(path, kNovember2025);
        QVERIFY2(calendar.Error.contains(error), qPrintable(calendar.Error));
        QVERIFY2(calendar.Error.endsWith("\r文件: " + path), qPrintable(calendar.Error));
        QVERIFY(calendar.Holidays.empty() && calendar.Workdays.empty());
    }

    // From 1 November, the line says next year's official holidays are missing until one of them is stored.
    void theNoticeFromNovember_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("notice");
        const QString missing2027 =
            "尚未导入 2027 年的法定节假日和调休：在“☆排除节假日”页点右键，选“导入法定节假日和调休…”";
        QTest::newRow("31 October") << QDate(2026, 10, 31) << QStringList{} << "";
        QTest::newRow("1 November, nothing stored") << QDate(2026, 11, 1) << QStringList{} << missing2027;
        QTest::newRow("this year's only")
            << QDate(2026, 12, 31) << QStringList{"2026年春节", "2026年国庆节"} << missing2027;
        QTest::newRow("a school holiday of next year")
            << QDate(2026, 11, 20) << QStringList{"2027年寒假"} << missing2027;
        QTest::newRow("one of next year's") << QDate(2026, 11, 1) << QStringList{"寒假", "2027年元旦"} << "";
        QTest::newRow("a week of two festivals") << QDate(2026, 11, 1) << QStringList{"2027年国庆节、中秋"} << "";
        QTest::newRow("a festival and another word")
            << QDate(2026, 11, 1) << QStringList{"2027年国庆节、秋游"} << missing2027;
        QTest::newRow("January looks no further") << QDate(2027, 1, 1) << QStringList{} << "";
    }
    void theNoticeFromNovember() {
        QFETCH(QDate, today);
        QFETCH(QStringList, names);
        QFETCH(QString, notice);
        std::vector<THolidayRecord> holidays;
        for (const QString& name : names)
            holidays.push_back({"1", "已禁用", name, "2027-01-01", "2027-01-01"});
        QCOMPARE(OfficialHolidayNotice(holidays, today), notice);
    }
};

QTEST_GUILESS_MAIN(TestOfficial)
#include "tst_official.moc"
