// Timetable schemes as a person uses them on the real program: the 作息方案 window opened from the main window,
// a scheme copied, the copy made the only one enabled with one click, a scheme added, and the pick list filtering
// the plan lists. Screenshots of each step are kept for a reviewer.
#include "TPersonSession.h"
#include "uPlanRow.h"
#include "uRequired.h"

#include <QTest>

class TestPersonSchemes : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TPersonSession> FSession;
    TPersonSession& S() { return *FSession; }
    QString Schemes() { return S().Folder().Dump("select SchemeName || ':' || Status from tb_Scheme order by ID"); }

private slots:
    void initTestCase() {
        if (TPersonSession::Display().isEmpty())
            VELTO_SKIP_UNLESS_REQUIRED("needs the X server that scripts/test.sh starts (VELTO_TEST_DISPLAY)");
        const QString problem = TPersonSession::CheckDisplay();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void copyAndSwitchWithOneClick() {
        FSession = std::make_unique<TPersonSession>();
        // One-time plans in 2030 never fall due while the test runs.
        S().Folder().Exec(
            InsertPlansSql({{"一次性定时播放", "已启用", "o1", "2030-01-01", "08:00:00", "08:45:00", "/m/o1.mp3"},
                            {"一次性定时播放", "已启用", "o2", "2030-01-02", "09:00:00", "09:45:00", "/m/o2.mp3"}}));
        QVERIFY2(S().Start(), qPrintable(S().Problem()));
        const QRect main = TPersonSession::Geometry(S().MainWindow());
        TPersonSession::Settle(300);
        const TStatusRows rows = FindStatusRows(TPersonSession::Shoot(S().MainWindow(), "schemes-1-start"));
        QCOMPARE(rows.Centres.size(), 2);
        // The pick list sits on the tip line's row at the window's top, its right end left of the 作息方案… button at
        // the plan lists' right end (the right column is 219 wide): its middle is about 404 from the window's right.
        const QPoint pick(main.right() - 404, main.top() + 13);

        // Into the pick list with a click (its popup opens and is closed), then Tab to 作息方案… and Space.
        TPersonSession::Click(pick);
        TPersonSession::Settle(300);
        TPersonSession::Keys({"Escape", "Tab", "space"});
        const quint64 window = S().WaitForWindow(QStringLiteral("作息方案"));
        QVERIFY2(window, "no 作息方案 window");
        QCOMPARE(TPersonSession::TransientFor(window), S().MainWindow());
        const QPoint w = TPersonSession::Geometry(window).topLeft();
        TPersonSession::Settle(200);
        TPersonSession::Shoot(window, "schemes-2-window");

        // 复制方案 of 默认方案 (selected when the window opens) under the name exam.
        TPersonSession::Click(w + QPoint(335, 304));
        const quint64 ask = S().WaitForWindow(QStringLiteral("复制方案"));
        QVERIFY2(ask, "no 复制方案 box");
        TPersonSession::Focus(ask);
        TPersonSession::Keys({"ctrl+a"});
        TPersonSession::Type(QStringLiteral("exam"));
        TPersonSession::Keys({"Return"});
        QTRY_COMPARE_WITH_TIMEOUT(Schemes(), "默认方案:已启用|exam:已禁用", 5000);
        QCOMPARE(S().Folder().Dump("select count(*) from tb_Plan where SchemeID = '2'"), "2");

        // One click: the copy is the only scheme enabled.
        TPersonSession::Focus(window);
        TPersonSession::Click(w + QPoint(105, 338));
        QTRY_COMPARE_WITH_TIMEOUT(Schemes(), "默认方案:已禁用|exam:已启用", 5000);
        TPersonSession::Settle(300);
        TPersonSession::Shoot(window, "schemes-3-switched");

        // A new scheme from the boxes: its name typed, 添加.
        TPersonSession::Click(w + QPoint(200, 232));
        TPersonSession::Keys({"ctrl+a"});
        TPersonSession::Type(QStringLiteral("winter"));
        TPersonSession::Click(w + QPoint(50, 304));
        QTRY_COMPARE_WITH_TIMEOUT(Schemes(), "默认方案:已禁用|exam:已启用|winter:已启用", 5000);
        TPersonSession::Keys({"Escape"});
        QVERIFY(S().WaitForWindowCount(1));

        // The pick list on exam: the plan lists show its two plans (their status texts still in colour).
        TPersonSession::Click(pick);
        TPersonSession::Settle(300);
        TPersonSession::Keys({"Home", "Down", "Down", "Return"});
        TPersonSession::Settle(300);
        const QImage filtered = TPersonSession::Shoot(S().MainWindow(), "schemes-4-filtered");
        QCOMPARE(FindStatusRows(filtered).Centres.size(), 2);
        // On winter (no plans): the lists are empty.
        TPersonSession::Click(pick);
        TPersonSession::Settle(300);
        TPersonSession::Keys({"End", "Return"});
        TPersonSession::Settle(300);
        QCOMPARE(FindStatusRows(TPersonSession::Shoot(S().MainWindow(), "schemes-5-empty")).Centres.size(), 0);
        FSession.reset();
    }
};

QTEST_GUILESS_MAIN(TestPersonSchemes)
#include "tst_personschemes.moc"
