#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The system's own services on the system D-Bus, as every desktop program uses them: logind for sleep inhibitors
// and the coming of sleep, timedated for whether the clock is synchronised. Every call is asynchronous: a bus or a
// service that hangs never holds up a tick. Tests run them against python-dbusmock on a private bus
// (DBUS_SYSTEM_BUS_ADDRESS).

// org.freedesktop.login1.Manager.
class TLogind : public QObject {
    Q_OBJECT

public:
    explicit TLogind(const QDBusConnection& bus, QObject* parent = nullptr);

    // The bus is there (the service may still be missing: calls then fail with a text).
    bool Connected() const { return FBus.isConnected(); }
    // Why the bus is not there.
    QString BusProblem() const;

    // Inhibit(what, who, why, mode): the lock lasts while the descriptor given to done is kept (copies share it);
    // an invalid descriptor comes with the error's text.
    using TInhibitDone = std::function<void(const QDBusUnixFileDescriptor& lock, const QString& error)>;
    void Inhibit(const QString& what, const QString& why, const QString& mode, TInhibitDone done);

signals:
    // true: the system is about to sleep (after the delay locks are let go); false: it has woken up.
    void PrepareForSleep(bool start);

private slots:
    // Qt D-Bus joins signals to slots by their signature only.
    void OnPrepareForSleep(bool start);

private:
    QDBusConnection FBus;
};

// What timedated says of the system clock.
enum class TClockSync {
    Unknown, // no timedated (or not yet answered): nothing is said
    Synchronized,
    NotSynchronized, // network time on, not (yet) synchronised
    NtpOff,          // network time switched off
};

// org.freedesktop.timedate1: NTP and NTPSynchronized, read at Start, on PropertiesChanged and every
// kPollSeconds (timedated works NTPSynchronized out when asked and does not always signal its change).
class TTimedate : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollSeconds = 60;

    explicit TTimedate(const QDBusConnection& bus, QObject* parent = nullptr);
    void Start();
    // Asks again now.
    void Refresh();
    TClockSync State() const { return FState; }

signals:
    void StateChanged(TClockSync state);

private slots:
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void SetState(TClockSync state);

    QDBusConnection FBus;
    TClockSync FState = TClockSync::Unknown;
    bool FRefreshing = false;
};
