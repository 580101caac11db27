// Holidays and make-up workdays from an iCalendar file, into the real encrypted database.
#include "uRecordingMessages.h"
#include "SqliteHelper.h"
#include "uCalendarImport.h"
#include "uMessages.h"
#include "uTestFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kFixture = QStringLiteral(VELTO_TEST_DATA_DIR "/holidays-2016.ics");
const QString kStored = QStringLiteral(
    "select group_concat(t, '|') from (select HolidayName || '/' || Status || '/' || BeginDate || '/' || EndDate as t "
    "from tb_Holiday union all select WorkdayName || '/' || Status || '/' || WorkDate || '/' || AsWeekDay from "
    "tb_Workday order by 1)");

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
        const TCalendarImport result = ImportCalendar(kFixture);
        QCOMPARE(result.Error, QString());
        // The holiday week and the Mid-Autumn days; two worked weekend days; the broken event and the timed one
        // are left out, the broken one named with its fault.
        QCOMPARE(result.Report(), "导入节假日 2 个，调休上班日 2 个，跳过 2 个\r第 4 个事件: 日期无效");
        QCOMPARE(folder.Dump(kStored), "中秋节 \"团圆\", 🥮/已启用/2016-09-15/2016-09-17|"
                                       "国庆节/已启用/2016-10-01/2016-10-07|"
                                       "国庆节上班/已启用/2016-10-09/星期一|"
                                       "国庆节补班/已启用/2016-10-08/星期一");
        // Again: all present, nothing doubled.
        const QString before = folder.Dump(kStored);
        QCOMPARE(ImportCalendar(kFixture).Report(),
                 "导入节假日 0 个，调休上班日 0 个，跳过 6 个\r第 4 个事件: 日期无效");
        QCOMPARE(folder.Dump(kStored), before);
        QVERIFY(boxes->Shown().empty());
    }

    void aWorkedDayThatHasAWorkdayKeepsIt() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        folder.Exec("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values "
                    "('已禁用','自己填的','2016-10-08','星期五')");
        QCOMPARE(ImportCalendar(kFixture).Workdays, 1);
        QCOMPARE(folder.Dump("select WorkdayName || AsWeekDay || Status from tb_Workday order by WorkDate"),
                 "自己填的星期五已禁用|国庆节上班星期一已启用");
    }

    void aWorkedRangeGivesOneWorkdayADay() {
        QTemporaryDir dir;
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        const QString path = Written(dir, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:春节调休上班\r\n"
                                          "DTSTART;VALUE=DATE:20160206\r\nDTEND;VALUE=DATE:20160208\r\nEND:VEVENT\r\n"
                                          "END:VCALENDAR\r\n");
        QCOMPARE(ImportCalendar(path).Report(), "导入节假日 0 个，调休上班日 2 个，跳过 0 个");
        QCOMPARE(folder.Dump("select WorkDate from tb_Workday order by WorkDate"), "2016-02-06|2016-02-07");
    }

    void aBrokenEventIsNamedAndTheRestStored_data() {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("problem");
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
        const QString path = Written(dir, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:元旦\r\n"
                                          "DTSTART;VALUE=DATE:20160101\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\n" +
                                              event + "END:VEVENT\r\nEND:VCALENDAR\r\n");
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
        folder.Exec("create trigger t " + trigger + " begin select raise(abort, 'injected'); end");
        const QString before = folder.Snapshot();
        const TCalendarImport result = ImportCalendar(kFixture);
        QCOMPARE(folder.Snapshot(), before);
        QVERIFY2(result.Error.startsWith(kImportFailed + "Error executing SQL statement.\rError [19]: "),
                 qPrintable(result.Error));
        QVERIFY2(result.Error.endsWith("\": injected"), qPrintable(result.Error));
        QCOMPARE(result.Holidays + result.Workdays + result.Skipped, 0);
        QVERIFY(boxes->Shown().empty());
    }

    void aBadFileChangesNothing_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not a calendar") << QByteArray("这不是日历");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut off") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:春节\r\n");
        QTest::newRow("an event alone") << QByteArray(
            "BEGIN:VEVENT\r\nSUMMARY:春节\r\nDTSTART;VALUE=DATE:20160207\r\nEND:VEVENT\r\n");
    }
    void aBadFileChangesNothing() {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        folder.Exec("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values "
                    "('已启用','元旦','2016-01-01','2016-01-01')");
        const TCalendarImport result = ImportCalendar(Written(dir, text));
        QVERIFY2(result.Error.startsWith("不是 iCalendar 日历文件 (.ics)，或文件不完整: "), qPrintable(result.Error));
        QCOMPARE(folder.Dump(kStored), "元旦/已启用/2016-01-01/2016-01-01");
        QVERIFY(ImportCalendar(dir.filePath("none.ics")).Error.startsWith("无法读取文件: "));
    }
};

QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
