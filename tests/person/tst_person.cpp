// The real program on a real X server, driven by real input: the things only a window system shows.
#include "TPersonSession.h"
#include "uPlanRow.h"
#include "uRequired.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kOncePlans = QStringLiteral("o1:已启用|o2:已禁用|o3:已禁用");
const QString kDayPlans = QStringLiteral("d1:已禁用|d2:已禁用|d3:已禁用");
const QString kHolidays = QStringLiteral("h1:已启用|h2:已禁用|h3:已禁用");
constexpr int kRowHeight = 22;

// Where things are on the screen, measured once from the first screenshot of the main window.
struct TScreen {
    QRect Main;
    int FirstRow = 0; // centre of row 0 of the plan and holiday lists (they share one place on the tabs)
    int RowX = 0;     // a point inside the rows, on the name column
    QPoint Row(int row) const { return {RowX, FirstRow + row * kRowHeight}; }
    // Inside the list, below its rows: opens the list's menu without touching a row.
    QPoint Empty() const { return Row(6); }
    QPoint FirstTab() const { return {Main.left() + 40, FirstRow - 2 * kRowHeight - 6}; }
    QPoint SettingsButton() const { return SettingsButtonOf(Main); }
    // The middle of 系统设置 in a main window at `main`, of whatever size (the button is at least 32 high).
    static QPoint SettingsButtonOf(const QRect& main) { return {main.right() - 5 - 110, main.bottom() - 5 - 15}; }
};

} // namespace

class TestPerson : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TPersonSession> FSession;
    TScreen FScreen;

    TPersonSession& S() { return *FSession; }

    QString Plans(const QString& kind) {
        return S().Folder().Dump("select PlanName || ':' || Status from tb_Plan where PlanType = '" + kind +
                                 "' order by ID");
    }
    QString Holidays() { return S().Folder().Dump("select HolidayName || ':' || Status from tb_Holiday order by ID"); }

    // Opens the menu on `at` with a real right-click and picks item `index`; then lets the program act.
    void Choose(QPoint at, int index) {
        QVERIFY2(S().ChooseFromMenu(at, index), qPrintable(S().Problem()));
        TPersonSession::Settle();
    }
    // Puts the keyboard into the plan lists (a click below the rows chooses none) and moves `steps` tabs on.
    void GoToTab(int steps) {
        TPersonSession::Click(FScreen.Empty());
        for (int i = 0; i < std::abs(steps); ++i)
            TPersonSession::Keys({QString::fromLatin1(steps > 0 ? "ctrl+Tab" : "ctrl+shift+Tab")});
        TPersonSession::Settle(200);
    }
    // The entries of a menu's screenshot, top to bottom: '+' for black text, '-' for greyed text. Separators and
    // the icons at the left are left out.
    static QString MenuEntries(const QImage& menu) {
        QString out;
        int bandTop = -1;
        int darkest = 255;
        int gap = 0;
        const auto endBand = [&](int bottom) {
            if (bandTop >= 0 && bottom - bandTop >= 5)
                out += darkest < 90 ? QLatin1Char('+') : QLatin1Char('-');
            bandTop = -1;
            darkest = 255;
        };
        for (int y = 2; y < menu.height() - 2; ++y) {
            int rowDarkest = 255;
            for (int x = 34; x < menu.width() - 8; ++x)
                rowDarkest = std::min(rowDarkest, qGray(menu.pixel(x, y)));
            if (rowDarkest < 200) {
                if (bandTop < 0)
                    bandTop = y;
                darkest = std::min(darkest, rowDarkest);
                gap = 0;
            } else if (bandTop >= 0 && ++gap > 3) {
                endBand(y - gap);
            }
        }
        endBand(menu.height() - 2);
        return out;
    }

    // Opens the menu at `at` with a real right-click, reads its entries (MenuEntries) and closes it with Escape.
    QString EntriesOfMenuAt(QPoint at, const QString& shot = QStringLiteral("menu")) {
        const quint64 menu = S().OpenMenu(at);
        if (!menu) {
            qWarning("%s", qPrintable(S().Problem()));
            return {};
        }
        // The pointer off the menu, so that no entry shows as the one under it.
        TPersonSession::MoveTo(FScreen.Main.bottomLeft() + QPoint(20, -20));
        TPersonSession::Settle(200);
        const QString entries = MenuEntries(TPersonSession::Shoot(menu, shot));
        TPersonSession::Keys({"Escape"});
        return S().WaitForWindowCount(1) ? entries : QStringLiteral("menu did not close");
    }

    // Waits for the window with this title; checks its size when one is given and keeps a screenshot.
    quint64 Window(const QString& title, QSize size = {}, const QString& shot = {}) {
        const quint64 window = S().WaitForWindow(title);
        if (window == 0) {
            QStringList shown;
            for (const quint64 w : S().Windows())
                shown << TPersonSession::Title(w);
            qWarning("no window \"%s\"; shown: %s", qPrintable(title), qPrintable(shown.join(" | ")));
            return 0;
        }
        if (size.isValid() && TPersonSession::Geometry(window).size() != size) {
            qWarning("\"%s\" is %dx%d", qPrintable(title), TPersonSession::Geometry(window).width(),
                     TPersonSession::Geometry(window).height());
            return 0;
        }
        if (!shot.isEmpty()) {
            TPersonSession::Settle(150);
            const QImage image = TPersonSession::Shoot(window, shot);
            if (image.size() != TPersonSession::Geometry(window).size()) {
                qWarning("screenshot %s is %dx%d", qPrintable(shot), image.width(), image.height());
                return 0;
            }
        }
        return window;
    }

private slots:
    void initTestCase() {
        if (TPersonSession::Display().isEmpty())
            VELTO_SKIP_UNLESS_REQUIRED("needs the X server that scripts/test.sh starts (VELTO_TEST_DISPLAY)");
        const QString problem = TPersonSession::CheckDisplay();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void init() {
        FSession = std::make_unique<TPersonSession>();
        const QString music = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3");
        // One-time plans in 2030 and disabled daily plans never fall due while a test runs.
        S().Folder().Exec(
            InsertPlansSql({{"一次性定时播放", "已启用", "o1", "2030-01-01", "08:00:00", "08:45:00", "/nowhere/o1.mp3"},
                            {"一次性定时播放", "已禁用", "o2", "2030-01-01", "09:00:00", "09:45:00", music},
                            {"一次性定时播放", "已禁用", "o3", "2030-01-01", "10:00:00", "10:45:00", music},
                            {"每天定时播放", "已禁用", "d1", "每天", "07:00:00", "07:45:00", music},
                            {"每天定时播放", "已禁用", "d2", "每天", "08:00:00", "08:45:00", music},
                            {"每天定时播放", "已禁用", "d3", "每天", "09:00:00", "09:45:00", music}}));
        S().Folder().Exec("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values "
                          "('已启用','h1','2030-01-01','2030-01-02'),('已禁用','h2','2030-02-01','2030-02-02'),"
                          "('已禁用','h3','2030-03-01','2030-03-02')");
        QVERIFY2(S().Start(), qPrintable(S().Problem()));
        FScreen.Main = TPersonSession::Geometry(S().MainWindow());
        TPersonSession::Settle(200);
        const QImage shot = TPersonSession::Shoot(S().MainWindow(), "main-window");
        const TStatusRows rows = FindStatusRows(shot);
        QCOMPARE(rows.Centres.size(), 3); // the three one-time plans; every other list is empty or hidden
        QCOMPARE(rows.Centres[1] - rows.Centres[0], kRowHeight);
        FScreen.FirstRow = FScreen.Main.top() + rows.Centres[0];
        FScreen.RowX = FScreen.Main.left() + rows.Left + 120;
    }

    void cleanup() { FSession.reset(); }

    // A right-click on a row that is not focused, then a single-row command from the menu: it acts on the row
    // chosen before with a left click, or on nothing.
    void aMenuCommandActsOnTheLeftClickedRowOnly_data() {
        QTest::addColumn<int>("tab");   // 0 one-time plans, 1 daily plans, -2 (two back) holidays
        QTest::addColumn<int>("focus"); // row chosen with a left click first, -1 for none
        QTest::addColumn<int>("item");  // place in the menu, separators not counted
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("editor"); // the editor that opens, empty for none
        // Plan menus: 试听 添加 修改 删除 启用 禁用 ...; the holiday menu: 添加 修改 删除 启用 禁用 ...
        // With no focused row, a plain tree view would have made the first row (enabled o1, h1; disabled d1)
        // current when the menu closed.
        // (With no focused row those entries are greyed: see theSingleRowEntriesAreGreyedWithNoFocusedRow.)
        QTest::newRow("删除 row 2 of 3") << 0 << 1 << 3 << "o1:已启用|o3:已禁用"
                                         << "";
        QTest::newRow("启用 row 2 of 3") << 0 << 1 << 4 << "o1:已启用|o2:已启用|o3:已禁用"
                                         << "";
        QTest::newRow("禁用 row 1 of 3") << 0 << 0 << 5 << "o1:已禁用|o2:已禁用|o3:已禁用"
                                         << "";
        QTest::newRow("修改 row 2 of 3") << 0 << 1 << 2 << kOncePlans << "修改: 一次性定时播放";
        QTest::newRow("holiday 删除 row 2 of 3") << -2 << 1 << 2 << "h1:已启用|h3:已禁用"
                                                 << "";
        QTest::newRow("holiday 启用 row 2 of 3") << -2 << 1 << 3 << "h1:已启用|h2:已启用|h3:已禁用"
                                                 << "";
        QTest::newRow("holiday 禁用 row 1 of 3") << -2 << 0 << 4 << "h1:已禁用|h2:已禁用|h3:已禁用"
                                                 << "";
        QTest::newRow("holiday 修改 row 2 of 3") << -2 << 1 << 1 << kHolidays << "修改: 排除节假日";
    }

    void aMenuCommandActsOnTheLeftClickedRowOnly() {
        QFETCH(int, tab);
        QFETCH(int, focus);
        QFETCH(int, item);
        QFETCH(QString, after);
        QFETCH(QString, editor);
        const bool holidays = tab < 0;
        if (tab != 0)
            GoToTab(tab);
        if (focus >= 0)
            TPersonSession::Click(FScreen.Row(focus));
        Choose(FScreen.Row(2), item);
        if (editor.isEmpty()) {
            QCOMPARE(S().Windows().size(), 1); // no editor opened
        } else {
            QVERIFY(Window(editor));
            // The editor holds the left-clicked row: a new name saved there lands on that record.
            TPersonSession::Keys({"ctrl+a"});
            TPersonSession::Type("x2");
            TPersonSession::Keys({"Return"});
            if (holidays) {
                QVERIFY(Window("完成"));
                TPersonSession::Keys({"Return"});
            }
            TPersonSession::Settle();
            after.replace(holidays ? "h2:" : "o2:", "x2:");
        }
        QCOMPARE(holidays ? Holidays() : Plans(QString::fromUtf8(tab == 1 ? "每天定时播放" : "一次性定时播放")), after);
        // The other lists are untouched.
        QCOMPARE(Plans("一次性定时播放") + Plans("每天定时播放") + Holidays(),
                 (tab == 0 ? after : kOncePlans) + (tab == 1 ? after : kDayPlans) + (holidays ? after : kHolidays));
    }

    // A right-click never focuses a row: with none focused, the entries that act on one row are greyed, so a
    // person sees before choosing that they would act on nothing. 全部 entries of an empty list are greyed too.
    void theSingleRowEntriesAreGreyedWithNoFocusedRow_data() {
        QTest::addColumn<int>("tab");         // 0 one-time plans, 1 daily plans, 3 monthly (empty), -2 holidays
        QTest::addColumn<int>("focus");       // row chosen with a left click first, -1 for none
        QTest::addColumn<QString>("entries"); // + can be chosen, - greyed; top to bottom, separators left out
        // 试听 添加 修改 删除 启用 禁用 启用全部 禁用全部 删除全部 (显示已完成) 查看某天的播放安排 导出全部计划…
        // 导入计划…
        QTest::newRow("one-time, none focused") << 0 << -1 << "-+----+++++++";
        QTest::newRow("one-time, row 2 focused") << 0 << 1 << "+++++++++++++";
        QTest::newRow("daily, none focused") << 1 << -1 << "-+----++++++";
        QTest::newRow("monthly, empty") << 3 << -1 << "-+-------+++";
        // 添加 修改 删除 启用 禁用 启用全部 禁用全部 删除全部 查看某天的播放安排 导入法定节假日和调休…
        // 导入节假日日历 (.ics)…
        QTest::newRow("holidays, none focused") << -2 << -1 << "+----++++++";
        QTest::newRow("holidays, row 1 focused") << -2 << 0 << "+++++++++++";
    }
    void theSingleRowEntriesAreGreyedWithNoFocusedRow() {
        QFETCH(int, tab);
        QFETCH(int, focus);
        QFETCH(QString, entries);
        if (tab != 0)
            GoToTab(tab);
        if (focus >= 0)
            TPersonSession::Click(FScreen.Row(focus));
        const QString name = QStringLiteral("menu-") + QString::fromUtf8(QTest::currentDataTag()).section(',', 0, 0);
        QCOMPARE(EntriesOfMenuAt(FScreen.Row(2), focus < 0 ? name + "-none" : name), entries);
        QCOMPARE(Plans("一次性定时播放") + Plans("每天定时播放") + Holidays(), kOncePlans + kDayPlans + kHolidays);
    }

    // Enter on a list with a focused row does what 修改 does; a double click below the rows does what 添加 does.
    void enterEditsTheFocusedRowAndADoubleClickBelowTheRowsAdds() {
        // Opens, is given the keyboard (Xvfb runs no window manager) and is closed with Escape.
        const auto opens = [this](const QString& title) {
            const quint64 editor = Window(title);
            if (!editor)
                return false;
            TPersonSession::Focus(editor);
            TPersonSession::Keys({"Escape"});
            return S().WaitForWindowCount(1);
        };
        TPersonSession::Click(FScreen.Row(1));
        TPersonSession::Keys({"Return"});
        QVERIFY(opens("修改: 一次性定时播放"));
        GoToTab(-2);
        TPersonSession::Click(FScreen.Row(2));
        TPersonSession::Keys({"Return"});
        QVERIFY(opens("修改: 排除节假日"));
        TPersonSession::DoubleClick(FScreen.Empty());
        QVERIFY(opens("添加: 排除节假日"));
        GoToTab(1); // the make-up workdays, built like the holidays
        TPersonSession::DoubleClick(FScreen.Empty());
        QVERIFY(opens("添加: 调休上班日"));
        // Enter with no focused row opens nothing.
        TPersonSession::Focus(S().MainWindow());
        TPersonSession::Keys({"Return"});
        TPersonSession::Settle();
        QCOMPARE(S().Windows().size(), 1);
    }

    // Switching tabs, Tab and Shift+Tab give a list the focus but choose no row; a list keeps the row chosen in
    // it while other tabs show.
    void tabSwitchesAndTheTabKeyChooseNoRow() {
        TPersonSession::Click(FScreen.Row(0)); // o1
        TPersonSession::Keys({"ctrl+Tab"});    // the daily list
        QCOMPARE(EntriesOfMenuAt(FScreen.Row(1)), QStringLiteral("-+----++++++"));
        TPersonSession::Keys({"Tab", "shift+Tab"});
        QCOMPARE(EntriesOfMenuAt(FScreen.Row(1)), QStringLiteral("-+----++++++"));
        QCOMPARE(Plans("每天定时播放"), kDayPlans);
        TPersonSession::Click(FScreen.FirstTab());
        Choose(FScreen.Row(2), 5); // 禁用 on the one-time list: its chosen row is still o1
        QCOMPARE(Plans("一次性定时播放"), "o1:已禁用|o2:已禁用|o3:已禁用");
        QCOMPARE(Plans("每天定时播放"), kDayPlans);
    }

    void aDoubleClickEditsThatRow() {
        GoToTab(1);
        TPersonSession::DoubleClick(FScreen.Row(2));
        QVERIFY(Window("修改: 每天定时播放"));
        TPersonSession::Keys({"ctrl+a"});
        TPersonSession::Type("x3");
        TPersonSession::Keys({"Return"});
        TPersonSession::Settle();
        QCOMPARE(Plans("每天定时播放").section('|', 0, 1), "d1:已禁用|d2:已禁用");
        QVERIFY2(Plans("每天定时播放").section('|', 2).startsWith("x3:"), qPrintable(Plans("每天定时播放")));
    }

    // The music file dialog in Qt's own Chinese texts (its screenshot shows them), opening in the music folder.
    void theMusicFileDialogSpeaksChinese() {
        GoToTab(1);
        TPersonSession::DoubleClick(FScreen.Empty());
        const quint64 editor = Window("添加: 每天定时播放");
        QVERIFY(editor);
        const QRect at = TPersonSession::Geometry(editor);
        TPersonSession::Click(at.topLeft() + QPoint(5 + 410 + 15, 100 + 29 + 13)); // the folder button
        const quint64 dialog = Window("选择音乐文件", {}, "file-dialog");
        QVERIFY(dialog);
        TPersonSession::Focus(dialog);
        TPersonSession::Keys({"Escape"});
        QVERIFY(S().WaitForWindowCount(2));
        TPersonSession::Focus(editor);
        TPersonSession::Keys({"Escape"});
        QVERIFY(S().WaitForWindowCount(1));
    }

    // 试听 beside the editor's music field, clicked: its countdown shows beside it, and 停止 (the same button)
    // ends it.
    void theEditorsTestListeningShowsItsCountdown() {
        GoToTab(1);
        TPersonSession::DoubleClick(FScreen.Empty());
        const quint64 editor = Window("添加: 每天定时播放");
        QVERIFY(editor);
        const QPoint origin = TPersonSession::Geometry(editor).topLeft();
        TPersonSession::Click(origin + QPoint(5 + 88 + 100, 100 + 30 + 12)); // the music field
        TPersonSession::Type(QStringLiteral(VELTO_TEST_DATA_DIR "/tone-2900ms.mp3"));
        const QPoint button = origin + QPoint(5 + 446 + 25, 100 + 29 + 13);
        // Dark pixels of text where the countdown stands.
        const auto countdownShows = [editor] {
            const QImage shot = TPersonSession::Shoot(editor, "editor-test-listening-now");
            for (int y = 100 + 31; y < 100 + 31 + 22; ++y)
                for (int x = 5 + 500; x < 5 + 500 + 64; ++x)
                    if (qGray(shot.pixel(x, y)) < 100)
                        return true;
            return false;
        };
        QVERIFY(!countdownShows());
        TPersonSession::Click(button);
        QVERIFY(QTest::qWaitFor(countdownShows, 3000));
        TPersonSession::Shoot(editor, "editor-test-listening");
        TPersonSession::Click(button);
        QVERIFY(QTest::qWaitFor([&] { return !countdownShows(); }, 3000));
        TPersonSession::Focus(editor);
        TPersonSession::Keys({"Escape"});
        QVERIFY(S().WaitForWindowCount(1));
    }

    // A netbook's screen and a small monitor: the window fits on the screen, with its right column whole.
    void theWindowFitsSmallScreens_data() {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1024x600") << QSize(1024, 600);
        QTest::newRow("1280x720") << QSize(1280, 720);
    }
    void theWindowFitsSmallScreens() {
        QFETCH(QSize, screen);
        cleanup(); // this test brings its own X server
        const QTemporaryDir dir;
        const QString script = QStringLiteral(VELTO_SOURCE_DIR "/scripts/x-server.sh");
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELTO_X_SCREEN", QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()));
        start.setProcessEnvironment(env);
        start.start(script, {"start", dir.path()});
        QVERIFY(start.waitForFinished(15000) && start.exitCode() == 0);
        const QString display = QString::fromUtf8(start.readAllStandardOutput()).section('\'', 1, 1);
        QVERIFY2(display.startsWith(':'), qPrintable(display));
        const QByteArray before = qgetenv("VELTO_TEST_DISPLAY");
        qputenv("VELTO_TEST_DISPLAY", display.toUtf8());
        const auto restore = qScopeGuard([&] {
            FSession.reset();
            qputenv("VELTO_TEST_DISPLAY", before);
            QProcess::execute(script, {"stop", dir.path()});
        });
        FSession = std::make_unique<TPersonSession>();
        QVERIFY2(S().Start(), qPrintable(S().Problem()));
        TPersonSession::Settle(1100);
        const QRect main = TPersonSession::Geometry(S().MainWindow());
        QVERIFY2(
            QRect(QPoint(0, 0), screen).contains(main),
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(main.x()).arg(main.y()).arg(main.width()).arg(main.height())));
        const QImage shot = TPersonSession::Shoot(
            S().MainWindow(), QStringLiteral("main-window-%1x%2").arg(screen.width()).arg(screen.height()));
        QCOMPARE(shot.size(), main.size());
        // 系统设置 at the bottom of the right column is on the screen: its button face is in the bottom right.
        TPersonSession::Click(FScreen.SettingsButtonOf(main));
        QVERIFY(Window("系统设置"));
    }

    // 导入法定节假日和调休… from the holiday list's menu: the preview stays on top of the main window, the
    // keyboard's Return imports, and the box that says what was imported is answered the same way.
    void officialHolidaysFromTheHolidayMenu() {
        GoToTab(-2);
        TPersonSession::Click(FScreen.Empty());
        // 添加, then 启用全部, 禁用全部, 删除全部 and 查看某天的播放安排 (the single-row entries are greyed).
        Choose(FScreen.Empty(), 5);
        const quint64 preview = Window("导入法定节假日和调休", {}, "official-preview");
        QVERIFY(preview);
        QCOMPARE(TPersonSession::TransientFor(preview), S().MainWindow());
        TPersonSession::Focus(preview);
        TPersonSession::Keys({"Return"});
        const quint64 done = Window("完成", {}, "official-done");
        QVERIFY(done);
        TPersonSession::Focus(done);
        TPersonSession::Keys({"Return"});
        QVERIFY(S().WaitForWindowCount(1));
        // The year the preview starts from follows today's date; every year of the data has its 春节.
        QVERIFY(S().Folder().Dump("select count(*) from tb_Holiday where HolidayName like '____年春节'").toInt() >= 1);
        QVERIFY(S().Folder().Dump("select count(*) from tb_Workday where WorkdayName like '____年%调休上班'").toInt() >=
                1);
        QVERIFY(Holidays().startsWith(kHolidays));
        TPersonSession::Settle(200);
        TPersonSession::Shoot(S().MainWindow(), "official-imported");
    }

    // Every title exactly as the program sets it, read from the X server; a screenshot of every window.
    void titlesSizesAndScreenshots() {
        QCOMPARE(TPersonSession::Title(S().MainWindow()), "Velto定时播放音乐软件 V20160328");
        // The design size: Xvfb runs no window manager to maximise it. Shot again after the first clock tick.
        TPersonSession::Settle(1100);
        QCOMPARE(TPersonSession::Shoot(S().MainWindow(), "main-window").size(), QSize(1085, 715));

        const struct {
            const char* Title;
            QSize Size;
            const char* Shot;
            int AddItem;
        } editors[] = {
            {"添加: 一次性定时播放", {580, 502}, "edit-once", 0}, {"添加: 每天定时播放", {580, 502}, "edit-day", 0},
            {"添加: 每周定时播放", {580, 502}, "edit-week", 0},   {"添加: 每月定时播放", {580, 502}, "edit-month", 0},
            {"添加: 排除节假日", {359, 222}, "edit-holiday", 0},  {"添加: 调休上班日", {359, 258}, "edit-workday", 0},
        };
        TPersonSession::Click(FScreen.Empty());
        for (const auto& e : editors) {
            Choose(FScreen.Empty(), e.AddItem);
            const quint64 editor = Window(QString::fromUtf8(e.Title), e.Size, QString::fromLatin1(e.Shot));
            QVERIFY2(editor, e.Title);
            // It stays on top of the main window.
            QCOMPARE(TPersonSession::TransientFor(editor), S().MainWindow());
            TPersonSession::Keys({"Escape"});
            QVERIFY(S().WaitForWindowCount(1));
            TPersonSession::Click(FScreen.Empty());
            TPersonSession::Keys({"ctrl+Tab"});
        }

        TPersonSession::Click(FScreen.SettingsButton());
        const quint64 settings = Window("系统设置", {685, 431}, "settings");
        QVERIFY(settings);
        QCOMPARE(TPersonSession::TransientFor(settings), S().MainWindow());
        TPersonSession::Focus(settings);
        TPersonSession::Keys({"Escape"});
        QVERIFY(S().WaitForWindowCount(1));

        // Back on the one-time list (six Ctrl+Tabs went round): 试听 on o1, whose music is missing.
        TPersonSession::Click(FScreen.Row(0));
        Choose(FScreen.Row(0), 0);
        // Found by the player off the window's thread, the box comes from its tick and waits for nobody: it is
        // given the keyboard as a window manager gives a new window.
        const quint64 box = Window("错误", {}, "box-error");
        QVERIFY(box);
        TPersonSession::Focus(box);
        TPersonSession::Keys({"Return"});
        QVERIFY(S().WaitForWindowCount(1));
        Choose(FScreen.Row(0), 8); // 删除全部 asks first
        QVERIFY(Window("确认", {}, "box-confirm"));
        TPersonSession::Keys({"Escape"}); // 否
        QVERIFY(S().WaitForWindowCount(1));
        TPersonSession::Settle();
        QCOMPARE(Plans("一次性定时播放"), kOncePlans);
    }
};

QTEST_GUILESS_MAIN(TestPerson)
#include "tst_person.moc"
