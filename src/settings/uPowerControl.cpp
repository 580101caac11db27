#include "uPowerControl.h"

#include "IniHelper.h"
#include "uClock.h"
#include "uErrorLog.h"
#include "uMessages.h"
#include "uRecords.h"
#include "uSettingsKeys.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace {

const QString kShutdownProgram = QStringLiteral("shutdown");

// A forced power-off and a reboot, each a minute from now, and the abort of a pending one.
const QStringList kShutdownArgs = {QStringLiteral("-P"), QStringLiteral("+1")};
const QStringList kRestartArgs = {QStringLiteral("-r"), QStringLiteral("+1")};
const QStringList kAbortArgs = {QStringLiteral("-c")};

const QString kShutdownQuestion =
    QStringLiteral("您设置了【定时关机】功能\r\r电脑将在【一分钟内关闭】\r\r如须取消这次关机操作，请选择【否】 ");
const QString kRestartQuestion =
    QStringLiteral("您设置了【定时重启】功能\r\r电脑将在【一分钟内重启】\r\r如须取消这次重启操作，请选择【否】 ");

bool Due(const QTime& now, bool on1, const QTime& time1, bool on2, const QTime& time2, bool on3, const QTime& time3) {
    return (on1 && time1 == now) || (on2 && time2 == now) || (on3 && time3 == now);
}

} // namespace

QStringList SystemCommandFolders() {
    return {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
            QStringLiteral("/usr/local/bin"),  QStringLiteral("/usr/bin"),  QStringLiteral("/bin")};
}

QString FindSystemCommand(const QString& name, const QStringList& folders) {
    return QStandardPaths::findExecutable(name, folders);
}

TProcessLauncher::TProcessLauncher(QStringList folders) : FFolders(std::move(folders)) {}

TProcessLauncher::~TProcessLauncher() {
    // A command still running at exit keeps running: ending it could cancel the shutdown it was asked for. Its
    // QProcess is never deleted (that would kill the command); the list keeps it reachable to the end.
    static auto* const stillRunning = new std::vector<QProcess*>;
    for (QProcess* process : FOwner.findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->disconnect();
        process->setParent(nullptr);
        stillRunning->push_back(process);
    }
}

void TProcessLauncher::Start(const QString& program, const QStringList& args) {
    Enqueue({program, args, false});
}

void TProcessLauncher::StartBeforeNext(const QString& program, const QStringList& args) {
    Enqueue({program, args, true});
}

void TProcessLauncher::Enqueue(TCommand command) {
    FQueue.push_back(std::move(command));
    StartQueued();
}

void TProcessLauncher::StartQueued() {
    while (FBlocking == 0 && !FQueue.empty()) {
        const TCommand command = std::move(FQueue.front());
        FQueue.pop_front();
        Launch(command);
    }
}

void TProcessLauncher::Launch(const TCommand& command) {
    const QString line = (QStringList{command.Program} + command.Args).join(u' ');
    ++FRunning;
    if (command.BeforeNext)
        ++FBlocking;
    auto* process = new QProcess(&FOwner);
    const QString path = FindSystemCommand(command.Program, FFolders);
    if (path.isEmpty()) {
        // Reported from the event loop like every other outcome, never inside the caller.
        const QString failure = QStringLiteral("无法执行“%1”：在 %2 中都找不到 %3。")
                                    .arg(line, FFolders.join(QStringLiteral("、")), command.Program);
        QMetaObject::invokeMethod(
            process, [this, process, beforeNext = command.BeforeNext, failure] { Ended(process, beforeNext, failure); },
            Qt::QueuedConnection);
        return;
    }
    process->setProgram(path);
    process->setArguments(command.Args);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [this, process, beforeNext = command.BeforeNext, line](QProcess::ProcessError error) {
                         // Only a failed start ends the process's story here; other errors end in finished.
                         if (error == QProcess::FailedToStart)
                             Ended(process, beforeNext,
                                   QStringLiteral("无法启动“%1”：%2").arg(line, process->errorString()));
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [this, process, beforeNext = command.BeforeNext, line](int exitCode, QProcess::ExitStatus status) {
                         const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
                         QString failure;
                         if (status == QProcess::CrashExit)
                             failure = QStringLiteral("“%1”异常终止。").arg(line);
                         else if (exitCode != 0)
                             failure = QStringLiteral("“%1”执行失败（退出码 %2）。").arg(line).arg(exitCode);
                         if (!failure.isEmpty() && !output.isEmpty())
                             failure += QLatin1Char('\n') + output;
                         Ended(process, beforeNext, failure);
                     });
    process->start();
}

void TProcessLauncher::Ended(QProcess* process, bool beforeNext, const QString& failure) {
    process->disconnect();
    process->deleteLater();
    --FRunning;
    if (beforeNext)
        --FBlocking;
    if (!failure.isEmpty())
        ReportFailure(failure);
    StartQueued();
}

bool ReadSwitchSetting(const TIniFile& ini, const QString& key) {
    return ini.ReadBool(kSettingsSection, key, false);
}

QTime ReadTimeSetting(const TIniFile& ini, const QString& key) {
    return ini.ReadTime(kSettingsSection, key, QTime(0, 0, 0));
}

TPowerSettings ReadPowerSettings() {
    return ReadPowerSettings(TIniFile(kConfigFile));
}

TPowerSettings ReadPowerSettings(const TIniFile& ini) {
    TPowerSettings s;
    bool* const switches[] = {&s.FShutdown1, &s.FShutdown2, &s.FShutdown3, &s.FRestart1, &s.FRestart2, &s.FRestart3};
    QTime* const times[] = {&s.FShutTime1, &s.FShutTime2, &s.FShutTime3, &s.FRestTime1, &s.FRestTime2, &s.FRestTime3};
    for (size_t i = 0; i < kTimeSwitchKeys.size(); ++i) {
        *switches[i] = ReadSwitchSetting(ini, kTimeSwitchKeys[i].SwitchKey);
        *times[i] = ReadTimeSetting(ini, kTimeSwitchKeys[i].TimeKey);
    }
    return s;
}

bool ReadCatchUpSetting(const TIniFile& ini) {
    return ReadSwitchSetting(ini, kCatchUpKey);
}

bool ReadCatchUpSetting() {
    return ReadCatchUpSetting(TIniFile(kConfigFile));
}

QString ReadOutputDeviceSetting(const TIniFile& ini) {
    return ini.ReadString(kSettingsSection, kOutputDeviceKey, QString()).trimmed();
}

QString ReadOutputDeviceSetting() {
    return ReadOutputDeviceSetting(TIniFile(kConfigFile));
}

int ReadOutputDelaySetting(const TIniFile& ini) {
    return ReadIntSetting(ini, kOutputDelayKey, 0, kMaxOutputDelayMs, 0);
}

int ReadOutputDelaySetting() {
    return ReadOutputDelaySetting(TIniFile(kConfigFile));
}

TShutdownTimer::TShutdownTimer(const TClock& clock, TCommandLauncher& launcher) : FClock(clock), FLauncher(launcher) {
    // The outcome comes in long after the tick that started the command; it is reported as a tick would, without
    // waiting for a person.
    FLauncher.SetFailureHandler([](const QString& message) {
        RunUnattended(QStringLiteral("关机重启"), [&message] { Messages().ShowError(message); });
    });
}

void TShutdownTimer::LoadPowerSettings() {
    LoadPowerSettings(TIniFile(kConfigFile));
}

void TShutdownTimer::LoadPowerSettings(const TIniFile& ini) {
    FSettings = ReadPowerSettings(ini);
}

void TShutdownTimer::Tick() {
    // To the second, as the times are kept.
    const QTime clock = FClock.Now().time();
    const QTime now(clock.hour(), clock.minute(), clock.second());
    // Fields are read afresh for each check: a save during the first question counts for the second.
    const TPowerSettings& s = FSettings;
    if (Due(now, s.FShutdown1, s.FShutTime1, s.FShutdown2, s.FShutTime2, s.FShutdown3, s.FShutTime3)) {
        if (FBeforePowerOff)
            FBeforePowerOff();
        Fire(QStringLiteral("定时关机"), kShutdownArgs, kShutdownQuestion);
    }
    if (Due(now, s.FRestart1, s.FRestTime1, s.FRestart2, s.FRestTime2, s.FRestart3, s.FRestTime3))
        Fire(QStringLiteral("定时重启"), kRestartArgs, kRestartQuestion);
}

void TShutdownTimer::Fire(const QString& what, const QStringList& args, const QString& question) {
    // A machine found off in the morning can be told from one that failed: the log says who turned it off.
    LogEvent(what, QStringLiteral("%1：%2 %3，一分钟后执行").arg(what, kShutdownProgram, args.join(QLatin1Char(' '))));
    // The command goes first, so the system's countdown runs while the question waits.
    FLauncher.Start(kShutdownProgram, args);
    // The question does not hold up the schedule: bells ring on while it waits, and the system's
    // countdown goes ahead unless 否 is chosen.
    // A shutdown or restart started in the same second must not run before the abort has ended, or the abort
    // could cancel it.
    Messages().AskLater(question, [&launcher = FLauncher, what](bool yes) {
        if (yes)
            return;
        LogEvent(what, QStringLiteral("%1：已选择【否】，取消").arg(what));
        launcher.StartBeforeNext(kShutdownProgram, kAbortArgs);
    });
}
