#include "uPowerControl.h"

#include "IniHelper.h"
#include "uClock.h"
#include "uMessages.h"

#include <QProcess>

namespace {

const QString kSection = QStringLiteral("Main");
const QString kShutdownProgram = QStringLiteral("shutdown");

// A forced power-off and a reboot, each a minute from now, and the abort of a pending one.
const QStringList kShutdownArgs = {QStringLiteral("-P"), QStringLiteral("+1")};
const QStringList kRestartArgs = {QStringLiteral("-r"), QStringLiteral("+1")};
const QStringList kAbortArgs = {QStringLiteral("-c")};

const QString kShutdownQuestion =
    QStringLiteral("您设置了【定时关机】功能\r\r电脑将在【一分钟内关闭】\r\r如须取消这次关机操作，请选择【否】 ");
const QString kRestartQuestion =
    QStringLiteral("您设置了【定时重启】功能\r\r电脑将在【一分钟内重启】\r\r如须取消这次重启操作，请选择【否】 ");

bool ReadSwitch(const QString& key) {
    return IniReadBool(kSection, key, false, kConfigFile);
}

QString ReadTime(const QString& key) {
    return IniReadString(kSection, key, QStringLiteral("00:00:00"), kConfigFile);
}

bool Due(const QString& now, bool on1, const QString& time1, bool on2, const QString& time2, bool on3,
         const QString& time3) {
    return (on1 && time1 == now) || (on2 && time2 == now) || (on3 && time3 == now);
}

} // namespace

void TProcessLauncher::Start(const QString& program, const QStringList& args) {
    QProcess::startDetached(program, args);
}

TPowerSettings ReadPowerSettings() {
    TPowerSettings s;
    s.FShutdown1 = ReadSwitch(QStringLiteral("Shutdown1"));
    s.FShutdown2 = ReadSwitch(QStringLiteral("Shutdown2"));
    s.FShutdown3 = ReadSwitch(QStringLiteral("Shutdown3"));
    s.FShutTime1 = ReadTime(QStringLiteral("ShutTime1"));
    s.FShutTime2 = ReadTime(QStringLiteral("ShutTime2"));
    s.FShutTime3 = ReadTime(QStringLiteral("ShutTime3"));
    s.FRestart1 = ReadSwitch(QStringLiteral("Restart1"));
    s.FRestart2 = ReadSwitch(QStringLiteral("Restart2"));
    s.FRestart3 = ReadSwitch(QStringLiteral("Restart3"));
    s.FRestTime1 = ReadTime(QStringLiteral("RestTime1"));
    s.FRestTime2 = ReadTime(QStringLiteral("RestTime2"));
    s.FRestTime3 = ReadTime(QStringLiteral("RestTime3"));
    return s;
}

TShutdownTimer::TShutdownTimer(const TClock& clock, TCommandLauncher& launcher) : FClock(clock), FLauncher(launcher) {}

void TShutdownTimer::LoadPowerSettings() {
    FSettings = ReadPowerSettings();
}

void TShutdownTimer::Tick() {
    const QString now = FClock.Now().time().toString(QStringLiteral("HH:mm:ss"));
    // Fields are read afresh for each check: a save during the first question counts for the second.
    const TPowerSettings& s = FSettings;
    if (Due(now, s.FShutdown1, s.FShutTime1, s.FShutdown2, s.FShutTime2, s.FShutdown3, s.FShutTime3))
        Fire(kShutdownArgs, kShutdownQuestion);
    if (Due(now, s.FRestart1, s.FRestTime1, s.FRestart2, s.FRestTime2, s.FRestart3, s.FRestTime3))
        Fire(kRestartArgs, kRestartQuestion);
}

void TShutdownTimer::Fire(const QStringList& args, const QString& question) {
    // The command goes first, so the system's countdown runs while the question waits.
    FLauncher.Start(kShutdownProgram, args);
    // The question does not hold up the schedule: bells ring on while it waits, and the system's
    // countdown goes ahead unless 否 is chosen.
    Messages().AskLater(question, [&launcher = FLauncher](bool yes) {
        if (!yes)
            launcher.Start(kShutdownProgram, kAbortArgs);
    });
}
