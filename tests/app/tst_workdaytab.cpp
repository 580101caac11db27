// The ☆调休上班日 tab through the real main window: the table at start-up, the menu, the editor, the commands.
#include "uWindowFixture.h"
#include "uWorkdayList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

// Each slot builds its own TWindowFixture at kMakeUpSunday, 2016-10-09 07:30. The editor's date
// defaults to that day, and no rows carry over from one test to the next.
class TestWorkdayTab : public QObject {
    Q_OBJECT

private slots:
    // Checks start-up on an older database. With tb_Workday dropped and user_version at 0,
    // start-up must recreate the table empty, show no message box, leave every other schema entry
    // as it was and still load the other lists.
    void aDatabaseWithoutTheTableGetsItAtStartUp() {
        TWindowFixture f{kMakeUpSunday};
        // velto-initdb makes it with the other tables.
        QCOMPARE(f.Folder.Dump("select sql from sqlite_master where name = 'tb_Workday'"),
                 "CREATE TABLE tb_Workday (ID INTEGER PRIMARY KEY AUTOINCREMENT, Status TEXT, WorkdayName TEXT, "
                 "WorkDate TEXT, AsWeekDay TEXT)");
        // As a database made before make-up workdays existed: no table, no schema version.
        f.Folder.Exec("drop table tb_Workday");
        // A user_version of 0 marks the database as older than the table, so start-up has to
        // create it.
        f.Folder.Exec("PRAGMA user_version = 0");
        // A plan row gives the day list something to show, which proves that loading went on past
        // the workday step.
        f.AddPlan("每天定时播放", "早操", "每天", "08:00:00");
        // Snapshot of every other table definition, compared after start-up to show that nothing
        // else was altered.
        const QString before = f.Folder.Dump("select sql from sqlite_master where name <> 'tb_Workday' order by name");
        f.Show();
        QVERIFY(f.Boxes->Shown().empty());
        QCOMPARE(f.Folder.Dump("select count(*) from tb_Workday"), "0");
        QCOMPARE(f.Folder.Dump("select sql from sqlite_master where name <> 'tb_Workday' order by name"), before);
        // Row 0, column 4 of the day list holds the name of the plan added above.
        QCOMPARE(f.Window->Lists().FDayAdapter.GetCell(4, 0), "早操");
        // A second start leaves the table and its rows alone.
        f.AddWorkday("补班", "2016-10-09", "星期一");
        // Destroying the window makes Show call Create again, so this is a full second start over
        // the same folder.
        f.Window.reset();
        f.Show();
        QCOMPARE(f.Window->Lists().FWorkdayAdapter.RowCount(), 1);
    }

    void aWorkdayTableThatCannotBeReadDoesNotStopTheStart() {
        // Something else under the name: the failure is shown, and the rest of the start-up still runs.
        TWindowFixture f{kMakeUpSunday};
        f.Folder.Exec("drop table tb_Workday");
        // A view that lacks the expected columns makes the workday load fail with an SQL error.
        f.Folder.Exec("create view tb_Workday as select 1 as Other");
        // A waiting one-off plan and a log row let the checks below show that the playing list and
        // the log still load after that failure.
        f.AddPlan("一次性定时播放", "补课", "2016-10-09", "07:00:00", "等待播放");
        f.Folder.Exec(
            "insert into tb_Log (CreateTime, Status, PlanName) values ('2016-10-09 07:31:00','成功完成','x')");
        f.Show();
        // Exactly one error box appears, and it carries the driver's "no such column" text.
        QCOMPARE(f.Boxes->Texts("error").size(), 1);
        QVERIFY(f.Boxes->Texts("error").at(0).contains("no such column"));
        QCOMPARE(f.Window->Lists().FPlayingAdapter.GetCell(4, 0), "补课");
        QCOMPARE(f.Window->Lists().FLogAdapter.RowCount(), 1);
        // The timer slot is called directly and must run with the workday list unread.
        f.Window->tmrCheckPlanTimer(); // ticks go on
    }

    void theSixthTabAndItsMenu() {
        TWindowFixture f{kMakeUpSunday};
        f.AddWorkday("国庆补班", "2016-10-09", "星期一");
        // Its date, 2016-09-18, comes before the other row's, so sorting by date puts it first
        // although it was inserted second.
        f.AddWorkday("中秋补班", "2016-09-18", "星期四", "已禁用");
        f.Show();
        auto* tabs = f.Find<QTabWidget>("pgcPlan");
        // The workday tab is the sixth, at index 5, right after the holiday tab at index 4.
        QCOMPARE(tabs->count(), 6);
        QCOMPARE(tabs->tabText(4), "☆排除节假日");
        QCOMPARE(tabs->tabText(5), "☆调休上班日");
        QCOMPARE(tabs->widget(5), f.Find<QTreeView>("vstWorkday"));
        const TVirtualTreeAdapter& list = f.Window->Lists().FWorkdayAdapter;
        QStringList captions;
        auto* view = f.Find<QTreeView>("vstWorkday");
        // Hidden model columns are skipped, so the captions match what a user sees.
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (!view->isColumnHidden(c))
                captions << view->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions, (QStringList{"序号", "状态", "名称", "日期", "按星期几"}));
        // By date.
        QCOMPARE(ReadWorkdayRow(list, 0).WorkdayName, "中秋补班");
        QCOMPARE(ReadWorkdayRow(list, 1).AsWeekDay, "星期一");
        // Only the first ten entries are compared, so items added after them do not affect this
        // check.
        QCOMPARE(f.MenuItems("pmWorkday").mid(0, 10),
                 (QStringList{"mniAddWorkday=添加", "mniEditWorkday=修改", "mniDeleteWorkday=删除", "-",
                              "mniEnableWorkday=启用", "mniDisableWorkday=禁用", "-", "mniEnableAllWorkday=启用全部",
                              "mniDisableAllWorkday=禁用全部", "mniDeleteAllWorkday=删除全部"}));
        tabs->setCurrentIndex(5);
        // Screenshot for a person to look at; the only assertion is that the save succeeds.
        f.Save(f.Window.get(), "workday-tab.png");
    }

    void theCommandsActOnTheFocusedRowOrAll() {
        TWindowFixture f{kMakeUpSunday};
        f.AddWorkday("a", "2016-10-08", "星期五");
        f.AddWorkday("b", "2016-10-09", "星期一");
        f.Show();
        TVirtualTreeAdapter& list = f.Window->Lists().FWorkdayAdapter;
        // One name-and-status pair per row in ID order; the expected strings show rows joined by
        // "|".
        const auto statuses = [&] { return f.Folder.Dump("select WorkdayName || Status from tb_Workday order by ID"); };
        // Without a focused row the single-row commands do nothing.
        for (const char* item : {"mniDisableWorkday", "mniDeleteWorkday", "mniEditWorkday"})
            f.Trigger(item);
        // With no focused row, the three single-row commands changed nothing and did not open the
        // editor.
        QCOMPARE(statuses(), "a已启用|b已启用");
        QVERIFY(!f.Find<QWidget>("frmEditWorkday")->isVisible());
        // Row 1 is b, the later date, because the list sorts by date.
        list.SetFocusedRow(1);
        f.Trigger("mniDisableWorkday");
        QCOMPARE(statuses(), "a已启用|b已禁用");
        // Column 2 is the status column, and the list shows the change at once.
        QCOMPARE(list.GetCell(2, 1), "已禁用");
        f.Trigger("mniDisableAllWorkday");
        QCOMPARE(statuses(), "a已禁用|b已禁用");
        f.Trigger("mniEnableAllWorkday");
        QCOMPARE(statuses(), "a已启用|b已启用");
        // Row 0 is a, so deleting it leaves only b.
        list.SetFocusedRow(0);
        f.Trigger("mniDeleteWorkday");
        QCOMPARE(statuses(), "b已启用");
        // The next confirmation is answered "no": delete-all must keep b but still show the
        // warning text checked below.
        f.Boxes->QueueAnswer(false);
        f.Trigger("mniDeleteAllWorkday");
        QCOMPARE(statuses(), "b已启用");
        QCOMPARE(f.Boxes->Texts("confirm").last(),
                 "即将删除【调休上班日】的全部记录，删除后不能恢复！\r\r选择【是】继续删除，选择【否】取消操作。");
        // Answered "yes" this time, so both the table and the list end up empty.
        f.Boxes->QueueAnswer(true);
        f.Trigger("mniDeleteAllWorkday");
        QCOMPARE(statuses(), "");
        QCOMPARE(list.RowCount(), 0);
    }

    void theEditorAddsAndChanges() {
        TWindowFixture f{kMakeUpSunday};
        f.Show();
        auto* editor = f.Find<QWidget>("frmEditWorkday");
        f.Trigger("mniAddWorkday");
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->windowTitle(), "添加: 调休上班日");
        auto* name = editor->findChild<QLineEdit*>("edtWorkdayName");
        auto* date = editor->findChild<QDateEdit*>("deWorkDate");
        auto* weekDay = editor->findChild<QComboBox*>("cbbAsWeekDay");
        auto* ok = editor->findChild<QPushButton*>("btnOk");
        auto* hint = editor->findChild<QLabel*>("lblMsg");
        // The weekday box is not editable and has seven fixed entries, the last at index 6.
        QVERIFY(!weekDay->isEditable());
        QCOMPARE(weekDay->count(), 7);
        QCOMPARE(weekDay->itemText(6), "星期日");
        // The date field starts at the fixture clock's day.
        QCOMPARE(date->date(), QDate(2016, 10, 9));

        // Empty name: a hint, nothing stored.
        QTest::mouseClick(ok, Qt::LeftButton);
        // Clicking OK with an empty name only sets the hint.
        QCOMPARE(hint->text(), "提示: 请填写调休上班日名称！");
        // The quotes and emoji check that the name is stored as given and read back unchanged.
        name->setText("国庆补班 'A' 😀");
        // Index 0 is stored as the weekday shown in the expected row below.
        weekDay->setCurrentIndex(0);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(hint->text(), "添加成功！");
        QCOMPARE(f.Folder.Dump("select WorkdayName || WorkDate || AsWeekDay || Status from tb_Workday"),
                 "国庆补班 'A' 😀2016-10-09星期一已启用");
        QCOMPARE(f.Window->Lists().FWorkdayAdapter.RowCount(), 1);
        // A second workday on the same date is refused.
        name->setText("又一个");
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(hint->text(), "提示: 这一天已有调休上班日: 2016-10-09");
        QCOMPARE(f.Folder.Dump("select count(*) from tb_Workday"), "1");
        f.Save(editor, "workday-editor.png");
        editor->close();

        // Double-click on the row opens it for a change.
        auto* view = f.Find<QTreeView>("vstWorkday");
        f.Find<QTabWidget>("pgcPlan")->setCurrentWidget(view);
        // The click target is the centre of the date cell, column 3 of row 0.
        const QPoint cell = view->visualRect(view->model()->index(0, 3)).center();
        // Press, release, double-click, release: the order of events of a real double-click on the
        // cell.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell);
        // QTRY_VERIFY polls, so the editor may open after further event processing.
        QTRY_VERIFY(editor->isVisible());
        QCOMPARE(editor->windowTitle(), "修改: 调休上班日");
        QCOMPARE(name->text(), "国庆补班 'A' 😀");
        QCOMPARE(weekDay->currentText(), "星期一");
        // Index 4 with date 2016-10-08 must be stored as the pair checked below.
        weekDay->setCurrentIndex(4);
        date->setDate(QDate(2016, 10, 8));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(f.Boxes->Texts("info").last(), "修改成功！");
        // A successful change reports in an info box and closes the editor, while a successful add
        // reports in the hint and leaves it open.
        QVERIFY(!editor->isVisible());
        QCOMPARE(f.Folder.Dump("select WorkDate || AsWeekDay from tb_Workday"), "2016-10-08星期五");
        // Column 5 is the weekday column, and it shows the change without a restart.
        QCOMPARE(f.Window->Lists().FWorkdayAdapter.GetCell(5, 0), "星期五");
    }

    // The holiday from 10-01 to 10-09 covers the make-up Sunday. Only the workday added after
    // start-up, with its date and weekday left at their defaults, can make the weekly plan play
    // that day.
    void theRunningCheckUsesTheList() {
        // A make-up Sunday added through the editor rings the Monday bell at once, without a restart.
        TWindowFixture f{kMakeUpSunday};
        f.AddPlan("每周定时播放", "周一课", "周一", "07:30:01");
        f.AddHoliday("国庆节", "2016-10-01", "2016-10-09");
        f.Show();
        f.Trigger("mniAddWorkday");
        auto* editor = f.Find<QWidget>("frmEditWorkday");
        editor->findChild<QLineEdit*>("edtWorkdayName")->setText("补班");
        QTest::mouseClick(editor->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        // The clock is moved to the plan's begin time, one second after the fixture's start.
        f.Clock.Set(QDateTime(QDate(2016, 10, 9), QTime(7, 30, 1)));
        // One tick is called directly instead of waiting for the timer.
        f.Window->tmrCheckPlanTimer();
        QCOMPARE(f.Window->Lists().FPlayingAdapter.RowCount(), 1);
        QCOMPARE(f.Window->Lists().FPlayingAdapter.GetCell(4, 0), "周一课");
    }
};

QTEST_MAIN(TestWorkdayTab)
#include "tst_workdaytab.moc"
