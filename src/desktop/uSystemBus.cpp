/*
 * Wraps two system services on a given D-Bus connection. TLogind passes logind's PrepareForSleep
 * signal on through a private slot to its own signal, and asks for inhibitor locks asynchronously,
 * handing the descriptor or an error text to a callback. TTimedate reads NTP and NTPSynchronized
 * with GetAll at Start, on each PropertiesChanged for the timedate interface and on a poll timer,
 * and folds them into one TClockSync that is emitted only when it changes. A disconnected bus
 * turns every call into a no-op or an immediate failure.
 */
#include "uSystemBus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kTimedateService = QStringLiteral("org.freedesktop.timedate1");
const QString kTimedatePath = QStringLiteral("/org/freedesktop/timedate1");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Who holds the locks, as the desktop lists them.
const QString kWho = QStringLiteral("Velto定时播放音乐软件");
// A service that has not answered by then is taken as absent.
constexpr int kCallTimeoutMs = 10000;

// The error's name alone when it has no message, else "name: message", so the text is never empty
// for a real error.
QString ErrorText(const QDBusError& error) {
    return error.message().isEmpty() ? error.name() : error.name() + QStringLiteral(": ") + error.message();
}

} // namespace

TLogind::TLogind(const QDBusConnection& bus, QObject* parent) : QObject(parent), FBus(bus) {
    // Joined only on a live bus; without one, PrepareForSleep is simply never emitted.
    if (FBus.isConnected())
        FBus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
                     SLOT(OnPrepareForSleep(bool)));
}

QString TLogind::BusProblem() const {
    return FBus.isConnected() ? QString() : ErrorText(FBus.lastError());
}

void TLogind::OnPrepareForSleep(bool start) {
    emit PrepareForSleep(start);
}

// On a disconnected bus done runs at once, before Inhibit returns, with BusProblem's text;
// otherwise it runs later from the event loop.
void TLogind::Inhibit(const QString& what, const QString& why, const QString& mode, TInhibitDone done) {
    if (!FBus.isConnected()) {
        done({}, BusProblem());
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    call << what << kWho << why << mode;
    // The watcher is a child of this object, and the timeout turns a service that stays silent
    // into an error reply.
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        // deleteLater, not delete: the watcher is still inside its own finished signal.
        watcher->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        // A reply without an error but with an invalid descriptor still counts as a failure and
        // gets its own text.
        if (reply.isError() || !reply.value().isValid())
            done({}, reply.isError() ? ErrorText(reply.error()) : QStringLiteral("logind 没有给出锁"));
        else
            done(reply.value(), {});
    });
}

TTimedate::TTimedate(const QDBusConnection& bus, QObject* parent) : QObject(parent), FBus(bus) {}

void TTimedate::Start() {
    if (!FBus.isConnected())
        return;
    FBus.connect(kTimedateService, kTimedatePath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    auto* poll = new QTimer(this);
    poll->setInterval(kPollSeconds * 1000);
    connect(poll, &QTimer::timeout, this, &TTimedate::Refresh);
    poll->start();
    Refresh();
}

// The changed and invalidated values are ignored: a change to the timedate interface triggers a
// fresh GetAll, which reads everything anew.
void TTimedate::OnPropertiesChanged(const QString& interface, const QVariantMap&, const QStringList&) {
    if (interface == kTimedateService)
        Refresh();
}

void TTimedate::Refresh() {
    // FRefreshing keeps one GetAll in flight; a poll or signal that comes while it waits is
    // dropped, not queued, since the pending answer will cover it.
    if (!FBus.isConnected() || FRefreshing)
        return;
    FRefreshing = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kTimedateService, kTimedatePath, kPropertiesInterface, QStringLiteral("GetAll"));
    call << kTimedateService;
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        FRefreshing = false;
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        if (reply.isError()) {
            // No timedated (a machine without systemd): the clock line says nothing.
            SetState(TClockSync::Unknown);
            return;
        }
        const QVariantMap properties = reply.value();
        const QVariant ntp = properties.value(QStringLiteral("NTP"));
        const QVariant synchronized = properties.value(QStringLiteral("NTPSynchronized"));
        // Checked in this order: NTPSynchronized missing gives Unknown; true gives Synchronized;
        // otherwise NTP present and false gives NtpOff; anything else, even a missing NTP, gives
        // NotSynchronized. Example: NTP=true, NTPSynchronized=false gives NotSynchronized.
        if (!synchronized.isValid())
            SetState(TClockSync::Unknown);
        else if (synchronized.toBool())
            SetState(TClockSync::Synchronized);
        else if (ntp.isValid() && !ntp.toBool())
            SetState(TClockSync::NtpOff);
        else
            SetState(TClockSync::NotSynchronized);
    });
}

void TTimedate::SetState(TClockSync state) {
    // Only a change is emitted, so polls that repeat the same answer are silent, and a first
    // Unknown emits nothing because FState starts as Unknown.
    if (state == FState)
        return;
    FState = state;
    emit StateChanged(state);
}
