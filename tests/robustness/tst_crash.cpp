// Killing a writer at random moments never corrupts the database nor loses a row whose statement returned.
#include "TSQLiteDatabase.h"
#include "SqliteHelper.h"
#include "uTestFolder.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

class TestCrash : public QObject {
    Q_OBJECT

private slots:
    void killedWritersLeaveAnIntactDatabase() {
        TTestFolder folder;
        // A fixed seed makes the kill moments repeat from run to run.
        QRandomGenerator random(20161213);
        QStringList returned;
        for (int round = 0; round < 25; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(VELTO_BIN_DIR "/store_probe"), {folder.Path(), QStringLiteral("write")});
            QVERIFY(writer.waitForStarted());
            // bounded's upper end is exclusive, so each writer lives 20 to 399 ms before the kill.
            QTest::qWait(int(random.bounded(20, 400)));
            writer.kill();
            QVERIFY(writer.waitForFinished());
            // The probe prints a line only after its insert returned true, so each line names a
            // row that had been committed before the kill.
            returned += QString::fromUtf8(writer.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        // More than 50 rows over 25 rounds shows that the kills mostly struck mid-stream, not
        // before the first insert.
        QVERIFY2(returned.size() > 50, qPrintable(QString::number(returned.size())));

        QCOMPARE(folder.Dump(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QStringList stored;
        // Rebuilds "table name" strings in the probe's own output format. Dump joins the rows with
        // '|'.
        for (const auto& [table, sql] : {std::pair{"plan", "select PlanName from tb_Plan"},
                                         std::pair{"holiday", "select HolidayName from tb_Holiday"},
                                         std::pair{"log", "select PlanName from tb_Log"}})
            for (const QString& name : folder.Dump(QString::fromLatin1(sql)).split(QLatin1Char('|')))
                stored << QString::fromLatin1(table) + QLatin1Char(' ') + name;
        for (const QString& row : returned)
            QVERIFY2(stored.contains(row), qPrintable(row));
    }
};

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
