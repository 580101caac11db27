// 导出全部计划…, 导入计划… and 导出日志 (CSV)… through the real menus of the main window.
#include "uWindowFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A named pipe as the file to import: the import's worker waits on it, still running, until the test writes the
// file's text and closes it. Whatever happens in the test, the text is written in the end, so no import waits
// forever.
class TPipeFile {
public:
    TPipeFile(const QString& path, QByteArray text) : FPath(path), FText(std::move(text)) {
        FMade = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }
    ~TPipeFile() { Finish(); }
    TPipeFile(const TPipeFile&) = delete;
    TPipeFile& operator=(const TPipeFile&) = delete;
    bool Made() const { return FMade; }
    // Writes the text once the reader has opened the pipe, then closes it.
    void Finish() {
        if (!FMade || FDone)
            return;
        FDone = true;
        // Opening to write without waiting succeeds once a reader is there. (Not in a QTRY: it would open once
        // more to check, and a second write end left open means the reader never sees the end of the file.)
        int fd = -1;
        QDeadlineTimer deadline(30000);
        while ((fd = ::open(QFile::encodeName(FPath).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY(fd >= 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const ssize_t written = ::write(fd, FText.constData(), static_cast<size_t>(FText.size()));
        ::close(fd);
        QCOMPARE(written, ssize_t(FText.size()));
    }
    // Finishes when it goes out of scope, however the scope is left (a failed check returns early).
    auto FinishOnExit() {
        return std::unique_ptr<TPipeFile, void (*)(TPipeFile*)>(this, [](TPipeFile* pipe) { pipe->Finish(); });
    }

private:
    QString FPath;
    QByteArray FText;
    bool FMade = false;
    bool FDone = false;
};

const QByteArray kOnePlan = R"({"format": "veltoTimingPlayMusic plans", "version": 1, "plans": [
    {"PlanType": "每天定时播放", "Status": "已启用", "PlanName": "午休", "PlayDate": "每天", "BeginTime": "12:00:00",
     "EndTime": "12:10:00", "MusicUrl": "/m/午休.mp3", "LimitBeginDate": "不限制", "LimitEndDate": "不限制"}]})";
const QByteArray kOneHoliday = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:清明节\r\n"
                               "DTSTART;VALUE=DATE:20160404\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

QProgressDialog* OpenProgress(const TWindowFixture& f) {
    auto* dialog = f.Window->findChild<QProgressDialog*>(QStringLiteral("dlgImportProgress"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

} // namespace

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
        // The report names the plan that came in with music that cannot play here.
        QCOMPARE(to.Boxes->Texts("info"), QStringList{"导入计划 1 个，节假日 1 个，调休上班日 1 个，跳过 1 个\r"
                                                      "其中 1 个计划的音乐无法播放：\r"
                                                      "“起床”的音乐无法播放（找不到音乐文件）：/音乐/铃.mp3"});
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

    // A bell due while an import is still reading its file rings on time, with its log row: the import runs on
    // a worker while the window's timers go on.
    void aBellDueDuringAnImportRingsOnTime_data() {
        QTest::addColumn<QString>("item");
        QTest::newRow("plan file") << "mniImportPlansDay";
        QTest::newRow("calendar file") << "mniImportIcsHoliday";
    }
    void aBellDueDuringAnImportRingsOnTime() {
        QFETCH(QString, item);
        const bool plans = item == "mniImportPlansDay";
        QTemporaryDir dir;
        TPipeFile file(dir.filePath("导入"), plans ? kOnePlan : kOneHoliday);
        QVERIFY(file.Made());
        TWindowFixture f;
        f.Insert({{"每天定时播放", "已启用", "铃", "每天", "08:00:01", "08:45:00", "/a.mp3"}});
        f.Clock.Set(QDateTime(QDate(2016, 3, 28), QTime(7, 59, 50)));
        f.Show();
        f.Window->SetFileChooser(
            [&](bool, const QString&, const QString&, const QString&) { return dir.filePath("导入"); });
        f.Boxes->QueueAnswer(true); // the calendar's contents are confirmed
        bool rangDuringImport = false;
        QTimer::singleShot(0, f.Window.get(), [&] {
            const auto finish = file.FinishOnExit();
            QTRY_VERIFY(OpenProgress(f));
            QVERIFY2(!f.Player.Calls.contains("open /a.mp3"), qPrintable(f.Player.Calls.join(",")));
            f.Clock.Set(QDateTime(QDate(2016, 3, 28), QTime(8, 0, 1)));
            // The plan check's own timer runs the tick: nothing here calls it.
            QTRY_VERIFY_WITH_TIMEOUT(f.Player.Calls.contains("open /a.mp3"), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!f.Folder.Dump("select PlanName from tb_Log").isEmpty(), 10000);
            QCOMPARE(f.Folder.Dump("select PlanName from tb_Log"), "铃");
            rangDuringImport = OpenProgress(f) != nullptr; // the import is still waiting for its file
        });
        f.Find<QAction>(item.toLatin1().constData())->trigger();
        QVERIFY(rangDuringImport);
        QVERIFY(!OpenProgress(f));
        QCOMPARE(f.Boxes->Texts("info"),
                 QStringList{QString::fromUtf8(plans ? "导入计划 1 个，节假日 0 个，调休上班日 0 个，跳过 0 个\r"
                                                       "其中 1 个计划的音乐无法播放：\r"
                                                       "“午休”的音乐无法播放（找不到音乐文件）：/m/午休.mp3"
                                                     : "导入节假日 1 个，调休上班日 0 个，跳过 0 个")});
        // The lists show what came in.
        if (plans)
            QCOMPARE(f.Window->Lists().FDayAdapter.RowCount(), 2);
        else
            QCOMPARE(f.Window->Lists().FHolidayAdapter.GetCell(3, 0), "清明节");
    }

    // 取消 while an import runs: nothing is stored, the person is told so, the lists are as before.
    void cancellingAnImportStoresNothing_data() {
        QTest::addColumn<QString>("item");
        QTest::newRow("plan file") << "mniImportPlansDay";
        QTest::newRow("calendar file") << "mniImportIcsWorkday";
    }
    void cancellingAnImportStoresNothing() {
        QFETCH(QString, item);
        QTemporaryDir dir;
        TPipeFile file(dir.filePath("导入"), item == "mniImportPlansDay" ? kOnePlan : kOneHoliday);
        QVERIFY(file.Made());
        TWindowFixture f{kMakeUpSunday};
        f.AddPlan("每天定时播放", "早操", "每天", "06:30:00");
        f.Show();
        f.Window->SetFileChooser(
            [&](bool, const QString&, const QString&, const QString&) { return dir.filePath("导入"); });
        f.Boxes->QueueAnswer(true); // were a calendar confirmed, it would be stored
        const QString before = f.Folder.Snapshot();
        bool cancelled = false;
        QTimer::singleShot(0, f.Window.get(), [&] {
            const auto finish = file.FinishOnExit();
            QTRY_VERIFY(OpenProgress(f));
            QPushButton* cancel = OpenProgress(f)->findChild<QPushButton*>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), "取消");
            if (item == "mniImportPlansDay")
                f.Save(OpenProgress(f), "import-progress.png");
            cancel->click();
            cancelled = true;
        });
        f.Find<QAction>(item.toLatin1().constData())->trigger();
        QVERIFY(cancelled);
        QCOMPARE(f.Folder.Snapshot(), before);
        QCOMPARE(f.Boxes->Texts("info"), QStringList{"已取消导入，数据库未做任何修改。"});
        QVERIFY(f.Boxes->Texts("confirm").isEmpty());
        QCOMPARE(f.Window->Lists().FDayAdapter.RowCount(), 1);
        QCOMPARE(f.Window->Lists().FHolidayAdapter.RowCount(), 0);
    }

    // The calendar's contents are shown first; 否 stores nothing and says nothing more.
    void aCalendarNotConfirmedStoresNothing() {
        TWindowFixture f{kMakeUpSunday};
        f.Show();
        f.Window->SetFileChooser([](bool, const QString&, const QString&, const QString&) {
            return QStringLiteral(VELTO_TEST_DATA_DIR "/holidays-2016.ics");
        });
        const QString before = f.Folder.Snapshot();
        f.Boxes->QueueAnswer(false);
        f.Trigger("mniImportIcsHoliday");
        QCOMPARE(f.Boxes->Texts("confirm").size(), 1);
        QCOMPARE(f.Boxes->Shown().size(), size_t(1));
        QCOMPARE(f.Folder.Snapshot(), before);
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
