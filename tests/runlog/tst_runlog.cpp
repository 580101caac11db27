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
QStringList Column(const TVirtualTreeAdapter& a, TLogCell cell) {
    QStringList out;
    for (int r = 0; r < a.RowCount(); ++r)
        out << a.GetCell(cell, r);
    return out;
}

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
        QTest::newRow("empty") << QString();
    }
    void addLogStoresEveryTextExactly() {
        QFETCH(QString, name);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TFixedClock clock(QDateTime(QDate(2016, 3, 28), QTime(8, 45, 1)));
        TVirtualTreeAdapter adapter(true);
        SetupLogColumns(adapter);
        TRunLog log(adapter, clock);
        log.AddLog(Plan(name), kStatusDone);
        log.ShowLog(true);
        QVERIFY(boxes->Shown().empty());
        QCOMPARE(adapter.RowCount(), 1);
        QCOMPARE(adapter.GetCell(TLogCell::CreateTime, 0), QStringLiteral("2016-03-28 08:45:01"));
        QCOMPARE(adapter.GetCell(TLogCell::PlanName, 0), name);
        QCOMPARE(adapter.GetCell(TLogCell::Status, 0), kStatusDone);
        QCOMPARE(adapter.GetCell(TLogCell::MusicUrl, 0), QStringLiteral("/音乐/铃.mp3"));
        QCOMPARE(adapter.GetCell(TLogCell::LimitEndDate, 0), kNoLimit);
        QCOMPARE(folder.Dump(QStringLiteral("select count(*) from tb_Log")), QStringLiteral("1"));
    }

    // Today's rows or all, newest first, numbered from 1; the model stays consistent through every refill.
    void showLogTodayOrAllNewestFirst() {
        TTestFolder folder;
        TFixedClock clock(QDateTime(QDate(2016, 3, 28), QTime(7, 0, 0)));
        TVirtualTreeAdapter adapter(true);
        SetupLogColumns(adapter);
        QAbstractItemModelTester tester(adapter.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        TRunLog log(adapter, clock);
        QSignalSpy tips(&log, &TRunLog::LogTipChanged);
        for (const QString& at : QStringList{"2016-03-27 23:59:59", "2016-03-28 07:31:00", "2016-03-28 00:00:00",
                                             "2016-03-29 00:00:00", "2016-03-28 12:00:00"}) {
            clock.Set(QDateTime::fromString(at, kDateTimeFormat));
            log.AddLog(Plan(at.right(8)), kStatusDone);
        }
        clock.Set(QDateTime(QDate(2016, 3, 28), QTime(13, 0, 0)));
        log.ShowLog(true);
        QCOMPARE(Column(adapter, TLogCell::CreateTime),
                 (QStringList{"2016-03-28 12:00:00", "2016-03-28 07:31:00", "2016-03-28 00:00:00"}));
        QCOMPARE(Column(adapter, TLogCell::No), (QStringList{"1", "2", "3"}));
        QCOMPARE(log.LogTip(), TRunLog::kTodayTip);
        log.ShowLog(false);
        QCOMPARE(Column(adapter, TLogCell::PlanName),
                 (QStringList{"00:00:00", "12:00:00", "07:31:00", "00:00:00", "23:59:59"}));
        QCOMPARE(Column(adapter, TLogCell::No), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(log.LogTip(), TRunLog::kAllTip);
        QCOMPARE(tips.count(), 2);
        // A day without rows empties the list.
        clock.Set(QDateTime(QDate(2016, 4, 1), QTime(8, 0, 0)));
        log.ShowLog(true);
        QCOMPARE(adapter.RowCount(), 0);
    }

    void deleteAllLogEmptiesTableAndList() {
        TTestFolder folder;
        TFixedClock clock(QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0)));
        TVirtualTreeAdapter adapter(true);
        SetupLogColumns(adapter);
        QAbstractItemModelTester tester(adapter.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        TRunLog log(adapter, clock);
        log.AddLog(Plan(QStringLiteral("a")), kStatusDone);
        log.AddLog(Plan(QStringLiteral("b")), kStatusUserStopped);
        log.ShowLog(false);
        QCOMPARE(adapter.RowCount(), 2);
        log.DeleteAllLog();
        QCOMPARE(adapter.RowCount(), 0);
        QCOMPARE(folder.Dump(QStringLiteral("select count(*) from tb_Log")), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestRunLog)
#include "tst_runlog.moc"
