// The wake alarm helper, which runs as root through pkexec: what it accepts, what it refuses, and that the
// installed copy cannot be pointed at another file. Its test copy writes a temporary file instead of the RTC.
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestWakeHelper : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FWakeFile;

    struct TResult {
        int Exit = -1;
        QString Error;
    };
    TResult Run(const QStringList& args, const QString& wakeFile) const {
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTO_WAKEALARM_FILE"), wakeFile);
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(VELTO_WAKEALARM_TEST_HELPER), args);
        if (!helper.waitForFinished(10000) || helper.exitStatus() != QProcess::NormalExit)
            return {};
        return {helper.exitCode(), QString::fromUtf8(helper.readAllStandardError()).trimmed()};
    }
    QByteArray WakeFileText() const {
        QFile file(FWakeFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    static QString Seconds(qint64 fromNow) { return QString::number(QDateTime::currentSecsSinceEpoch() + fromNow); }

private slots:
    void init() {
        FWakeFile = FDir.filePath(QStringLiteral("wakealarm"));
        QFile file(FWakeFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("untouched");
    }

    void setsAndClears() {
        const QString at = Seconds(3600);
        QCOMPARE(Run({QStringLiteral("set"), at}, FWakeFile).Exit, 0);
        QCOMPARE(WakeFileText(), at.toLatin1());
        QCOMPARE(Run({QStringLiteral("clear")}, FWakeFile).Exit, 0);
        QCOMPARE(WakeFileText(), QByteArray("0"));
    }

    void refusesBadTimes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("says");
        const QString set = QStringLiteral("set");
        QTest::newRow("no arguments") << QStringList{} << 2 << "用法";
        QTest::newRow("set without a time") << QStringList{set} << 2 << "用法";
        QTest::newRow("another command") << QStringList{QStringLiteral("show"), Seconds(3600)} << 2 << "用法";
        QTest::newRow("one argument too many") << QStringList{set, Seconds(3600), QStringLiteral("x")} << 2 << "用法";
        QTest::newRow("clear with a time") << QStringList{QStringLiteral("clear"), Seconds(3600)} << 2 << "用法";
        QTest::newRow("empty") << QStringList{set, QString()} << 2 << "整秒数";
        QTest::newRow("not a number") << QStringList{set, QStringLiteral("tomorrow")} << 2 << "整秒数";
        QTest::newRow("negative") << QStringList{set, QStringLiteral("-") + Seconds(3600)} << 2 << "整秒数";
        QTest::newRow("with a plus") << QStringList{set, QStringLiteral("+") + Seconds(3600)} << 2 << "整秒数";
        QTest::newRow("leading blank") << QStringList{set, QStringLiteral(" ") + Seconds(3600)} << 2 << "整秒数";
        QTest::newRow("trailing newline") << QStringList{set, Seconds(3600) + QStringLiteral("\n")} << 2 << "整秒数";
        QTest::newRow("a second write hidden in it")
            << QStringList{set, Seconds(3600) + QStringLiteral("\n+60")} << 2 << "整秒数";
        QTest::newRow("fraction") << QStringList{set, Seconds(3600) + QStringLiteral(".5")} << 2 << "整秒数";
        QTest::newRow("hexadecimal") << QStringList{set, QStringLiteral("0x70000000")} << 2 << "整秒数";
        QTest::newRow("relative, as rtcwake's +N") << QStringList{set, QStringLiteral("+300")} << 2 << "整秒数";
        QTest::newRow("overflowing") << QStringList{set, QStringLiteral("99999999999999999999")} << 2 << "整秒数";
        QTest::newRow("zero") << QStringList{set, QStringLiteral("0")} << 2 << "已过";
        QTest::newRow("an hour ago") << QStringList{set, Seconds(-3600)} << 2 << "已过";
        QTest::newRow("now") << QStringList{set, Seconds(0)} << 2 << "已过";
        QTest::newRow("more than a year ahead") << QStringList{set, Seconds(368LL * 86400)} << 2 << "太远";
    }
    void refusesBadTimes() {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, says);
        const TResult result = Run(args, FWakeFile);
        QCOMPARE(result.Exit, exit);
        QVERIFY2(result.Error.contains(says), qPrintable(result.Error));
        // Nothing was written: not even the clearing that comes before a set.
        QCOMPARE(WakeFileText(), QByteArray("untouched"));
    }

    void noWakeAlarmIsSaidAndNothingMade() {
        const QString missing = FDir.filePath(QStringLiteral("no-rtc/wakealarm"));
        const TResult result = Run({QStringLiteral("set"), Seconds(3600)}, missing);
        QCOMPARE(result.Exit, 3);
        QVERIFY2(result.Error.contains(QStringLiteral("没有可用的实时时钟唤醒功能")), qPrintable(result.Error));
        QVERIFY(!QFile::exists(missing));
        const QString absent = FDir.filePath(QStringLiteral("absent"));
        QCOMPARE(Run({QStringLiteral("clear")}, absent).Exit, 3);
        QVERIFY(!QFile::exists(absent));
    }

    void followsNoSymbolicLink() {
        const QString link = FDir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(FWakeFile, link));
        const TResult result = Run({QStringLiteral("set"), Seconds(3600)}, link);
        QCOMPARE(result.Exit, 4);
        QCOMPARE(WakeFileText(), QByteArray("untouched"));
    }

    // The installed helper has no way to be pointed elsewhere: the environment variable is not even in it (running
    // it for real would write this machine's RTC).
    void installedCopyHasNoSeam() {
        QFile installed(QStringLiteral(VELTO_WAKEALARM_HELPER_BIN));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QFile test(QStringLiteral(VELTO_WAKEALARM_TEST_HELPER));
        QVERIFY(test.open(QIODevice::ReadOnly));
        const QByteArray seam = "VELTO_WAKEALARM_FILE";
        QVERIFY(test.readAll().contains(seam));
        const QByteArray program = installed.readAll();
        QVERIFY(!program.contains(seam));
        QVERIFY(program.contains("/sys/class/rtc/rtc0/wakealarm"));
    }
};

QTEST_GUILESS_MAIN(TestWakeHelper)
#include "tst_wakehelper.moc"
