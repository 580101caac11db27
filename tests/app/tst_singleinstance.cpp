// One copy per Data folder: the lock, the show request, and a lock left by a killed copy.
#include "uSingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kHolder = QStringLiteral(VELTO_BIN_DIR "/instance_holder");

// Waits for the holder to print `line`.
bool Printed(QProcess& holder, const QByteArray& line, QByteArray& seen) {
    QElapsedTimer waited;
    waited.start();
    while (!seen.contains(line) && waited.elapsed() < 5000) {
        holder.waitForReadyRead(100);
        seen += holder.readAllStandardOutput();
    }
    return seen.contains(line);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(FDir.isValid());
        QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("Data")));
        QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("other/Data")));
        FData = FDir.filePath(QStringLiteral("Data"));
    }

    void secondStartIsRefusedAndShowsTheFirst_data() {
        QTest::addColumn<QString>("secondPath");
        QTest::newRow("same path") << QStringLiteral("Data");
        QTest::newRow("path through ..") << QStringLiteral("other/../Data/");
        QTest::newRow("symbolic link") << QStringLiteral("link");
    }

    void secondStartIsRefusedAndShowsTheFirst() {
        QFETCH(QString, secondPath);
        QFile::link(FData, FDir.filePath(QStringLiteral("link")));
        const QString second = FDir.filePath(secondPath);
        QCOMPARE(TSingleInstance::ServerName(second), TSingleInstance::ServerName(FData));
        {
            TSingleInstance first(FData);
            QVERIFY(first.Claim());
            QSignalSpy shown(&first, &TSingleInstance::ShowRequested);
            TSingleInstance again(second);
            QVERIFY(!again.Claim());
            QVERIFY(shown.wait(2000));
            QTest::qWait(100);
            QCOMPARE(shown.count(), 1);
        }
        // Gone, the first copy leaves the folder to the next start.
        TSingleInstance next(second);
        QVERIFY(next.Claim());
    }

    void otherFolderIsAnotherCopy() {
        TSingleInstance first(FData);
        QVERIFY(first.Claim());
        QSignalSpy shown(&first, &TSingleInstance::ShowRequested);
        const QString other = FDir.filePath(QStringLiteral("other/Data"));
        QVERIFY(TSingleInstance::ServerName(other) != TSingleInstance::ServerName(FData));
        TSingleInstance second(other);
        QVERIFY(second.Claim());
        QTest::qWait(200);
        QCOMPARE(shown.count(), 0);
    }

    void lockOfAKilledCopyIsTakenOver() {
        QProcess holder;
        holder.start(kHolder, {FData});
        QVERIFY(holder.waitForStarted());
        QByteArray seen;
        QVERIFY(Printed(holder, "claimed\n", seen));

        // Another process holds the folder: refused, and the request reaches it.
        {
            TSingleInstance refused(FData);
            QVERIFY(!refused.Claim());
        }
        QVERIFY(Printed(holder, "shown\n", seen));

        // Killed, it leaves its lock file and its socket behind.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY(QFile::exists(FDir.filePath(QStringLiteral("Data/veltoTimingPlayMusic.lock"))));
        TSingleInstance successor(FData);
        QVERIFY(successor.Claim());
        // The successor answers the next start itself.
        QSignalSpy shown(&successor, &TSingleInstance::ShowRequested);
        QProcess late;
        late.start(kHolder, {FData});
        QVERIFY(late.waitForStarted());
        QVERIFY(shown.wait(3000));
        // The shown signal may have let the event loop see it end already.
        QVERIFY(late.state() == QProcess::NotRunning || late.waitForFinished(3000));
        QCOMPARE(late.exitCode(), 0);
        QCOMPARE(late.readAllStandardOutput(), QByteArray("refused\n"));
        QTest::qWait(100);
        QCOMPARE(shown.count(), 1);
    }

private:
    QTemporaryDir FDir;
    QString FData;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
