// The next-bell line under the clock and the tray menu, through the real main window and its menus.
#include "uWindowFixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TestNextBell : public QObject {
    Q_OBJECT

private slots:
    void theLineFollowsTheClockAndTheLists() {
        TWindowFixture f{kMakeUpSunday};
        f.Clock.Set(QDateTime(QDate(2016, 9, 30), QTime(7, 0)));
        f.AddPlan("每天定时播放", "上课铃", "每天", "08:00:00");
        f.AddPlan("每月定时播放", "月末", "每月 30 号", "17:00:00");
        f.Show();
        auto* line = f.Find<QLabel>("lblNextBell");
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 今天 08:00:00 上课铃");
        // One line: shortened to the column's width when it must be, whole in the tooltip then.
        const auto shownRightly = [&] {
            const QString whole = f.Window->NextBellLine();
            const QString shown = line->text();
            if (shown == whole)
                return line->toolTip().isEmpty();
            return shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1)) && line->toolTip() == whole &&
                   line->fontMetrics().horizontalAdvance(shown) <= line->contentsRect().width();
        };
        QVERIFY(shownRightly());

        // The bell's own second has started it: the line moves on with the clock tick.
        f.Clock.Set(QDateTime(QDate(2016, 9, 30), QTime(8, 0)));
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 今天 17:00:00 月末");
        f.Clock.Set(QDateTime(QDate(2016, 9, 30), QTime(23, 59, 59)));
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 明天 08:00:00 上课铃");
        // Across midnight, with no change of the lists: tomorrow has become today.
        f.Clock.Set(QDateTime(QDate(2016, 10, 1), QTime(0, 0, 0)));
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 今天 08:00:00 上课铃");

        // A holiday over the whole National Day week, added in its editor, moves the bell past it.
        f.Trigger("mniAddHoliday");
        auto* holiday = f.Find<QWidget>("frmEditHoliday");
        holiday->findChild<QLineEdit*>("edtHolidayName")->setText("国庆节");
        holiday->findChild<QDateEdit*>("deBeginDate")->setDate(QDate(2016, 10, 1));
        holiday->findChild<QDateEdit*>("deEndDate")->setDate(QDate(2016, 10, 7));
        QTest::mouseClick(holiday->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 2016-10-08 08:00:00 上课铃");
        QVERIFY(shownRightly());
        // A make-up workday inside the week brings it forward.
        f.AddWorkday("补班", "2016-10-02", "星期一");
        f.Window->Lists().FWorkdayAdapter.SetFocusedRow(-1);
        f.Trigger("mniEnableAllWorkday"); // reloads the list
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 明天 08:00:00 上课铃");

        // Everything disabled through the menus: none.
        f.Trigger("mniDisableAllDay");
        f.Trigger("mniDisableAllMonth");
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 无");
        f.Trigger("mniEnableAllMonth");
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 2016-10-30 17:00:00 月末");
        f.Save(f.Window.get(), "next-bell.png");
    }

    void theTrayMenu() {
        TWindowFixture f{kMakeUpSunday};
        f.Show();
        QCOMPARE(f.MenuItems("pmTray"),
                 (QStringList{"mniTrayShow=显示主窗口", "mniTrayToday=查看今天的播放安排", "-", "mniTrayExit=退出"}));
        f.Window->showMinimized();
        QTRY_VERIFY(f.Window->isMinimized());
        f.Trigger("mniTrayShow");
        QTRY_VERIFY(!f.Window->isMinimized());
        QVERIFY(f.Window->isVisible());

        f.Trigger("mniTrayToday");
        auto* preview = f.Find<QWidget>("frmDayPreview");
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->findChild<QDateEdit*>("deDay")->date(), f.Clock.Now().date());

        // 退出 asks the close question; 否 keeps the program running.
        f.Boxes->QueueAnswer(false);
        f.Trigger("mniTrayExit");
        QCOMPARE(f.Boxes->Texts("confirm"), QStringList{"是否要关闭软件？\r\r选择【是】关闭软件，选择【否】取消操作"});
        QVERIFY(f.Window->isVisible());
    }
};

QTEST_MAIN(TestNextBell)
#include "tst_nextbell.moc"
