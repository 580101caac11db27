/*
 * Tests the timed shutdown and restart logic, the reading of output settings, and the launching
 * and locating of system commands. TRecordingLauncher interleaves command lines with the questions
 * shown before each one, so a test can compare their exact order. Other tests run TProcessLauncher
 * on small scripts in a fresh folder; these log begin and end lines, so overlaps and failures show
 * in the log. Every test writes Config.ini first, builds a TShutdownTimer on a fixed clock, calls
 * LoadPowerSettings and then Tick, and checks the events, the error messages and the error log.
 */
#include "SettingsTestFolder.h"
#include "uErrorLog.h"
#include "uFixedClock.h"
#include "uRecordingMessages.h"
#include "uPowerControl.h"
#include "uSettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <optional>

namespace {

// Records command lines, interleaved with the questions asked before each, so the order shows.
class TRecordingLauncher final : public TCommandLauncher {
public:
    // Keeps a reference to messages, so the recorder must outlive this launcher.
    explicit TRecordingLauncher(TRecordingMessages& messages) : FMessages(messages) {}
    // Questions shown since the last call are copied first, so each command line appears after the
    // questions that came before it.
    void Start(const QString& program, const QStringList& args) override {
        Flush();
        FEvents << (QStringList{program} + args).join(u' ');
    }
    // Also copies the questions shown after the last command, e.g. the final confirm when no abort
    // follows.
    QStringList Events() {
        Flush();
        return FEvents;
    }

private:
    void Flush() {
        // FSeen counts the Shown entries already copied; each is written as "kind: text", which is
        // why the kAsk texts below begin with "confirm: ".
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

// Writes an executable stand-in script.
bool WriteScript(const QString& path, const QByteArray& body) {
    // The script gets read, write and execute for its owner only; without the execute bit the
    // launcher cannot run it.
    return TSettingsTestFolder::WriteFile(path, body) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A stand-in `shutdown` that appends "begin ARGS" and "end ARGS" to the log beside it, an abort taking a while;
// it fails with a message when the folder holds a file named "refuse".
QByteArray StandInShutdown() {
    // The log sits next to the script, found from $0, so each test folder keeps its own log; the
    // 0.3 s sleep on -c makes an abort slow enough for overlaps to show.
    return "#!/bin/sh\n"
           "dir=$(dirname \"$0\")\n"
           "echo \"begin $*\" >> \"$dir/log\"\n"
           "[ \"$1\" = -c ] && sleep 0.3\n"
           "echo \"end $*\" >> \"$dir/log\"\n"
           "if [ -e \"$dir/refuse\" ]; then echo 'Failed to set wall message, ignoring: Access denied' >&2; exit 1; "
           "fi\n";
}

} // namespace

class TestPowerControl : public QObject {
    Q_OBJECT

private slots:
    void init() { FFolder.emplace(); }
    void cleanup() { FFolder.reset(); }

    void tick_data();
    void tick();
    void loadReadsStoredTexts();
    void outputSettingsRead_data();
    void outputSettingsRead();
    void processLauncherStartsWithoutShell();
    void findsCommandsInTheFoldersInOrder_data();
    void findsCommandsInTheFoldersInOrder();
    void systemFoldersPutSbinFirst();
    void failuresAreShownAsErrors_data();
    void failuresAreShownAsErrors();
    void abortEndsBeforeTheNextCommandStarts();
    void commandsOverlapWithoutAnAbort();

private:
    std::optional<TSettingsTestFolder> FFolder;
};

void TestPowerControl::tick_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("load");
    QTest::addColumn<QTime>("now");
    // Each character answers one question, in the order the questions are asked.
    QTest::addColumn<QString>("answers"); // y = 是, n = 否, one per question
    QTest::addColumn<QStringList>("events");

    // Shutdown slot 1 and restart slot 2 are both on and both set to 22:30:00.
    const QByteArray both("[Main]\nShutdown1=-1\nShutTime1=22:30:00\nRestart2=-1\nRestTime2=22:30:00\n");
    const QTime evening(22, 30, 0);
    QTest::newRow("shutdown and restart at one time, 是 是")
        << both << true << evening << "yy" << QStringList{kShutdown, kAskShutdown, kRestart, kAskRestart};
    // Each 否 is followed by the abort command before the next command starts.
    QTest::newRow("shutdown and restart at one time, 否 否")
        << both << true << evening << "nn"
        << QStringList{kShutdown, kAskShutdown, kAbort, kRestart, kAskRestart, kAbort};
    QTest::newRow("shutdown 否, restart 是")
        << both << true << evening << "ny" << QStringList{kShutdown, kAskShutdown, kAbort, kRestart, kAskRestart};
    // The check fires only in the second that matches the stored time; one second later nothing
    // runs.
    QTest::newRow("a second later nothing") << both << true << QTime(22, 30, 1) << "" << QStringList{};
    // Without LoadPowerSettings, the matching time does not fire.
    QTest::newRow("not before the first load") << both << false << evening << "" << QStringList{};
    // A switch that is on but has no time key reads 00:00:00, so both Shutdown3 and Restart1 fire
    // at midnight.
    QTest::newRow("switch on, time key missing, at midnight")
        << QByteArray("[Main]\nShutdown3=-1\nRestart1=-1\n") << true << QTime(0, 0, 0) << "nn"
        << QStringList{kShutdown, kAskShutdown, kAbort, kRestart, kAskRestart, kAbort};
    QTest::newRow("switches missing, at midnight")
        << QByteArray("[Main]\n") << true << QTime(0, 0, 0) << "" << QStringList{};
    // The settings window shows 07:00:00 for it: the check fires then too.
    QTest::newRow("one-digit hour fires") << QByteArray("[Main]\nShutdown1=-1\nShutTime1=7:00:00\n") << true
                                          << QTime(7, 0, 0) << "y" << QStringList{kShutdown, kAskShutdown};
    // 7:5:9 reads as 07:05:09, and the 400 ms part of the clock is ignored in the match.
    QTest::newRow("one digit each fires") << QByteArray("[Main]\nRestart2=-1\nRestTime2=7:5:9\n") << true
                                          << QTime(7, 5, 9, 400) << "y" << QStringList{kRestart, kAskRestart};
    QTest::newRow("not a time: midnight, as the window shows it")
        << QByteArray("[Main]\nShutdown1=-1\nShutTime1=7:00\n") << true << QTime(0, 0, 0) << "y"
        << QStringList{kShutdown, kAskShutdown};
    QTest::newRow("hour 24 is no time") << QByteArray("[Main]\nShutdown1=-1\nShutTime1=24:00:00\n") << true
                                        << QTime(0, 0, 0) << "y" << QStringList{kShutdown, kAskShutdown};
    // Two restart slots at one time give a single command and a single question.
    QTest::newRow("same time twice asks once")
        << QByteArray("[Main]\nRestart1=-1\nRestTime1=06:00:00\nRestart3=-1\nRestTime3=06:00:00\n") << true
        << QTime(6, 0, 0) << "y" << QStringList{kRestart, kAskRestart};
    QTest::newRow("time set, switch off")
        << QByteArray("[Main]\nShutdown2=0\nShutTime2=22:30:00\n") << true << evening << "" << QStringList{};
    QTest::newRow("values in double quotes") << QByteArray("[Main]\r\nShutdown1=\"-1\"\r\nShutTime1=\"22:30:00\"\r\n")
                                             << true << evening << "y" << QStringList{kShutdown, kAskShutdown};
    // SHUTDOWN2=1 counts as on, like -1, and the key names match in any case.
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
    // 'y' queues yes; any other character queues no.
    for (const QChar answer : answers)
        messages->QueueAnswer(answer == u'y');
    TRecordingLauncher launcher(messages.Get());
    // The date is fixed; only the time of day changes from row to row.
    const TFixedClock clock(QDateTime(QDate(2024, 5, 1), now));
    TShutdownTimer timer(clock, launcher);
    if (load)
        timer.LoadPowerSettings();

    timer.Tick();
    QCOMPARE(launcher.Events(), events);
    // Each one, and each one cancelled, leaves its line in the error log.
    QFile log(ErrorLogFile());
    // A missing log reads as an empty string, so every count is 0, which matches rows without
    // events.
    const QString lines = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    // The log must hold one line per command actually started, no more.
    QCOMPARE(lines.count(QStringLiteral("定时关机：") + kShutdown), events.count(kShutdown));
    QCOMPARE(lines.count(QStringLiteral("定时重启：") + kRestart), events.count(kRestart));
    QCOMPARE(lines.count(QStringLiteral("已选择【否】，取消")), events.count(kAbort));
}

void TestPowerControl::loadReadsStoredTexts() {
    // Times are read as the settings window reads them; missing ones and texts that are no time read 00:00:00.
    QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), "[Main]\nShutdown2=-1\nShutTime2=8:30:00\nRestTime3=abc\n"));
    // This recorder sees no questions, because Tick is never called here.
    TRecordingMessages unused;
    TRecordingLauncher launcher(unused);
    const TFixedClock clock;
    TShutdownTimer timer(clock, launcher);
    // Before loading, the times are invalid, not midnight, so the 00:00 values below come from
    // LoadPowerSettings itself.
    QVERIFY(!timer.Settings().FShutTime1.isValid());
    timer.LoadPowerSettings();
    const TPowerSettings& s = timer.Settings();
    QCOMPARE(QList<bool>({s.FShutdown1, s.FShutdown2, s.FShutdown3, s.FRestart1, s.FRestart2, s.FRestart3}),
             QList<bool>({false, true, false, false, false, false}));
    // 8:30:00 is read with its one-digit hour; the missing keys and abc give 00:00.
    QCOMPARE(QList<QTime>({s.FShutTime1, s.FShutTime2, s.FShutTime3, s.FRestTime1, s.FRestTime2, s.FRestTime3}),
             QList<QTime>({QTime(0, 0), QTime(8, 30), QTime(0, 0), QTime(0, 0), QTime(0, 0), QTime(0, 0)}));
}

void TestPowerControl::outputSettingsRead_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("delayMs");
    // With no file, the device is empty and the delay is 0.
    QTest::newRow("no file") << QByteArray() << QString() << 0;
    QTest::newRow("keys missing") << QByteArray("[Main]\nCatchUp=-1\n") << QString() << 0;
    QTest::newRow("empty values") << QByteArray("[Main]\nOutputDevice=\nOutputDelay=\n") << QString() << 0;
    QTest::newRow("as saved") << QByteArray("[Main]\nOutputDevice=snapcast_pipe\nOutputDelay=1000\n")
                              << QStringLiteral("snapcast_pipe") << 1000;
    QTest::newRow("blanks around") << QByteArray("[Main]\nOutputDevice= hall \nOutputDelay= 250 \n")
                                   << QStringLiteral("hall") << 250;
    QTest::newRow("delay not a number") << QByteArray("[Main]\nOutputDelay=abc\n") << QString() << 0;
    // A fraction is no whole number of milliseconds and gives 0.
    QTest::newRow("delay with a fraction") << QByteArray("[Main]\nOutputDelay=12.5\n") << QString() << 0;
    // Below the range gives 0, while above the range is cut to kMaxOutputDelayMs.
    QTest::newRow("delay below range") << QByteArray("[Main]\nOutputDelay=-40\n") << QString() << 0;
    QTest::newRow("delay above range") << QByteArray("[Main]\nOutputDelay=99999\n") << QString() << kMaxOutputDelayMs;
}

void TestPowerControl::outputSettingsRead() {
    QFETCH(QByteArray, file);
    QFETCH(QString, device);
    QFETCH(int, delayMs);
    if (!file.isNull())
        QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), file));
    // These readers take no path and read the Config.ini in the program folder that the settings
    // folder set.
    QCOMPARE(ReadOutputDeviceSetting(), device);
    QCOMPARE(ReadOutputDelaySetting(), delayMs);
}

void TestPowerControl::processLauncherStartsWithoutShell() {
    // A harmless program stands in for shutdown: a shell would expand $HOME and split at the blank.
    const QString target = FFolder->Path(QStringLiteral("$HOME 定时"));
    TProcessLauncher launcher;
    launcher.Start(QStringLiteral("touch"), {target});
    // Start returns before the program has run, so QTRY_VERIFY polls until the file appears.
    QTRY_VERIFY(QFileInfo::exists(target));
}

void TestPowerControl::findsCommandsInTheFoldersInOrder_data() {
    // Each entry is a path under the test folder, e.g. bin/shutdown.
    QTest::addColumn<QStringList>("executables"); // folder/name, made executable
    QTest::addColumn<QStringList>("plainFiles");  // folder/name, not executable
    QTest::addColumn<QString>("found");           // folder/name, or empty

    QTest::newRow("only in a bin folder") << QStringList{"bin/shutdown"} << QStringList{} << "bin/shutdown";
    QTest::newRow("sbin before bin") << QStringList{"bin/shutdown", "sbin/shutdown"} << QStringList{}
                                     << "sbin/shutdown";
    // sbin/shutdown exists but is not executable, so the search goes on to bin.
    QTest::newRow("a file that cannot run is passed over")
        << QStringList{"bin/shutdown"} << QStringList{"sbin/shutdown"} << "bin/shutdown";
    QTest::newRow("nowhere") << QStringList{} << QStringList{"sbin/other"} << "";
}

void TestPowerControl::findsCommandsInTheFoldersInOrder() {
    QFETCH(QStringList, executables);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, found);
    // Both folders are made in every row, even when they stay empty.
    QVERIFY(QDir(FFolder->Path({})).mkpath(QStringLiteral("sbin")));
    QVERIFY(QDir(FFolder->Path({})).mkpath(QStringLiteral("bin")));
    for (const QString& file : executables)
        QVERIFY(WriteScript(FFolder->Path(file), "#!/bin/sh\n"));
    for (const QString& file : plainFiles)
        QVERIFY(FFolder->WriteFile(FFolder->Path(file), "#!/bin/sh\n"));
    // The search goes through sbin first, then bin.
    const QStringList folders{FFolder->Path(QStringLiteral("sbin")), FFolder->Path(QStringLiteral("bin"))};
    // An empty expected result is compared as empty and not turned into a path.
    QCOMPARE(FindSystemCommand(QStringLiteral("shutdown"), folders), found.isEmpty() ? found : FFolder->Path(found));
}

void TestPowerControl::systemFoldersPutSbinFirst() {
    // A normal user's PATH has no sbin folder, which is where the system keeps shutdown.
    QCOMPARE(SystemCommandFolders(),
             QStringList({"/usr/local/sbin", "/usr/sbin", "/sbin", "/usr/local/bin", "/usr/bin", "/bin"}));
}

void TestPowerControl::failuresAreShownAsErrors_data() {
    // "missing" writes no script; "broken" writes one whose interpreter line names no existing
    // program, so it cannot start.
    QTest::addColumn<QString>("script"); // what the stand-in is: "ok", "refuse", "missing", "broken"
    QTest::addColumn<QStringList>("errorParts");

    QTest::newRow("runs and succeeds") << "ok" << QStringList{};
    // The error must name the command, its exit code and the text the script wrote to stderr.
    QTest::newRow("no right to shut down") << "refuse" << QStringList{"shutdown -P +1", "退出码 1", "Access denied"};
    QTest::newRow("not found in any folder") << "missing" << QStringList{"shutdown -P +1", "找不到 shutdown"};
    QTest::newRow("cannot be started") << "broken" << QStringList{"无法启动", "shutdown -P +1"};
}

void TestPowerControl::failuresAreShownAsErrors() {
    QFETCH(QString, script);
    QFETCH(QStringList, errorParts);
    const QString folder = FFolder->Path(QStringLiteral("sbin"));
    QVERIFY(QDir().mkpath(folder));
    if (script == "broken")
        QVERIFY(WriteScript(folder + "/shutdown", "#!/no/such/interpreter\n"));
    else if (script != "missing")
        QVERIFY(WriteScript(folder + "/shutdown", StandInShutdown()));
    if (script == "refuse")
        QVERIFY(FFolder->WriteFile(folder + "/refuse", {}));
    QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), "[Main]\nShutdown1=-1\nShutTime1=22:30:00\n"));

    TScopedRecordingMessages messages;
    messages->QueueAnswer(true);
    // The launcher looks for shutdown only in the given folder.
    TProcessLauncher launcher({folder});
    const TFixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(22, 30, 0)));
    TShutdownTimer timer(clock, launcher);
    timer.LoadPowerSettings();
    timer.Tick();
    // Waits until no started process is still outstanding.
    QTRY_COMPARE(launcher.Pending(), 0);
    QTest::qWait(50); // nothing more arrives afterwards

    const QStringList errors = messages->Texts(QStringLiteral("error"));
    if (errorParts.isEmpty()) {
        QCOMPARE(errors, QStringList{});
        // On success, the script ran once, with both its begin and end lines.
        QCOMPARE(FFolder->ReadLines(folder + "/log"), QStringList({"begin -P +1", "end -P +1"}));
        QCOMPARE(FFolder->ReadLines(ErrorLogFile()).size(), 1); // the line that says it was started
        return;
    }
    // A failure gives exactly one error message, however it failed.
    QCOMPARE(errors.size(), 1);
    for (const QString& part : errorParts)
        QVERIFY2(errors.first().contains(part), qPrintable(errors.first()));
    // Nobody may be there when the outcome comes in: the error log keeps it too.
    QStringList logged = FFolder->ReadLines(ErrorLogFile());
    // Beside the line that says the shutdown was started.
    QCOMPARE(logged.size(), 2);
    // The first line of the error log records the start of the shutdown.
    QVERIFY2(logged.first().contains(QStringLiteral("定时关机：shutdown -P +1")), qPrintable(logged.first()));
    logged.removeFirst();
    // The second line carries the [关机重启] tag and the first expected part of the error.
    QVERIFY2(logged.first().contains(QStringLiteral("[关机重启] ")) && logged.first().contains(errorParts.first()),
             qPrintable(logged.first()));
    // The question is asked all the same: the user may still want to know.
    QCOMPARE(messages->Texts(QStringLiteral("confirm")).size(), 1);
}

void TestPowerControl::abortEndsBeforeTheNextCommandStarts() {
    // Shutdown and restart in one second, both answered 否: the restart starts only after the abort has ended.
    const QString folder = FFolder->Path(QStringLiteral("sbin"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(WriteScript(folder + "/shutdown", StandInShutdown()));
    QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(),
                               "[Main]\nShutdown1=-1\nShutTime1=22:30:00\nRestart1=-1\nRestTime1=22:30:00\n"));
    TScopedRecordingMessages messages;
    // Two noes: one for the shutdown question and one for the restart question.
    messages->QueueAnswer(false);
    messages->QueueAnswer(false);
    TProcessLauncher launcher({folder});
    const TFixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(22, 30, 0)));
    TShutdownTimer timer(clock, launcher);
    timer.LoadPowerSettings();
    timer.Tick();
    QTRY_COMPARE(launcher.Pending(), 0);
    QStringList lines = FFolder->ReadLines(folder + "/log");
    // Line positions in the script's log show the order: the restart must begin after the abort's
    // end line.
    const qsizetype abortEnd = lines.indexOf("end -c");
    const qsizetype restartBegin = lines.indexOf("begin -r +1");
    QVERIFY2(abortEnd >= 0 && restartBegin > abortEnd, qPrintable(lines.join(u'|')));
    QCOMPARE(lines.count("begin -c"), 2);
    // Eight lines: shutdown, abort, restart and abort, each with a begin and an end line.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(messages->Texts(QStringLiteral("error")), QStringList{});
}

void TestPowerControl::commandsOverlapWithoutAnAbort() {
    // A command that is not an abort holds nothing back: one that never returns does not block the abort.
    const QString folder = FFolder->Path(QStringLiteral("sbin"));
    QVERIFY(QDir().mkpath(folder));
    // slow runs for one second; fast writes done to the log.
    QVERIFY(WriteScript(folder + "/slow", "#!/bin/sh\nsleep 1\n"));
    QVERIFY(WriteScript(folder + "/fast", "#!/bin/sh\necho done > \"$(dirname \"$0\")/log\"\n"));
    TProcessLauncher launcher({folder});
    launcher.Start(QStringLiteral("slow"), {});
    launcher.Start(QStringLiteral("fast"), {});
    // The wait is capped at 800 ms, below slow's one second, so fast must have finished while slow
    // was still running.
    QTRY_COMPARE_WITH_TIMEOUT(FFolder->ReadLines(folder + "/log"), QStringList{"done"}, 800);
    // slow is still outstanding at that point, then finishes on its own.
    QCOMPARE(launcher.Pending(), 1);
    QTRY_COMPARE(launcher.Pending(), 0);
}

int RunPowerControlTests(int argc, char** argv) {
    TestPowerControl test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PowerControl.moc"
