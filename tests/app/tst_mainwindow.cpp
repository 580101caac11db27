/*
 * Drives the main window through TWindowFixture, which builds it over a test database folder with
 * a fake player, a settable clock, a volume value, a launcher that records command lines and a
 * recorder for message boxes. Each slot builds its own fixture, writes rows with Insert or Exec,
 * calls Create (widgets only) or Show (lists loaded), then triggers actions, clicks widgets or
 * calls the timer slots directly, so each tick happens exactly when the test wants it. It then
 * checks the lists, labels, database dumps and recorded boxes. Some tests install the real widget
 * boxes instead, to see their text format, their caption and that boxes raised in a tick do not
 * hold up later plans.
 */
#include "uFakePlayer.h"
#include "SqliteHelper.h"
#include "uFindChild.h"
#include "uListViews.h"
#include "uFixedClock.h"
#include "uPlanRow.h"
#include "uRecordingMessages.h"
#include "uPowerControl.h"
#include "uTestFolder.h"
#include "uWidgetMessages.h"
#include "uWindowFixture.h"
#include "ufrmMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QTimer>
#include <QTreeView>

namespace {
// The program's real boxes for one test.
struct TScopedWidgetMessages {
    // Declared before Previous, so it already exists when Previous's initializer installs it:
    // members are built in declaration order.
    TWidgetMessages Messages;
    // Keeps whatever boxes were installed before. The destructor puts them back, so the fixture's
    // recorder takes over again when the test ends.
    TMessages* Previous = SetMessages(&Messages);
    ~TScopedWidgetMessages() { SetMessages(Previous); }
};

// Only visible QMessageBox top-level widgets count, so a box that was closed but not yet deleted
// drops out of the count at once.
QList<QMessageBox*> OpenBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Create alone is enough. The editors and the settings window are children of the main window,
    // so findChildren reaches their labels too. The floor of 40 keeps the check from passing on an
    // almost empty search.
    void everyLabelShowsPlainText() {
        // Labels of the main window, the editors and the settings window never read a text as markup.
        TWindowFixture f;
        f.Create();
        const QList<QLabel*> labels = f.Window->findChildren<QLabel*>();
        QVERIFY(labels.size() > 40);
        for (const QLabel* label : labels)
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }

    // One row for each kind of box that TWidgetMessages offers.
    void messageBoxesShowMarkupAsText_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("info") << "info";
        QTest::newRow("error") << "error";
        QTest::newRow("confirm") << "confirm";
        QTest::newRow("plain") << "plain";
    }
    // The real boxes are installed globally. The zero-delay timer fires inside the modal box's own
    // event loop, records its text and format, counts strongly red pixels in a grab of it, and
    // rejects it.
    void messageBoxesShowMarkupAsText() {
        QFETCH(QString, kind);
        TWidgetMessages boxes;
        SetMessages(&boxes);
        const QString text = "计划 <font color=red>AB</font> 已存在";
        QString shownText;
        Qt::TextFormat format = Qt::AutoText;
        // -1 stays only if no modal box was found, so the red-pixel check then fails instead of
        // passing.
        int redPixels = -1;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownText = box->text();
            format = box->textFormat();
            const QImage shot = box->grab().toImage();
            redPixels = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // A pixel counts as red when red > 150 while green and blue are < 100. That
                    // would catch "AB" if the font tag were rendered as markup.
                    redPixels += c.red() > 150 && c.green() < 100 && c.blue() < 100;
                }
            // Reject makes ShowConfirm return false, which the confirm row checks with
            // QVERIFY(!...).
            box->reject();
        });
        if (kind == "info")
            boxes.ShowInfo(text);
        else if (kind == "error")
            boxes.ShowError(text);
        else if (kind == "confirm")
            QVERIFY(!boxes.ShowConfirm(text));
        else
            boxes.ShowPlain(text);
        // The global is reset before the comparisons, so a failed QCOMPARE that returns early does
        // not leave it pointing at the local boxes.
        SetMessages(nullptr);
        QCOMPARE(shownText, text);
        QCOMPARE(format, Qt::PlainText);
        // The error icon has red of its own; the text adds none anywhere else.
        if (kind != "error")
            QCOMPARE(redPixels, 0);
    }

    // normalGeometry can be invalid before the window has ever been maximized, so the plain
    // geometry is used then.
    void restoredWindowIsCentred() {
        TWindowFixture f;
        f.Create();
        const QRect normal = f.Window->normalGeometry().isValid() ? f.Window->normalGeometry() : f.Window->geometry();
        // The design size, or what the screen has room for, less the window's frame.
        const QRect room = f.Window->screen()->availableGeometry();
        // For example, a screen with 1920x1080 available gives the design size 1085x715, while
        // 1014x540 available gives 1004x500.
        QCOMPARE(normal.size(), QSize(std::min(1085, room.width() - 10), std::min(715, room.height() - 40)));
        const QPoint offset = normal.center() - f.Window->screen()->availableGeometry().center();
        // Two pixels of slack allow for the rounding of odd sizes when centring.
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // Maximizing and restoring must bring back the same centre. QTRY waits because the window
        // system applies the geometry later.
        f.Window->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(f.Window.get()));
        f.Window->showNormal();
        QTRY_COMPARE(f.Window->geometry().center(), normal.center());
    }

    // A school's netbook (1024x600) or a small monitor (1280x720), less a panel and the title bar: the window
    // fits, the right column stays whole and every tab of the plans shows.
    void theWindowFitsSmallScreens_data() {
        QTest::addColumn<QSize>("room");
        // Each room is the screen less 10 pixels of width and 60 of height, for example 1024x600
        // becomes 1014x540.
        QTest::newRow("1024x600") << QSize(1014, 540);
        QTest::newRow("1280x720") << QSize(1270, 660);
    }
    void theWindowFitsSmallScreens() {
        QFETCH(QSize, room);
        TWindowFixture f;
        f.Show();
        // The minimum size must fit inside the room, or the resize below could never reach it.
        QVERIFY(f.Window->minimumSize().width() <= room.width() && f.Window->minimumSize().height() <= room.height());
        f.Window->resize(room);
        QTRY_COMPARE(f.Window->size(), room);
        // Lets the layouts run at the new size before anything is measured.
        QCoreApplication::processEvents();
        // What the widgets need at this size fits in it: nothing is squeezed below its least size.
        const QSize least = f.Window->minimumSizeHint();
        QVERIFY2(least.width() <= room.width() && least.height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
        auto* settings = f.Find<QPushButton>("btnSetting");
        // The settings button's rectangle, in window coordinates, must lie wholly inside the
        // window, so the right column is not cut off.
        const QRect button(settings->mapTo(f.Window.get(), QPoint(0, 0)), settings->size());
        QVERIFY2(f.Window->rect().contains(button), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(button.x())
                                                                   .arg(button.y())
                                                                   .arg(button.width())
                                                                   .arg(button.height())));
        auto* tabs = f.Find<QTabWidget>("pgcPlan")->tabBar();
        // Each tab's rectangle must lie inside the tab bar; a tab outside it would be hidden
        // behind the scroll arrows.
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY2(tabs->rect().contains(tabs->tabRect(i)), qPrintable(tabs->tabText(i)));
        // Whatever the squeeze, the log list keeps at least 60 pixels of height.
        QVERIFY(f.Find<QTreeView>("vstLog")->height() >= 60);
    }

    // The program's own icon on the window (and the tray), the tray naming the program and the next bell, and
    // the player buttons saying what they do.
    void theProgramsFaceAndTips() {
        TWindowFixture f;
        f.Show();
        // The resource icon at 64 pixels must match the window icon pixel for pixel, and it must
        // exist so the match is not between two empty images.
        const QImage own = QIcon(":/icon/veltoTimingPlayMusic-64.png").pixmap(64).toImage();
        QVERIFY(!own.isNull());
        QCOMPARE(f.Window->windowIcon().pixmap(64).toImage(), own);
        // The tray text is the caption, a newline, then the next-bell line.
        QCOMPARE(f.Window->TrayToolTip(), TfrmMain::kCaption + "\n" + f.Window->NextBellLine());
        QVERIFY(f.Window->NextBellLine().startsWith("下一次播放"));
        QCOMPARE(f.Find<QPushButton>("btnPlay")->toolTip(), "播放");
        QCOMPARE(f.Find<QPushButton>("btnPause")->toolTip(), "暂停");
        QCOMPARE(f.Find<QPushButton>("btnStop")->toolTip(), "停止");
        // StrongFocus makes each player button reachable by both Tab and click.
        for (const char* name : {"btnPlay", "btnPause", "btnStop"})
            QCOMPARE(f.Find<QPushButton>(name)->focusPolicy(), Qt::StrongFocus);
    }

    // The time column is 135 pixels wide. The test measures what the item view needs for a full
    // date and time and checks that it fits.
    void logTimeColumnShowsTheWholeTime() {
        TWindowFixture f;
        f.Folder.Exec(
            "insert into tb_Log (CreateTime, Status, PlanName) values ('2016-03-28 07:31:00','成功完成','x')");
        f.Show();
        auto* log = f.Find<QTreeView>("vstLog");
        QCOMPARE(log->header()->sectionSize(2), 135);
        const QString text = f.Window->Lists().FLogAdapter.GetCell(2, 0);
        QCOMPARE(text, "2016-03-28 07:31:00");
        // The cell's text margin on each side, as the item view draws it.
        const int margin = log->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, log) + 1;
        const int needed = log->fontMetrics().horizontalAdvance(text) + 2 * margin;
        QVERIFY2(needed <= 135, qPrintable(QString::number(needed)));
        // The fit above holds only for this font size, so the size is pinned too.
        QCOMPARE(log->font().pointSize(), 10);
    }

    // The two log rows fall on different days, and the fixture's clock reads 2016-03-28, so
    // today's log shows one row.
    void startUpLoadsEverything() {
        TWindowFixture f;
        f.Insert({{"每天定时播放", "已启用", "上课", "每天", "08:00:00", "08:45:00", "/a.mp3"},
                  {"一次性定时播放", "等待播放", "补课", "2016-03-27", "07:00:00", "07:30:00", "/b.mp3"}});
        f.Folder.Exec("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values "
                      "('已启用','春节','2016-02-07','2016-02-13')");
        f.Folder.Exec("insert into tb_Log (CreateTime, Status, PlanName) values ('2016-03-28 07:31:00','成功完成','x'),"
                      "('2016-03-27 07:31:00','成功完成','y')");
        // The expected slider values are the top byte of each 16-bit half: 0xC0FF gives 192 on the
        // left and 0x8000 gives 128 on the right.
        f.Volume.Volume = 0x8000C0FF;
        f.Create();
        QCOMPARE(f.Window->windowTitle(), "Velto定时播放音乐软件 V20160328");
        QCOMPARE(f.Window->objectName(), "frmMain");
        // The sliders show the device volume and leave it as it was.
        QCOMPARE(f.Find<QSlider>("trckbrLeft")->value(), 192);
        QCOMPARE(f.Find<QSlider>("trckbrRight")->value(), 128);
        // Reading the volume for the sliders must not write it back to the device.
        QCOMPARE(f.Volume.Volume, 0x8000C0FFu);
        // Nothing is loaded before the window shows.
        QCOMPARE(f.Window->Lists().FDayAdapter.RowCount(), 0);
        // Another tab is chosen before Show, to prove that showing resets the plan tabs to the
        // first one.
        f.Find<QTabWidget>("pgcPlan")->setCurrentIndex(2);
        f.Show();
        QCOMPARE(f.Window->Lists().FDayAdapter.GetCell(4, 0), "上课");
        QCOMPARE(f.Window->Lists().FHolidayAdapter.GetCell(3, 0), "春节");
        // The one-time plan stored as 等待播放 shows in the playing list straight after loading.
        QCOMPARE(f.Window->Lists().FPlayingAdapter.GetCell(4, 0), "补课");
        QCOMPARE(f.Window->Lists().FLogAdapter.RowCount(), 1);
        QCOMPARE(f.Find<QTabWidget>("pgcPlan")->currentIndex(), 0);
        QCOMPARE(f.Find<QTabWidget>("pgcPlan")->tabText(0), "★一次性定时播放（不排除节假日）");
        QCOMPARE(f.Find<QLabel>("lblLogTip")->text(), "↓ 今天运行日志 (筛选: 请在列表框中点击鼠标右键)");
        // Nothing plays yet, so all three player buttons start disabled.
        for (const char* button : {"btnPlay", "btnPause", "btnStop"})
            QVERIFY(!f.Find<QPushButton>(button)->isEnabled());
        QVERIFY(f.Boxes->Shown().empty());
    }

    // Fills the window with enabled, disabled and date-limited plans plus a holiday, runs one tick
    // of each timer so every list and label shows live state, then saves a PNG at the design size
    // beside the build folder. Loading the PNG back proves that the file is a readable image.
    void screenshotForReview() {
        TWindowFixture f;
        f.Insert(
            {{"一次性定时播放", "已启用", "上课铃", "2016-03-28", "08:00:00", "08:00:30", "/home/音乐/上课.mp3"},
             {"一次性定时播放", "已禁用", "下课铃", "2016-03-28", "08:45:00", "08:45:30", "/home/音乐/下课.mp3"},
             {"每天定时播放", "已启用", "早操", "每天", "08:00:00", "08:30:00", "/m.mp3", "2016-05-01", "2016-05-03"}});
        f.Folder.Exec("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values "
                      "('已启用','春节','2016-02-07','2016-02-13')");
        f.Create();
        f.Window->resize(1085, 715);
        f.Show();
        f.Window->tmrCheckPlanTimer();
        f.Window->tmrCheckPlayingTimer();
        f.Window->tmrDateTimeTimer();
        const QString path = QStringLiteral(VELTO_BIN_DIR "/../main-window.png");
        QVERIFY(f.Window->grab().save(path));
        QVERIFY(!QImage(path).isNull());
    }

    void aStoreErrorAtStartUpIsShownAndTheWindowRuns() {
        TWindowFixture f;
        // With the holiday table gone, loading fails. Exactly one error box carries SQLite's
        // message, and the window still shows.
        f.Folder.Exec("drop table tb_Holiday");
        f.Show();
        QCOMPARE(f.Boxes->Texts("error").size(), 1);
        QVERIFY(f.Boxes->Texts("error").at(0).contains("no such table: tb_Holiday"));
        QVERIFY(f.Window->isVisible());
        // A plan tick after the failure must run without trouble.
        f.Window->tmrCheckPlanTimer(); // ticks go on
    }

    // With the program's real boxes and timers: a box raised in a tick waits for nobody, the next plan starts
    // on time while it is open, and the same text never stacks.
    void boxesFromATickDoNotHoldTheSchedule() {
        // Runs with real non-modal boxes and the real timers, while the test moves the fixture
        // clock.
        TWindowFixture f;
        TScopedWidgetMessages widgetBoxes;
        f.Insert({{"每天定时播放", "已启用", "坏", "每天", "08:00:00", "08:00:01", "/missing.mp3"},
                  {"每天定时播放", "已启用", "好", "每天", "08:00:01", "08:45:00", "/good.mp3"}});
        f.Clock.Set(QDateTime(QDate(2016, 3, 28), QTime(7, 59, 59, 500)));
        f.Show();
        // The clock moves from 07:59:59.500 to 08:00:00.100, so the plan with the missing file
        // falls due and its error box opens.
        f.Clock.AddMSecs(600);
        QTRY_COMPARE(OpenBoxes().size(), 1);
        QCOMPARE(OpenBoxes().at(0)->windowTitle(), "错误");
        QVERIFY(OpenBoxes().at(0)->text().contains("/missing.mp3"));
        QVERIFY(!OpenBoxes().at(0)->isModal());

        // At 08:00:01.100 the second plan falls due and its music opens while the first box is
        // still open. The failed run is logged as 播放失败.
        f.Clock.AddMSecs(1000);
        QTRY_VERIFY(f.Player.Calls.contains("open /good.mp3"));
        QCOMPARE(f.Folder.Dump("select Status from tb_Log"), "播放失败");
        QCOMPARE(OpenBoxes().size(), 1);

        // An error that repeats while its box is open does not open another; once it is closed, it may.
        for (int i = 0; i < 3; ++i)
            RunTick([] { Messages().ShowError("坏"); });
        QCOMPARE(OpenBoxes().size(), 2);
        for (QMessageBox* box : OpenBoxes())
            box->button(QMessageBox::Ok)->click();
        QTRY_COMPARE(OpenBoxes().size(), 0);
        // Once every box is closed, the same text may open a box again.
        RunTick([] { Messages().ShowError("坏"); });
        QCOMPARE(OpenBoxes().size(), 1);
        OpenBoxes().at(0)->button(QMessageBox::Ok)->click();

        // Ticks never run inside one another.
        bool inner = false;
        // The inner RunTick, called while a tick runs, does not run its body.
        RunTick([&inner] { RunTick([&inner] { inner = true; }); });
        QVERIFY(!inner);
    }

    void theShutdownQuestionDoesNotHoldTheSchedule() {
        TWindowFixture f;
        TScopedWidgetMessages widgetBoxes;
        // Writes the shutdown settings that the shutdown timer reads from Data/Config.ini.
        QFile config(f.Folder.Path() + "/Data/Config.ini");
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Main]\nShutdown1=-1\nShutTime1=08:00:00\n");
        config.close();
        f.Insert({{"每天定时播放", "已启用", "铃", "每天", "08:00:01", "08:45:00", "/a.mp3"}});
        f.Show();
        // The first launched line ends in "-P +1", and the confirm box stays open as a non-modal
        // box.
        f.Window->tmrShutdownTimer(); // returns with the question open
        QCOMPARE(f.Launcher.Lines.size(), 1);
        QVERIFY(f.Launcher.Lines.at(0).endsWith("-P +1"));
        QCOMPARE(OpenBoxes().size(), 1);
        QCOMPARE(OpenBoxes().at(0)->windowTitle(), "确认");

        // One more second reaches 08:00:01, and the plan 铃 opens its music while the question is
        // still open.
        f.Clock.AddMSecs(1000);
        QTRY_VERIFY(f.Player.Calls.contains("open /a.mp3"));
        // Answering No launches a second line, ending in "-c".
        OpenBoxes().at(0)->button(QMessageBox::No)->click();
        QCOMPARE(f.Launcher.Lines.size(), 2);
        QVERIFY(f.Launcher.Lines.at(1).endsWith("-c"));
    }

    void closeAsksFirst() {
        TWindowFixture f;
        f.Show();
        // A queued No makes close() return false and keeps the window. The exact wording of the
        // question is recorded, and a queued Yes then lets the window close.
        f.Boxes->QueueAnswer(false);
        QVERIFY(!f.Window->close());
        QVERIFY(f.Window->isVisible());
        QCOMPARE(f.Boxes->Texts("confirm"), QStringList{"是否要关闭软件？\r\r选择【是】关闭软件，选择【否】取消操作"});
        f.Boxes->QueueAnswer(true);
        QVERIFY(f.Window->close());
    }

    void clockTick() {
        TWindowFixture f;
        f.Create();
        // Create alone leaves the label's starting text; one tick writes the fixed clock's date
        // and time.
        QCOMPARE(f.Find<QLabel>("pnlTime")->text(), "2015年03月18日\n08:08:08");
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Find<QLabel>("pnlTime")->text(), "2016年03月28日\n08:00:00");
    }

    void contextMenus() {
        TWindowFixture f;
        f.Create();
        // MenuItems lists each entry as objectName=text, with "-" for separators, in menu order.
        QCOMPARE(f.MenuItems("pmOnce"),
                 (QStringList{"mniTestOnce=试听", "-", "mniNAddOnce=添加", "mniEditOnce=修改", "mniDeleteOnce=删除",
                              "-", "mniEnableOnce=启用", "mniDisableOnce=禁用", "-", "mniEnableAllOnce=启用全部",
                              "mniDisableAllOnce=禁用全部", "mniDeleteAllOnce=删除全部",
                              "mniShowFinishedOnce=显示已完成", "-", "mniPreviewOnce=查看某天的播放安排", "-",
                              "mniExportPlansOnce=导出全部计划…", "mniImportPlansOnce=导入计划…"}));
        QCOMPARE(f.MenuItems("pmHoliday"),
                 (QStringList{
                     "mniAddHoliday=添加", "mniEditHoliday=修改", "mniDeleteHoliday=删除", "-", "mniEnableHoliday=启用",
                     "mniDisableHoliday=禁用", "-", "mniEnableAllHoliday=启用全部", "mniDisableAllHoliday=禁用全部",
                     "mniDeleteAllHoliday=删除全部", "-", "mniPreviewHoliday=查看某天的播放安排", "-",
                     "mniImportOfficialHoliday=导入法定节假日和调休…", "mniImportIcsHoliday=导入节假日日历 (.ics)…"}));
        QCOMPARE(f.MenuItems("pmPlaying"), QStringList{"mniStopThisPlan=停止所选计划"});
        QCOMPARE(f.MenuItems("pmLog"),
                 (QStringList{"mniShowTodayLog=显示今天运行日志", "mniShowAllLog=显示全部运行日志",
                              "mniDeleteAllLog=删除全部运行日志", "-", "mniExportLog=导出日志 (CSV)…"}));
        // In the monthly menu, the first entry carries an icon and the last one has none.
        QVERIFY(!f.Find<QMenu>("pmMonth")->actions().at(0)->icon().isNull());
        QVERIFY(f.Find<QMenu>("pmMonth")->actions().last()->icon().isNull());
    }

    void theTabStripOpensTheMonthlyMenu() {
        TWindowFixture f;
        f.Show();
        auto* tabs = f.Find<QTabWidget>("pgcPlan");
        tabs->setCurrentIndex(1);
        auto* menu = f.Find<QMenu>("pmMonth");
        // Counts how often the monthly menu is about to show, one count per opening.
        QSignalSpy shown(menu, &QMenu::aboutToShow);
        // The context menu event lands on the tab strip, which opens pmMonth even though tab 1 is
        // current.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), tabs->tabBar()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(tabs->tabBar(), &event);
        QCOMPARE(shown.count(), 1);
        menu->close();
        // The monthly list opens the same menu; the daily list its own.
        auto* month = f.Find<QTreeView>("vstMonth");
        QContextMenuEvent onList(QContextMenuEvent::Mouse, QPoint(5, 5), month->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(month->viewport(), &onList);
        QCOMPARE(shown.count(), 2);
        menu->close();
        // The menu's commands act on the monthly list whichever tab shows.
        f.Insert({{"每月定时播放", "已启用", "月", "每月 1 号", "08:00:00", "08:45:00", "/a.mp3"}});
        // Opened empty, it greyed 删除全部; opened again once the list shows the plan, it offers it.
        QVERIFY(!f.Find<QAction>("mniDeleteAllMonth")->isEnabled());
        // After reloading the list, opening the menu again enables the entry. With Yes queued, it
        // deletes the only plan in tb_Plan.
        f.Window->Lists().FMonthAdapter.Reload();
        QApplication::sendEvent(tabs->tabBar(), &event);
        QVERIFY(f.Find<QAction>("mniDeleteAllMonth")->isEnabled());
        menu->close();
        f.Boxes->QueueAnswer(true);
        f.Find<QAction>("mniDeleteAllMonth")->trigger();
        QCOMPARE(f.Folder.Dump("select count(*) from tb_Plan"), "0");
    }

    // 显示已完成 shows the one-time plans that have rung, so they can be seen and used again; off, the list is as
    // it always was.
    void theOneTimeListShowsFinishedPlansOnRequest() {
        // a is waiting, while b and c have run, with success and failure.
        TWindowFixture f;
        f.Insert({{"一次性定时播放", "已启用", "a", "2016-03-29", "08:00:00", "08:45:00", "/a.mp3"},
                  {"一次性定时播放", "成功完成", "b", "2016-03-27", "09:00:00", "09:45:00", "/b.mp3"},
                  {"一次性定时播放", "播放失败", "c", "2016-03-26", "10:00:00", "10:45:00", "/c.mp3"}});
        f.Show();
        TVirtualTreeAdapter& once = f.Window->Lists().FOnceAdapter;
        const auto shown = [&once] {
            QStringList names;
            for (int row = 0; row < once.RowCount(); ++row)
                names << once.GetCell(TPlanCell::PlanName, row) + ':' + once.GetCell(TPlanCell::Status, row);
            return names.join('|');
        };
        QCOMPARE(shown(), "a:已启用");
        f.Trigger("mniShowFinishedOnce");
        QCOMPARE(shown(), "a:已启用|b:成功完成|c:播放失败");
        // The finished ones are never checked: no bell for them.
        QCOMPARE(f.Window->Schedule().Plans(TPlanKind::Once).size(), size_t(1));
        // Enabled again, b is a plan to ring once more.
        once.SetFocusedRow(1);
        f.Trigger("mniEnableOnce");
        QCOMPARE(shown(), "a:已启用|b:已启用|c:播放失败");
        QCOMPARE(f.Window->Schedule().Plans(TPlanKind::Once).size(), size_t(2));
        f.Trigger("mniShowFinishedOnce");
        // Hiding the finished plans again drops c, while b stays as an enabled plan.
        QCOMPARE(shown(), "a:已启用|b:已启用");
    }

    // Saved with music that cannot play: the editor says so at once without refusing the save, and the window
    // counts it among today's plans whose music cannot play, until it is mended.
    void brokenMusicShowsBeforeItsBell() {
        TWindowFixture f;
        f.Show();
        f.Trigger("mniAddDay");
        auto* editor = f.Find<QWidget>("frmEditDay");
        QTRY_VERIFY(editor->isVisible());
        editor->findChild<QLineEdit*>("edtPlanName")->setText("课间操");
        const QString music = f.Folder.Path() + "/课间操.mp3";
        // A test file that is not a valid MP3 is saved under an .mp3 name, so the plan saves but
        // its music cannot play.
        QVERIFY(QFile::copy(QStringLiteral(VELTO_TEST_DATA_DIR "/text.mp3"), music));
        editor->findChild<QLineEdit*>("edtMusicUrl")->setText(music);
        // The hours 10 and 11 give a valid begin and end, so the save is accepted.
        editor->findChild<QComboBox*>("cbbBeginHour")->setCurrentText("10");
        editor->findChild<QComboBox*>("cbbEndHour")->setCurrentText("11");
        QTest::mouseClick(editor->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QCOMPARE(f.Folder.Dump("select PlanName from tb_Plan"), "课间操");
        QTRY_COMPARE(editor->findChild<QLabel*>("lblMsg")->text(),
                     "提示: 添加成功！ 但音乐无法播放（不是有效的MP3文件）");
        // The comma operator runs a plan tick, then reads the alert line; QTRY repeats both until
        // the text matches.
        QTRY_COMPARE((f.Window->tmrCheckPlanTimer(), f.Window->AlertLine()), "今天有 1 个计划的音乐无法播放");
        // The day preview marks it too.
        f.Trigger("mniPreviewDay");
        auto* due = f.Find<QTreeWidget>("vstDue");
        QCOMPARE(due->topLevelItemCount(), 1);
        // The preview marks the broken music in column 4's tooltip, with the reason and the path.
        QCOMPARE(due->topLevelItem(0)->toolTip(4), "音乐无法播放（不是有效的MP3文件）：" + music);
        f.Find<QWidget>("frmDayPreview")->close();
        // Mended (the right file put in its place) and saved again: the line goes.
        QVERIFY(QFile::remove(music) && QFile::copy(QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3"), music));
        f.Window->Lists().FDayAdapter.Reload();
        QTRY_COMPARE((f.Window->tmrCheckPlanTimer(), f.Window->AlertLine()), QString());
    }

    void logMenu() {
        TWindowFixture f;
        f.Folder.Exec("insert into tb_Log (CreateTime, Status, PlanName) values ('2016-03-28 07:31:00','成功完成','x'),"
                      "('2016-03-27 07:31:00','成功完成','y')");
        f.Show();
        // Showing all logs lists both days.
        f.Find<QAction>("mniShowAllLog")->trigger();
        QCOMPARE(f.Window->Lists().FLogAdapter.RowCount(), 2);
        QCOMPARE(f.Window->Lists().FLogAdapter.GetCell(5, 0), "x");
        QCOMPARE(f.Find<QLabel>("lblLogTip")->text(), "↓ 全部运行日志 (筛选: 请在列表框中点击鼠标右键)");
        // Deleting empties both the list and the table but keeps the 全部 filter label.
        f.Find<QAction>("mniDeleteAllLog")->trigger();
        QCOMPARE(f.Window->Lists().FLogAdapter.RowCount(), 0);
        QCOMPARE(f.Folder.Dump("select count(*) from tb_Log"), "0");
        QCOMPARE(f.Find<QLabel>("lblLogTip")->text(), "↓ 全部运行日志 (筛选: 请在列表框中点击鼠标右键)");
        // The filter label switches back only when today's log is chosen.
        f.Find<QAction>("mniShowTodayLog")->trigger();
        QCOMPARE(f.Find<QLabel>("lblLogTip")->text(), "↓ 今天运行日志 (筛选: 请在列表框中点击鼠标右键)");
    }

    void playerButtonsFollowThePlayback() {
        TWindowFixture f;
        f.Insert({{"每天定时播放", "已启用", "上课", "每天", "08:00:00", "08:45:00", "/a.mp3"}});
        f.Show();
        // One plan tick starts the 08:00 plan, and one playing tick fills the labels: the
        // remaining label shows the plan's end time, 08:45:00.
        f.Window->tmrCheckPlanTimer();
        f.Window->tmrCheckPlayingTimer();
        QCOMPARE(f.Find<QLabel>("lblRemainingPlan")->text(), "08:45:00");
        QCOMPARE(f.Find<QLabel>("lblAllTime")->text(), "00:00:02");
        QVERIFY(f.Find<QPushButton>("btnPause")->isEnabled());
        QTest::mouseClick(f.Find<QPushButton>("btnPause"), Qt::LeftButton);
        QCOMPARE(f.Player.Mode(), TMPModes::Paused);
        // While paused, Play is enabled and Stop is disabled.
        QVERIFY(f.Find<QPushButton>("btnPlay")->isEnabled());
        QVERIFY(!f.Find<QPushButton>("btnStop")->isEnabled());
        QTest::mouseClick(f.Find<QPushButton>("btnPlay"), Qt::LeftButton);
        QCOMPARE(f.Player.Mode(), TMPModes::Playing);
        // Stop resets the player to NotReady and the remaining label to 00:00:00. It ends this
        // run, removing it from the playing list and logging it as 用户终止播放.
        QTest::mouseClick(f.Find<QPushButton>("btnStop"), Qt::LeftButton);
        QCOMPARE(f.Player.Mode(), TMPModes::NotReady);
        QCOMPARE(f.Find<QLabel>("lblRemainingPlan")->text(), "00:00:00");
        // ■ ends the run that plays; the queue goes on.
        QCOMPARE(f.Window->Lists().FPlayingAdapter.RowCount(), 0);
        QCOMPARE(f.Folder.Dump("select PlanName, Status from tb_Log"), "上课,用户终止播放");
        // Pause with nothing open: the player's error in the error box.
        f.Window->Schedule().SetButtons(false, true, false);
        QTest::mouseClick(f.Find<QPushButton>("btnPause"), Qt::LeftButton);
        QCOMPARE(f.Boxes->Texts("error").size(), 1);
    }

    void editorsOpenFromTheMenusAndByDoubleClick() {
        TWindowFixture f;
        f.Insert({{"每天定时播放", "已启用", "上课", "每天", "08:00:00", "08:45:00", "/a.mp3"}});
        f.Folder.Exec("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values "
                      "('已启用','春节','2016-02-07','2016-02-13')");
        f.Show();
        // Every editor and the settings window already exist as children of the main window after
        // Show.
        const QStringList windows{"frmEditMaster", "frmEditOnce",    "frmEditDay", "frmEditWeek",
                                  "frmEditMonth",  "frmEditHoliday", "frmSetting"};
        for (const QString& name : windows)
            QVERIFY2(f.Window->findChild<QWidget*>(name), qPrintable(name));
        auto* day = f.Find<QWidget>("frmEditDay");
        // Edit without a focused row: nothing happens.
        f.Find<QAction>("mniEditDay")->trigger();
        QVERIFY(!day->isVisible());
        f.Find<QAction>("mniAddDay")->trigger();
        QVERIFY(day->isVisible());
        QCOMPARE(day->windowTitle(), "添加: 每天定时播放");
        day->hide();

        auto* list = f.Find<QTreeView>("vstDay");
        f.Find<QTabWidget>("pgcPlan")->setCurrentWidget(list);
        const QPoint cell = list->visualRect(list->model()->index(0, 4)).center();
        // Press and release, then a double click and release, follow the order a real double click
        // sends. QTRY waits in case the editor opens from a queued event.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell);
        QTRY_VERIFY(day->isVisible());
        QCOMPARE(day->windowTitle(), "修改: 每天定时播放");
        QCOMPARE(day->findChild<QLineEdit*>("edtPlanName")->text(), "上课");

        auto* holiday = f.Find<QWidget>("frmEditHoliday");
        // The holiday editor opens for edit only once row 0 is focused.
        f.Window->Lists().FHolidayAdapter.SetFocusedRow(0);
        f.Find<QAction>("mniEditHoliday")->trigger();
        QVERIFY(holiday->isVisible());
        QCOMPARE(holiday->windowTitle(), "修改: 排除节假日");
    }

    void aTabSwitchChoosesNoRowOnTheNewList() {
        TWindowFixture f;
        f.Insert({{"每天定时播放", "已启用", "d1", "每天", "10:00:00", "10:45:00", "/a.mp3"},
                  {"每天定时播放", "已启用", "d2", "每天", "11:00:00", "11:45:00", "/a.mp3"},
                  {"一次性定时播放", "已启用", "o1", "2016-03-29", "10:00:00", "10:45:00", "/a.mp3"}});
        f.Show();
        // The window must be active for the mouse click and the Ctrl+Tab key to reach the lists.
        f.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.Window.get()));
        auto* once = f.Find<QTreeView>("vstOnce");
        QTest::mouseClick(once->viewport(), Qt::LeftButton, {}, once->visualRect(once->model()->index(0, 4)).center());
        QCOMPARE(f.Window->Lists().FOnceAdapter.FocusedRow(), 0);

        // Ctrl+Tab in the list switches the tab; the daily list takes the focus but no row.
        QCOMPARE(f.Window->Lists().FDayAdapter.FocusedRow(), -1);
        // Ctrl+Tab inside the one-time list moves the tabs to index 1, the daily list.
        QTest::keyClick(once, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(f.Find<QTabWidget>("pgcPlan")->currentIndex(), 1);
        auto* day = f.Find<QTreeView>("vstDay");
        QTRY_VERIFY(day->hasFocus());
        QCOMPARE(f.Window->Lists().FDayAdapter.FocusedRow(), -1);
        const QString before = f.Folder.Dump("select PlanName || Status from tb_Plan order by ID");
        // With no focused row, none of these commands changes the plans, opens the editor or
        // touches the player.
        for (const char* command : {"mniDisableDay", "mniDeleteDay", "mniEditDay", "mniTestDay"})
            f.Find<QAction>(command)->trigger();
        QCOMPARE(f.Folder.Dump("select PlanName || Status from tb_Plan order by ID"), before);
        QVERIFY(!f.Find<QWidget>("frmEditDay")->isVisible());
        QVERIFY(f.Player.Calls.isEmpty());
        // The one-time list keeps its own focused row across the switch.
        QCOMPARE(f.Window->Lists().FOnceAdapter.FocusedRow(), 0);
    }

    void thePlainBoxIsCaptionedWithTheMainWindowsCaption() {
        TWidgetMessages boxes;
        QString caption;
        // 50 ms later, inside the box's modal loop, the timer reads the caption and closes the
        // box, so ShowPlain returns. No main window exists in this test.
        QTimer::singleShot(50, [&caption] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                caption = box->windowTitle();
                box->close();
            }
        });
        boxes.ShowPlain("no such table: tb_Plan");
        QCOMPARE(caption, "Velto定时播放音乐软件 V20160328");
    }

    void stopThisPlanFromTheMenu() {
        TWindowFixture f;
        f.Insert({{"每天定时播放", "已启用", "上课", "每天", "08:00:00", "08:45:00", "/a.mp3"}});
        f.Show();
        f.Window->tmrCheckPlanTimer();
        f.Window->tmrCheckPlayingTimer();
        auto* playing = f.Find<QTreeView>("vstPlaying");
        // Clicking the playing run focuses its row, which the stop action acts on.
        QTest::mouseClick(playing->viewport(), Qt::LeftButton, {},
                          playing->visualRect(playing->model()->index(0, 4)).center());
        f.Find<QAction>("mniStopThisPlan")->trigger();
        QCOMPARE(f.Window->Lists().FPlayingAdapter.RowCount(), 0);
        // The stopped run is logged as 用户终止播放 in the table and in the log list.
        QCOMPARE(f.Folder.Dump("select Status from tb_Log"), "用户终止播放");
        QCOMPARE(f.Window->Lists().FLogAdapter.GetCell(4, 0), "用户终止播放");
    }
};

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
