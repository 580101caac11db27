/*
 * Tests the run log: TRunLog writes one row per finished plan into tb_Log of a fresh database and
 * fills a list adapter with today's rows or all of them, newest first. Each test builds a
 * TLogFixture, whose members are built in the order they are declared: folder, recorded message
 * boxes, fixed clock, adapter, Qt's model tester on the adapter's model, and last the run log,
 * which is given the adapter and the clock. AddLog stamps each row with the fixture clock's time,
 * ShowLog refills the list and DeleteAllLog empties both. The tests check the list's cells and the
 * table's row count through Folder.Dump.
 */
#include "SqliteHelper.h"
#include "uFixedClock.h"
#include "uListViews.h"
#include "uRecordingMessages.h"
#include "uRunLog.h"
#include "uTestFolder.h"
#include "uVirtualTreeHelper.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {
// Reads one cell from every row, top to bottom, so a whole column can be compared with a single
// QStringList.
QStringList Column(const TVirtualTreeAdapter& a, TLogCell cell) {
    QStringList out;
    for (int r = 0; r < a.RowCount(); ++r)
        out << a.GetCell(cell, r);
    return out;
}

// A daily, enabled plan from 08:00:00 to 08:45:00 with no date limit and a fixed music path; only
// the name varies, so tests tell rows apart by name. The first field is left empty.
TPlanRecord Plan(const QString& name) {
    return {QString(),
            kPlanTypeDay,
            kStatusEnabled,
            name,
            kEveryDay,
            QStringLiteral("08:00:00"),
            QStringLiteral("08:45:00"),
            QStringLiteral("/音乐/铃.mp3"),
            kNoLimit,
            kNoLimit};
}
// A fresh database, the log list with Qt's checks of the model attached, and the run log on a fixed clock.
struct TLogFixture {
    TTestFolder Folder;
    TScopedRecordingMessages Boxes;
    TFixedClock Clock{QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0))};
    TVirtualTreeAdapter Adapter{true};
    // Built after Adapter, so the model already exists, and destroyed before it; any inconsistency
    // the model shows during a refill fails the running test.
    QAbstractItemModelTester Tester{Adapter.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest};
    TRunLog Log{Adapter, Clock};
    TLogFixture() { SetupLogColumns(Adapter); }
};
} // namespace

class TestRunLog : public QObject {
    Q_OBJECT

private slots:
    // Values are bound, so quotes, percent signs and SQL in a plan's texts are stored and shown exactly.
    void addLogStoresEveryTextExactly_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("上课铃");
        QTest::newRow("quotes") << QStringLiteral("it's \"the\" bell''");
        QTest::newRow("sql") << QStringLiteral("x'); delete from tb_Log; --");
        QTest::newRow("pattern signs") << QStringLiteral("100% _done_");
        // An empty name must be stored and read back as empty, not dropped or replaced.
        QTest::newRow("empty") << QString();
    }
    void addLogStoresEveryTextExactly() {
        QFETCH(QString, name);
        TLogFixture f;
        // The row's CreateTime comes from the fixture clock, so setting it first fixes the shown
        // time to 2016-03-28 08:45:01.
        f.Clock.Set(QDateTime(QDate(2016, 3, 28), QTime(8, 45, 1)));
        f.Log.AddLog(Plan(name), kStatusDone);
        f.Log.ShowLog(true);
        QVERIFY(f.Boxes->Shown().empty());
        QCOMPARE(f.Adapter.RowCount(), 1);
        QCOMPARE(f.Adapter.GetCell(TLogCell::CreateTime, 0), QStringLiteral("2016-03-28 08:45:01"));
        QCOMPARE(f.Adapter.GetCell(TLogCell::PlanName, 0), name);
        QCOMPARE(f.Adapter.GetCell(TLogCell::Status, 0), kStatusDone);
        QCOMPARE(f.Adapter.GetCell(TLogCell::MusicUrl, 0), QStringLiteral("/音乐/铃.mp3"));
        QCOMPARE(f.Adapter.GetCell(TLogCell::LimitEndDate, 0), kNoLimit);
        QCOMPARE(f.Folder.Dump(QStringLiteral("select count(*) from tb_Log")), QStringLiteral("1"));
    }

    // Today's rows or all, newest first, numbered from 1; the model stays consistent through every refill.
    void showLogTodayOrAllNewestFirst() {
        TLogFixture f;
        QSignalSpy tips(&f.Log, &TRunLog::LogTipChanged);
        // Five rows over three days, added out of time order. At 13:00 on the 28th "today" holds
        // the three stamped on the 28th; 23:59:59 on the 27th and 00:00:00 on the 29th fall
        // outside.
        for (const QString& at : QStringList{"2016-03-27 23:59:59", "2016-03-28 07:31:00", "2016-03-28 00:00:00",
                                             "2016-03-29 00:00:00", "2016-03-28 12:00:00"}) {
            f.Clock.Set(QDateTime::fromString(at, kDateTimeFormat));
            f.Log.AddLog(Plan(at.right(8)), kStatusDone);
        }
        f.Clock.Set(QDateTime(QDate(2016, 3, 28), QTime(13, 0, 0)));
        f.Log.ShowLog(true);
        QCOMPARE(Column(f.Adapter, TLogCell::CreateTime),
                 (QStringList{"2016-03-28 12:00:00", "2016-03-28 07:31:00", "2016-03-28 00:00:00"}));
        QCOMPARE(Column(f.Adapter, TLogCell::No), (QStringList{"1", "2", "3"}));
        QCOMPARE(f.Log.LogTip(), TRunLog::kTodayTip);
        f.Log.ShowLog(false);
        // All rows, newest first: the 29th at 00:00:00, then the 28th at 12:00, 07:31 and 00:00,
        // then the 27th at 23:59:59. Each name is the time part of its stamp.
        QCOMPARE(Column(f.Adapter, TLogCell::PlanName),
                 (QStringList{"00:00:00", "12:00:00", "07:31:00", "00:00:00", "23:59:59"}));
        QCOMPARE(Column(f.Adapter, TLogCell::No), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(f.Log.LogTip(), TRunLog::kAllTip);
        // Two ShowLog calls so far, and two LogTipChanged signals.
        QCOMPARE(tips.count(), 2);
        // A day without rows empties the list.
        f.Clock.Set(QDateTime(QDate(2016, 4, 1), QTime(8, 0, 0)));
        f.Log.ShowLog(true);
        QCOMPARE(f.Adapter.RowCount(), 0);
    }

    void deleteAllLogEmptiesTableAndList() {
        TLogFixture f;
        f.Log.AddLog(Plan(QStringLiteral("a")), kStatusDone);
        f.Log.AddLog(Plan(QStringLiteral("b")), kStatusUserStopped);
        f.Log.ShowLog(false);
        QCOMPARE(f.Adapter.RowCount(), 2);
        f.Log.DeleteAllLog();
        QCOMPARE(f.Adapter.RowCount(), 0);
        // The rows are gone from the table itself, not only from the list.
        QCOMPARE(f.Folder.Dump(QStringLiteral("select count(*) from tb_Log")), QStringLiteral("0"));
        QVERIFY(f.Boxes->Shown().empty());
    }
};

QTEST_GUILESS_MAIN(TestRunLog)
#include "tst_runlog.moc"
