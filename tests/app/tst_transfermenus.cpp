// 导出全部计划…, 导入计划… and 导出日志 (CSV)… through the real menus of the main window.
#include "uWindowFixture.h"

#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

class TestTransferMenus : public QObject {
    Q_OBJECT

private slots:
    void plansGoOutOfOneProgramAndIntoAnother() {
        QTemporaryDir dir;
        const QString file = dir.filePath("全部计划.json");
        QStringList asked;
        const auto chooser = [&](const QString& answer) {
            return [&asked, answer](bool save, const QString& caption, const QString&, const QString& filter) {
                asked << QString(save ? "save:" : "open:") + caption + ":" + filter;
                return answer;
            };
        };
        {
            TWindowFixture from{kMakeUpSunday};
            from.AddPlan("每周定时播放", "周一 '升旗' 😀", "周一", "07:45:00");
            from.AddPlan("每天定时播放", "起床", "每天", "06:30:00", "已禁用");
            from.AddHoliday("国庆节", "2016-10-01", "2016-10-07");
            from.AddWorkday("国庆补班", "2016-10-09", "星期一");
            from.Show();
            from.Window->SetFileChooser(chooser(QString()));
            from.Trigger("mniExportPlansDay"); // cancelled: nothing written, nothing said
            QVERIFY(!QFile::exists(file));
            QVERIFY(from.Boxes->Shown().empty());
            from.Window->SetFileChooser(chooser(file));
            from.Trigger("mniExportPlansMonth");
            QCOMPARE(from.Boxes->Texts("info"), QStringList{"已导出到: " + file});
            QCOMPARE(asked.last(), "save:导出全部计划:计划文件 (*.json)");
        }
        TWindowFixture to{kMakeUpSunday};
        to.AddPlan("每周定时播放", "周一 '升旗' 😀", "周一", "07:45:00");
        to.Show();
        to.Window->SetFileChooser(chooser(file));
        to.Trigger("mniImportPlansOnce");
        QCOMPARE(asked.last(), "open:导入计划:计划文件 (*.json)");
        QCOMPARE(to.Boxes->Texts("info"), QStringList{"导入计划 1 个，节假日 1 个，调休上班日 1 个，跳过 1 个"});
        // The lists show what came in, and the schedule uses it at once.
        const TScheduleLists& state = to.Window->Lists();
        QCOMPARE(state.FDayAdapter.GetCell(4, 0), "起床");
        QCOMPARE(state.FDayAdapter.GetCell(3, 0), "已禁用");
        QCOMPARE(state.FHolidayAdapter.GetCell(3, 0), "国庆节");
        QCOMPARE(state.FWorkdayAdapter.GetCell(3, 0), "国庆补班");
        to.Window->tmrDateTimeTimer();
        QCOMPARE(to.Window->NextBellLine(), "下一次播放: 今天 07:45:00 周一 '升旗' 😀");

        // A file that is not a plan file: an error box, nothing changed.
        const QString bad = dir.filePath("bad.json");
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("not json");
        out.close();
        const QString before = to.Folder.Dump("select count(*) from tb_Plan");
        to.Window->SetFileChooser(chooser(bad));
        to.Trigger("mniImportPlansWeek");
        QCOMPARE(to.Boxes->Texts("error").size(), 1);
        QVERIFY(to.Boxes->Texts("error").at(0).startsWith("不是计划文件 (JSON 有误"));
        QCOMPARE(to.Folder.Dump("select count(*) from tb_Plan"), before);
    }

    void holidaysComeFromACalendarFile_data() {
        QTest::addColumn<QString>("item");
        QTest::newRow("holiday menu") << "mniImportIcsHoliday";
        QTest::newRow("workday menu") << "mniImportIcsWorkday";
    }
    void holidaysComeFromACalendarFile() {
        QFETCH(QString, item);
        TWindowFixture f{kMakeUpSunday};
        f.AddPlan("每周定时播放", "周一升旗", "周一", "07:45:00");
        f.AddPlan("每周定时播放", "周日音乐", "周日", "09:00:00");
        f.Show();
        QString filter;
        f.Window->SetFileChooser([&](bool save, const QString&, const QString&, const QString& shown) {
            filter = shown;
            return save ? QString() : QStringLiteral(VELTO_TEST_DATA_DIR "/holidays-2016.ics");
        });
        f.Boxes->QueueAnswer(true);
        f.Find<QAction>(item.toLatin1().constData())->trigger();
        QCOMPARE(filter, "iCalendar 日历 (*.ics)");
        // What the file holds was shown and confirmed before it was stored.
        QCOMPARE(f.Boxes->Texts("confirm"),
                 QStringList{"日历文件中有节假日 2 个，调休上班日 2 个：\r"
                             "节假日: 国庆节  2016-10-01 至 2016-10-07 (7 天)\r"
                             "调休上班日: 国庆节补班  2016-10-08\r"
                             "调休上班日: 国庆节上班  2016-10-09\r"
                             "节假日: 中秋节 \"团圆\", 🥮  2016-09-15 至 2016-09-17 (3 天)\r"
                             "另有 1 个事件不能导入，导入后列出。\r\r"
                             "已有的节假日和调休上班日不会重复导入。选择【是】导入，选择【否】取消操作。"});
        QCOMPARE(f.Boxes->Texts("info"),
                 QStringList{"导入节假日 2 个，调休上班日 2 个，跳过 2 个\r第 4 个事件: 日期无效"});
        QCOMPARE(f.Window->Lists().FHolidayAdapter.RowCount(), 2);
        QCOMPARE(f.Window->Lists().FWorkdayAdapter.RowCount(), 2);
        // Today (2016-10-09, a Sunday) is now worked as a Monday: the Monday bell is next, not the Sunday one.
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 今天 07:45:00 周一升旗");
        if (item == "mniImportIcsHoliday") {
            f.Find<QTabWidget>("pgcPlan")->setCurrentIndex(4);
            f.Save(f.Window.get(), "ics-import.png");
        }

        // A file that is no calendar: an error box, nothing changed.
        f.Window->SetFileChooser([](bool, const QString&, const QString&, const QString&) {
            return QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3");
        });
        f.Find<QAction>(item.toLatin1().constData())->trigger();
        QCOMPARE(f.Boxes->Texts("error").size(), 1);
        QVERIFY(f.Boxes->Texts("error").at(0).startsWith("不是 iCalendar 日历文件 (.ics)，或文件不完整: "));
        QCOMPARE(f.Folder.Dump("select count(*) from tb_Holiday") + f.Folder.Dump("select count(*) from tb_Workday"),
                 "22");
    }

    // An import that fails half-way: the error box says why and that nothing was changed; the lists and the store
    // are as before.
    void anImportFailingHalfWayIsReportedAndUndone_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("refusedFrom"); // the trigger refuses a row once the table holds this many
        QTest::newRow("plan file, the third plan") << "mniImportPlansDay"
                                                   << "tb_Plan" << 2;
        QTest::newRow("calendar file, the second holiday") << "mniImportIcsHoliday"
                                                           << "tb_Holiday" << 1;
    }
    void anImportFailingHalfWayIsReportedAndUndone() {
        QFETCH(QString, item);
        QFETCH(QString, table);
        QFETCH(int, refusedFrom);
        QTemporaryDir dir;
        const QString planFile = dir.filePath("计划.json");
        TWindowFixture f{kMakeUpSunday};
        f.AddPlan("每天定时播放", "早操", "每天", "06:30:00");
        f.AddPlan("每天定时播放", "上课", "每天", "08:00:00");
        f.AddPlan("每天定时播放", "放学", "每天", "16:00:00");
        f.Show();
        f.Window->SetFileChooser([&](bool save, const QString&, const QString&, const QString&) {
            return save || item == "mniImportPlansDay" ? planFile
                                                       : QStringLiteral(VELTO_TEST_DATA_DIR "/holidays-2016.ics");
        });
        f.Trigger("mniExportPlansDay");
        f.Folder.Exec("delete from tb_Plan where PlanName <> '早操'");
        f.Folder.Exec("create trigger t before insert on " + table + " when (select count(*) from " + table +
                      ") >= " + QString::number(refusedFrom) + " begin select raise(abort, 'injected'); end");
        const QString before = f.Folder.Snapshot();
        f.Boxes->Clear();
        f.Boxes->QueueAnswer(true); // the calendar's contents are confirmed
        f.Find<QAction>(item.toLatin1().constData())->trigger();
        QCOMPARE(f.Folder.Snapshot(), before);
        const QStringList errors = f.Boxes->Texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(
            errors.at(0).startsWith("导入失败，数据库未做任何修改：\rError executing SQL statement.\rError [19]: "),
            qPrintable(errors.at(0)));
        QVERIFY2(errors.at(0).endsWith("\": injected"), qPrintable(errors.at(0)));
        QCOMPARE(f.Boxes->Shown().size(), size_t(item == "mniImportPlansDay" ? 1 : 2));
        QCOMPARE(f.Window->Lists().FHolidayAdapter.RowCount(), 0);
        QCOMPARE(f.Window->Lists().FWorkdayAdapter.RowCount(), 0);
    }

    void thePlanMenuForReview() {
        TWindowFixture f{kMakeUpSunday};
        f.Show();
        auto* menu = f.Find<QMenu>("pmDay");
        menu->popup(f.Window->mapToGlobal(QPoint(100, 100)));
        QTRY_VERIFY(menu->isVisible());
        f.Save(menu, "plan-menu.png");
        menu->close();
    }

    void theLogShownGoesOutAsCsv() {
        TWindowFixture f{kMakeUpSunday};
        f.Folder.Exec("insert into tb_Log (CreateTime, PlanType, Status, PlanName, BeginTime) values "
                      "('2016-10-09 07:31:00','每天定时播放','成功完成','今天的','07:30:00'),"
                      "('2016-10-08 07:31:00','每天定时播放','用户终止播放','昨天的','07:30:00')");
        f.Show();
        QTemporaryDir dir;
        const QString file = dir.filePath("log.csv");
        f.Window->SetFileChooser([&](bool, const QString&, const QString&, const QString&) { return file; });
        f.Trigger("mniExportLog"); // today's rows are shown
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(csv.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).contains("今天的"));
        csv.close();
        f.Trigger("mniShowAllLog");
        f.Trigger("mniExportLog");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        lines = QString::fromUtf8(csv.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(f.Boxes->Texts("info").last(), "已导出到: " + file);
    }
};

QTEST_MAIN(TestTransferMenus)
#include "tst_transfermenus.moc"
