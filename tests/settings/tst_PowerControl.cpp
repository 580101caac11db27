#include "SettingsTestFolder.h"
#include "uClock.h"
#include "uMessages.h"
#include "uPowerControl.h"

#include <QFileInfo>
#include <QTest>

#include <optional>

namespace {

// Records command lines, interleaved with the questions asked before each, so the order shows.
class TRecordingLauncher final : public TCommandLauncher {
public:
    explicit TRecordingLauncher(TRecordingMessages& messages) : FMessages(messages) {}
    void Start(const QString& program, const QStringList& args) override {
        Flush();
        FEvents << (QStringList{program} + args).join(u' ');
    }
    QStringList Events() {
        Flush();
        return FEvents;
    }

private:
    void Flush() {
        for (; FSeen < FMessages.Shown().size(); ++FSeen)
            FEvents << FMessages.Shown()[FSeen].Kind + QStringLiteral(": ") + FMessages.Shown()[FSeen].Text;
    }
    TRecordingMessages& FMessages;
    size_t FSeen = 0;
    QStringList FEvents;
};

const QString kShutdown = QStringLiteral("shutdown -P +1");
const QString kRestart = QStringLiteral("shutdown -r +1");
const QString kAbort = QStringLiteral("shutdown -c");
const QString kAskShutdown = QStringLiteral(
    "confirm: 您设置了【定时关机】功能\r\r电脑将在【一分钟内关闭】\r\r如须取消这次关机操作，请选择【否】 ");
const QString kAskRestart = QStringLiteral(
    "confirm: 您设置了【定时重启】功能\r\r电脑将在【一分钟内重启】\r\r如须取消这次重启操作，请选择【否】 ");

} // namespace

class TestPowerControl : public QObject {
    Q_OBJECT

private slots:
    void init() { FFolder.emplace(); }
    void cleanup() { FFolder.reset(); }

    void tick_data();
    void tick();
    void loadReadsStoredTexts();
    void processLauncherStartsWithoutShell();

private:
    std::optional<TSettingsTestFolder> FFolder;
};

void TestPowerControl::tick_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("load");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("answers"); // y = 是, n = 否, one per question
    QTest::addColumn<QStringList>("events");

    const QByteArray both("[Main]\nShutdown1=-1\nShutTime1=22:30:00\nRestart2=-1\nRestTime2=22:30:00\n");
    const QTime evening(22, 30, 0);
    QTest::newRow("shutdown and restart at one time, 是 是")
        << both << true << evening << "yy" << QStringList{kShutdown, kAskShutdown, kRestart, kAskRestart};
    QTest::newRow("shutdown and restart at one time, 否 否")
        << both << true << evening << "nn"
        << QStringList{kShutdown, kAskShutdown, kAbort, kRestart, kAskRestart, kAbort};
    QTest::newRow("shutdown 否, restart 是")
        << both << true << evening << "ny" << QStringList{kShutdown, kAskShutdown, kAbort, kRestart, kAskRestart};
    QTest::newRow("a second later nothing") << both << true << QTime(22, 30, 1) << "" << QStringList{};
    QTest::newRow("not before the first load") << both << false << evening << "" << QStringList{};
    QTest::newRow("switch on, time key missing, at midnight")
        << QByteArray("[Main]\nShutdown3=-1\nRestart1=-1\n") << true << QTime(0, 0, 0) << "nn"
        << QStringList{kShutdown, kAskShutdown, kAbort, kRestart, kAskRestart, kAbort};
    QTest::newRow("switches missing, at midnight")
        << QByteArray("[Main]\n") << true << QTime(0, 0, 0) << "" << QStringList{};
    QTest::newRow("time without leading zero never fires")
        << QByteArray("[Main]\nShutdown1=-1\nShutTime1=8:30:00\n") << true << QTime(8, 30, 0) << "" << QStringList{};
    QTest::newRow("same time twice asks once")
        << QByteArray("[Main]\nRestart1=-1\nRestTime1=06:00:00\nRestart3=-1\nRestTime3=06:00:00\n") << true
        << QTime(6, 0, 0) << "y" << QStringList{kRestart, kAskRestart};
    QTest::newRow("time set, switch off")
        << QByteArray("[Main]\nShutdown2=0\nShutTime2=22:30:00\n") << true << evening << "" << QStringList{};
    QTest::newRow("any non-zero switch, any letter case")
        << QByteArray("[MAIN]\r\nSHUTDOWN2=1\r\nshuttime2=22:30:00\r\n") << true << evening << "y"
        << QStringList{kShutdown, kAskShutdown};
}

void TestPowerControl::tick() {
    QFETCH(QByteArray, config);
    QFETCH(bool, load);
    QFETCH(QTime, now);
    QFETCH(QString, answers);
    QFETCH(QStringList, events);

    QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), config));
    TScopedRecordingMessages messages;
    for (const QChar answer : answers)
        messages->QueueAnswer(answer == u'y');
    TRecordingLauncher launcher(messages.Get());
    const TFixedClock clock(QDateTime(QDate(2024, 5, 1), now));
    TShutdownTimer timer(clock, launcher);
    if (load)
        timer.LoadPowerSettings();

    timer.Tick();
    QCOMPARE(launcher.Events(), events);
}

void TestPowerControl::loadReadsStoredTexts() {
    // Times are kept as stored; missing ones read "00:00:00".
    QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), "[Main]\nShutdown2=-1\nShutTime2=8:30:00\nRestTime3=abc\n"));
    TRecordingMessages unused;
    TRecordingLauncher launcher(unused);
    const TFixedClock clock;
    TShutdownTimer timer(clock, launcher);
    QVERIFY(timer.Settings().FShutTime1.isEmpty());
    timer.LoadPowerSettings();
    const TPowerSettings& s = timer.Settings();
    QCOMPARE(QList<bool>({s.FShutdown1, s.FShutdown2, s.FShutdown3, s.FRestart1, s.FRestart2, s.FRestart3}),
             QList<bool>({false, true, false, false, false, false}));
    QCOMPARE(QStringList({s.FShutTime1, s.FShutTime2, s.FShutTime3, s.FRestTime1, s.FRestTime2, s.FRestTime3}),
             QStringList({QStringLiteral("00:00:00"), QStringLiteral("8:30:00"), QStringLiteral("00:00:00"),
                          QStringLiteral("00:00:00"), QStringLiteral("00:00:00"), QStringLiteral("abc")}));
}

void TestPowerControl::processLauncherStartsWithoutShell() {
    // A harmless program stands in for shutdown: a shell would expand $HOME and split at the blank.
    const QString target = FFolder->Path(QStringLiteral("$HOME 定时"));
    TProcessLauncher launcher;
    launcher.Start(QStringLiteral("touch"), {target});
    QTRY_VERIFY(QFileInfo::exists(target));
}

int RunPowerControlTests(int argc, char** argv) {
    TestPowerControl test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PowerControl.moc"
