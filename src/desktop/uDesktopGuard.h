#pragma once

#include "uSystemBus.h"
#include "uWakeAlarm.h"

#include <QDBusUnixFileDescriptor>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class TClock;
class TSchedule;

// The machine around the bells: keeps the desktop from sleeping while bells remain today or a run plays (a logind
// "block" lock on sleep and idle), sets the real-time clock's wake alarm before the next bell when the system is
// about to sleep (holding a "delay" lock so there is time to do it) or is shut down by 定时关机, and watches whether
// the clock is synchronised. Without a system bus or logind the program runs as before and says so once in the
// error log. Reads the schedule only; Qt Core and Qt D-Bus.
class TDesktopGuard : public QObject {
    Q_OBJECT

public:
    TDesktopGuard(const TClock& clock, const TSchedule& schedule, QObject* parent = nullptr);
    ~TDesktopGuard() override;

    // Joins the system bus (DBUS_SYSTEM_BUS_ADDRESS, or the system's own), takes the delay lock, starts the clock
    // watch, and ticks once a second from now on.
    void Start();
    // The same on the given bus.
    void Start(const QDBusConnection& bus);
    // Takes, renews or lets go of the sleep lock as the schedule wants it now.
    void Tick();

    void SetInhibitEnabled(bool enabled);
    void SetWakeEnabled(bool enabled);
    void SetWakeLeadMinutes(int minutes) { FWakeLeadMinutes = minutes; }
    TWakeAlarm& WakeAlarm() { return FWakeAlarm; }

    // The system is about to be switched off (定时关机): the wake alarm is set for the next bell.
    void PowerOffComing();

    // The reason of the sleep lock held now; empty when none is held.
    const QString& InhibitHeld() const { return FSleepWhy; }
    // The delay lock on sleep is held.
    bool DelayLockHeld() const { return FDelayLock.isValid(); }
    // For 系统设置: "下次自动开机：2016-03-29 07:55:00", what will be set at the next shutdown or sleep, or why it
    // could not be set.
    QString WakeStatus() const;
    // The wake status says something went wrong.
    bool WakeFailed() const { return !FWakeError.isEmpty(); }
    // When the alarm was last set; invalid when it was not (or cleared).
    const QDateTime& WakeSetAt() const { return FWakeSetAt; }

    TClockSync ClockState() const;
    // "时间已同步", "时间未同步", or empty without timedated.
    static QString ClockLine(TClockSync state);
    // What to do about a clock that is not synchronised.
    static QString ClockAdvice(TClockSync state);

signals:
    void ClockChanged(TClockSync state);
    // The clock has just been found not synchronised (at start, or after it was): said once until it is again.
    void ClockNeedsAttention(const QString& advice);
    void WakeStatusChanged();
    void InhibitChanged();

private:
    void OnPrepareForSleep(bool start);
    void OnClockState(TClockSync state);
    void TakeDelayLock();
    // Sets (or clears, without a bell to come) the wake alarm, then calls then.
    void ArmWakeAlarm(std::function<void()> then);
    // A service or the bus is missing: said once in the error log.
    void SayMissing(const QString& text);

    const TClock& FClock;
    const TSchedule& FSchedule;
    std::unique_ptr<TLogind> FLogind;
    std::unique_ptr<TTimedate> FTimedate;
    TWakeAlarm FWakeAlarm;
    QTimer* FTick = nullptr;

    bool FInhibitEnabled = true;
    bool FWakeEnabled = true;
    int FWakeLeadMinutes = 5;

    QDBusUnixFileDescriptor FSleepLock;
    QString FSleepWhy;
    bool FAsking = false;
    QDateTime FRetryAt;
    QDBusUnixFileDescriptor FDelayLock;
    bool FAskingDelay = false;
    bool FSaidMissing = false;

    QDateTime FWakeSetAt;
    QString FWakeError;
    bool FClockTold = false;
};
