#pragma once

#include <QString>
#include <QStringList>

class TClock;

// Starts a system command without a shell and without waiting for it; the outcome is not looked at.
class TCommandLauncher {
public:
    virtual ~TCommandLauncher() = default;
    virtual void Start(const QString& program, const QStringList& args) = 0;
};

// The real launcher: a detached process.
class TProcessLauncher final : public TCommandLauncher {
public:
    void Start(const QString& program, const QStringList& args) override;
};

// The shutdown and restart settings as stored: switches, and times as raw text, never parsed.
// Default-constructed (all off) until the first load.
struct TPowerSettings {
    bool FShutdown1 = false;
    bool FShutdown2 = false;
    bool FShutdown3 = false;
    QString FShutTime1;
    QString FShutTime2;
    QString FShutTime3;
    bool FRestart1 = false;
    bool FRestart2 = false;
    bool FRestart3 = false;
    QString FRestTime1;
    QString FRestTime2;
    QString FRestTime3;
};

// Reads the twelve keys of section "Main" of the settings file (switches default off, times "00:00:00").
TPowerSettings ReadPowerSettings();

// Shuts the computer down or restarts it at the set times of day, after a confirmation that can abort.
// The main window owns one, calls LoadPowerSettings at start-up and after each save of the settings
// window, and Tick once a second.
class TShutdownTimer {
public:
    TShutdownTimer(const TClock& clock, TCommandLauncher& launcher);

    void LoadPowerSettings();
    const TPowerSettings& Settings() const { return FSettings; }

    // One tick: the shutdown check, then the restart check, both against one reading of the clock.
    // The confirmation is asked without waiting for the answer.
    void Tick();

private:
    void Fire(const QStringList& args, const QString& question);

    const TClock& FClock;
    TCommandLauncher& FLauncher;
    TPowerSettings FSettings;
};
