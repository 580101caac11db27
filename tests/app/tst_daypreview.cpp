// 查看某天的播放安排 through the real menus of the main window.
#include "uWindowFixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Flattens each top-level row into its column texts joined by '|', so a whole list compares as one
// QStringList, for example "06:30:00|每天定时播放|起床|23:00:00|/音乐/铃.mp3".
QStringList Rows(QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        rows << cells.join('|');
    }
    return rows;
}
} // namespace

class TestDayPreview : public QObject {
    Q_OBJECT

private slots:
    // One data row for each list's preview action, named after the action it triggers.
    void everyListMenuOpensIt_data() {
        QTest::addColumn<QString>("item");
        for (const char* item : {"mniPreviewOnce", "mniPreviewDay", "mniPreviewWeek", "mniPreviewMonth",
                                 "mniPreviewHoliday", "mniPreviewWorkday"})
            QTest::newRow(item) << QString::fromLatin1(item);
    }
    // Whichever list's menu opens the preview, it shows the fixture's day, 2016-10-09, and Escape
    // hides it again.
    void everyListMenuOpensIt() {
        QFETCH(QString, item);
        TWindowFixture f{kMakeUpSunday};
        f.Show();
        auto* window = f.Find<QWidget>("frmDayPreview");
        QVERIFY(!window->isVisible());
        f.Find<QAction>(item.toLatin1().constData())->trigger();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), "播放预览");
        QCOMPARE(window->findChild<QDateEdit*>("deDay")->date(), QDate(2016, 10, 9));
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    // 2016-10-09 is a Sunday that lies inside the holiday 10-01 to 10-09 and is also a make-up
    // workday counted as Monday. The Monday and daily plans are due, the Sunday plan is listed as
    // not due, and the disabled plan 停了 shows in neither list. The names with markup and an emoji
    // check that texts are shown as they are.
    void itShowsTheDayAsTheSchedulerSeesIt() {
        TWindowFixture f{kMakeUpSunday};
        f.AddPlan("每周定时播放", "周一升旗", "周一", "07:45:00");
        f.AddPlan("每周定时播放", "周日音乐 \"<b>x</b>\"", "周日", "09:00:00");
        f.AddPlan("每天定时播放", "起床", "每天", "06:30:00");
        f.AddPlan("每天定时播放", "停了", "每天", "06:00:00", "已禁用");
        f.AddPlan("一次性定时播放", "演出 😀", "2016-10-09", "10:00:00");
        f.AddHoliday("国庆节", "2016-10-01", "2016-10-09");
        f.AddWorkday("国庆补班", "2016-10-09", "星期一");
        f.Show();
        f.Trigger("mniPreviewWorkday");
        auto* window = f.Find<QWidget>("frmDayPreview");
        auto* due = window->findChild<QTreeWidget*>("vstDue");
        auto* notDue = window->findChild<QTreeWidget*>("vstNotDue");
        auto* note = window->findChild<QLabel*>("lblDayNote");
        QCOMPARE(note->text(), "2016-10-09 星期日  调休上班日: 国庆补班 (按星期一)");
        QCOMPARE(Rows(due), (QStringList{"06:30:00|每天定时播放|起床|23:00:00|/音乐/铃.mp3",
                                         "07:45:00|每周定时播放|周一升旗|23:00:00|/音乐/铃.mp3",
                                         "10:00:00|一次性定时播放|演出 😀|23:00:00|/音乐/铃.mp3"}));
        QCOMPARE(Rows(notDue), QStringList{"09:00:00|每周定时播放|周日音乐 \"<b>x</b>\"|调休上班日 (按星期一)"});
        f.Save(window, "day-preview.png");

        // Another day: the holiday before it holds the recurring plans back.
        window->findChild<QDateEdit*>("deDay")->setDate(QDate(2016, 10, 3));
        // 2016-10-03 is a Monday inside the holiday and no make-up day, so nothing is due and the
        // reason column names the holiday.
        QCOMPARE(note->text(), "2016-10-03 星期一  节假日: 国庆节");
        QCOMPARE(Rows(due), QStringList{});
        QCOMPARE(notDue->topLevelItem(0)->text(3), "节假日: 国庆节");
        // Going back to today shows the three plans due on 2016-10-09 again.
        QTest::mouseClick(window->findChild<QPushButton*>("btnToday"), Qt::LeftButton);
        QCOMPARE(due->topLevelItemCount(), 3);

        // A change of the lists shows at once in the open window: the workday disabled from its menu.
        f.Window->Lists().FWorkdayAdapter.SetFocusedRow(0);
        f.Trigger("mniDisableWorkday");
        QCOMPARE(note->text(), "2016-10-09 星期日  节假日: 国庆节");
        QCOMPARE(Rows(due), QStringList{"10:00:00|一次性定时播放|演出 😀|23:00:00|/音乐/铃.mp3"});
    }
};

// QTEST_MAIN creates a QApplication, which the preview window needs.
QTEST_MAIN(TestDayPreview)
#include "tst_daypreview.moc"
