#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <deque>
#include <functional>

class QProcess;
class TIniFile;
class TClock;

// Starts system commands without a shell and without waiting for them. A command that cannot be found, cannot
// be started or ends with an error is reported later, from the event loop, through the failure handler.
class TCommandLauncher {
public:
    using TFailureHandler = std::function<void(const QString& message)>;

    virtual ~TCommandLauncher() = default;
    virtual void Start(const QString& program, const QStringList& args) = 0;
    // As Start, but commands started after this one wait until it has ended.
    virtual void StartBeforeNext(const QString& program, const QStringList& args) { Start(program, args); }

    void SetFailureHandler(TFailureHandler handler) { FOnFailure = std::move(handler); }

protected:
    void ReportFailure(const QString& message) const {
        if (FOnFailure)
            FOnFailure(message);
    }

private:
    TFailureHandler FOnFailure;
};

// The folders searched for system commands, in order: the sbin folders (not on a normal user's PATH) first.
QStringList SystemCommandFolders();
// The full path of the executable `name` in the first of `folders` that holds one; empty when none does.
QString FindSystemCommand(const QString& name, const QStringList& folders);

// The real launcher: one process per command, watched through its signals, so the user-interface thread never
// waits for it. A command that ends with a non-zero exit code or a crash counts as failed.
class TProcessLauncher final : public TCommandLauncher {
public:
    explicit TProcessLauncher(QStringList folders = SystemCommandFolders());
    ~TProcessLauncher() override;
    TProcessLauncher(const TProcessLauncher&) = delete;
    TProcessLauncher& operator=(const TProcessLauncher&) = delete;

    void Start(const QString& program, const QStringList& args) override;
    void StartBeforeNext(const QString& program, const QStringList& args) override;

    // Commands started and not yet ended, and commands still held back.
    int Pending() const { return FRunning + static_cast<int>(FQueue.size()); }

private:
    struct TCommand {
        QString Program;
        QStringList Args;
        bool BeforeNext = false;
    };
    void Enqueue(TCommand command);
    void StartQueued();
    void Launch(const TCommand& command);
    void Ended(QProcess* process, bool beforeNext, const QString& failure);

    QStringList FFolders;
    QObject FOwner; // parent of the running processes
    std::deque<TCommand> FQueue;
    int FRunning = 0;
    int FBlocking = 0; // running commands that later ones wait for
};

// The shutdown and restart settings as stored: switches, and times read as the settings window shows them
// (ReadTimeSetting). Default-constructed (all off, times invalid) until the first load.
struct TPowerSettings {
    bool FShutdown1 = false;
    bool FShutdown2 = false;
    bool FShutdown3 = false;
    QTime FShutTime1;
    QTime FShutTime2;
    QTime FShutTime3;
    bool FRestart1 = false;
    bool FRestart2 = false;
    bool FRestart3 = false;
    QTime FRestTime1;
    QTime FRestTime2;
    QTime FRestTime3;
};

// Reads the twelve keys of section "Main" of the settings file in one reading (switches default off, times
// 00:00:00).
TPowerSettings ReadPowerSettings();
// The same from a reading of the settings file made by the caller (one reading for all the keys it loads).
TPowerSettings ReadPowerSettings(const TIniFile& ini);

// Shuts the computer down or restarts it at the set times of day, after a confirmation that can abort.
// The main window owns one, calls LoadPowerSettings at start-up and after each save of the settings
// window, and Tick once a second. A command that fails is shown with ShowError.
class TShutdownTimer {
public:
    TShutdownTimer(const TClock& clock, TCommandLauncher& launcher);

    void LoadPowerSettings();
    void LoadPowerSettings(const TIniFile& ini);
    const TPowerSettings& Settings() const { return FSettings; }
    // Called as a timed shutdown is started, before its question (the wake alarm is set for the next bell).
    void SetBeforePowerOff(std::function<void()> hook) { FBeforePowerOff = std::move(hook); }

    // One tick: the shutdown check, then the restart check, both against one reading of the clock.
    // The confirmation is asked without waiting for the answer.
    void Tick();

private:
    // `what` (定时关机, 定时重启) names it in the error log, where each one and its cancelling are kept.
    void Fire(const QString& what, const QStringList& args, const QString& question);

    const TClock& FClock;
    TCommandLauncher& FLauncher;
    TPowerSettings FSettings;
    std::function<void()> FBeforePowerOff;
};
