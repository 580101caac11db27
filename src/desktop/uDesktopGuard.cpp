/*
 * Keeps the machine from sleeping while bells are due, and arms a wake alarm before it sleeps or
 * powers off. Start creates the logind and timedate clients on a D-Bus connection, then a
 * one-second timer drives Tick. Tick asks for a sleep:idle block lock whose reason text comes from
 * InhibitReason, and replaces it when that text changes. A separate delay lock, held while waking
 * is enabled, holds up a sleep until ArmWakeAlarm has set the alarm from WakeTime. Changes in
 * clock sync are passed on as signals, with advice raised once each time sync is lost.
 */
#include "uDesktopGuard.h"

#include "uAwakeRules.h"
#include "uClock.h"
#include "uErrorLog.h"
#include "uSchedule.h"

#include <QTimer>

namespace {

const QString kSource = QStringLiteral("桌面服务");
const QString kWakeSource = QStringLiteral("自动开机");
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// A lock that logind would not give is asked for again after this long (said once in the log).
constexpr int kRetrySeconds = 60;

} // namespace

TDesktopGuard::TDesktopGuard(const TClock& clock, const TSchedule& schedule, QObject* parent)
    : QObject(parent), FClock(clock), FSchedule(schedule), FWakeAlarm(TWakeAlarm::DefaultCommand(), this) {}

TDesktopGuard::~TDesktopGuard() = default;

void TDesktopGuard::Start() {
    Start(QDBusConnection::systemBus());
}

void TDesktopGuard::Start(const QDBusConnection& bus) {
    // A second Start does nothing: FLogind doubles as the started flag, and Tick and TakeDelayLock
    // return early until it is set.
    if (FLogind)
        return;
    FLogind = std::make_unique<TLogind>(bus, this);
    FTimedate = std::make_unique<TTimedate>(bus, this);
    // The clients are made even on a bus that is not connected; this single log line is then the
    // only account of why the locks fail.
    if (!bus.isConnected())
        SayMissing(QStringLiteral("无法连接系统 D-Bus，不能阻止系统休眠，也不能在休眠前设置自动开机：") +
                   FLogind->BusProblem());
    connect(FLogind.get(), &TLogind::PrepareForSleep, this, &TDesktopGuard::OnPrepareForSleep);
    connect(FTimedate.get(), &TTimedate::StateChanged, this, &TDesktopGuard::OnClockState);
    FTimedate->Start();
    if (FWakeEnabled)
        TakeDelayLock();
    FTick = new QTimer(this);
    FTick->setInterval(1000);
    connect(FTick, &QTimer::timeout, this, &TDesktopGuard::Tick);
    FTick->start();
    // Ticks at once so a lock is asked for without waiting for the first second.
    Tick();
}

void TDesktopGuard::SayMissing(const QString& text) {
    // Only the first service problem this object meets is logged, whichever kind it is; repeats
    // from the once-a-minute retries are dropped.
    if (FSaidMissing)
        return;
    FSaidMissing = true;
    LogError(kSource, text);
}

void TDesktopGuard::SetInhibitEnabled(bool enabled) {
    FInhibitEnabled = enabled;
    Tick();
}

void TDesktopGuard::SetWakeEnabled(bool enabled) {
    FWakeEnabled = enabled;
    // Turning waking off drops a held delay lock at once; turning it on before Start leaves the
    // asking to Start.
    if (!enabled)
        FDelayLock = {};
    else if (FLogind)
        TakeDelayLock();
    emit WakeStatusChanged();
}

void TDesktopGuard::Tick() {
    if (!FLogind)
        return;
    const QDateTime now = FClock.Now();
    std::optional<QString> want;
    // With inhibiting disabled, want stays empty, so the branch below releases any held lock.
    if (FInhibitEnabled)
        want = InhibitReason(FSchedule.AllPlans(), FSchedule.Calendar(), now, !FSchedule.QueueEmpty());
    if (!want) {
        if (FSleepLock.isValid()) {
            FSleepLock = {};
            FSleepWhy.clear();
            emit InhibitChanged();
        }
        return;
    }
    // Nothing is asked when the held lock already has this reason, a request is in flight, or a
    // refused request's retry time has not come; refused at 08:00:00, the next ask is at 08:01:00.
    if (*want == FSleepWhy || FAsking || (FRetryAt.isValid() && now < FRetryAt))
        return;
    FAsking = true;
    // A new reason (another count of bells) is a new lock; the old one goes only once the new one is held, so
    // there is no moment without one.
    FLogind->Inhibit(QStringLiteral("sleep:idle"), *want, QStringLiteral("block"),
                     [this, why = *want](const QDBusUnixFileDescriptor& lock, const QString& error) {
                         FAsking = false;
                         if (!lock.isValid()) {
                             SayMissing(QStringLiteral("logind 不可用，不能阻止系统休眠：") + error);
                             FRetryAt = FClock.Now().addSecs(kRetrySeconds);
                             return;
                         }
                         FRetryAt = {};
                         FSleepLock = lock;
                         FSleepWhy = why;
                         emit InhibitChanged();
                         // Wanted no more while it was asked for: let go at once.
                         Tick();
                     });
}

void TDesktopGuard::TakeDelayLock() {
    // At most one delay lock is held or asked for at a time.
    if (!FLogind || FDelayLock.isValid() || FAskingDelay)
        return;
    FAskingDelay = true;
    FLogind->Inhibit(QStringLiteral("sleep"), QStringLiteral("休眠前设置下一次自动开机的时间"), QStringLiteral("delay"),
                     [this](const QDBusUnixFileDescriptor& lock, const QString& error) {
                         FAskingDelay = false;
                         if (!lock.isValid()) {
                             SayMissing(QStringLiteral("logind 不可用，休眠前不能设置自动开机：") + error);
                             return;
                         }
                         // Waking may have been turned off while the lock was asked for; the
                         // descriptor is then not kept.
                         if (FWakeEnabled)
                             FDelayLock = lock;
                     });
}

void TDesktopGuard::OnPrepareForSleep(bool start) {
    if (!start) {
        // Woken up: ready for the next sleep, and the clock may have been set meanwhile.
        if (FWakeEnabled)
            TakeDelayLock();
        if (FTimedate)
            FTimedate->Refresh();
        Tick();
        return;
    }
    // Going to sleep with waking off: the delay lock is dropped so the sleep is not held up.
    if (!FWakeEnabled) {
        FDelayLock = {};
        return;
    }
    // The system waits for the delay lock (up to logind's InhibitDelayMaxSec) while the helper runs.
    ArmWakeAlarm([this] { FDelayLock = {}; });
}

void TDesktopGuard::PowerOffComing() {
    // A power-off has no delay lock to release, so the callback does nothing.
    if (FWakeEnabled)
        ArmWakeAlarm([] {});
}

void TDesktopGuard::ArmWakeAlarm(std::function<void()> then) {
    const QDateTime now = FClock.Now();
    // With no plan from WakeTime the alarm is cleared instead of set.
    const std::optional<TWakePlan> plan = WakeTime(FSchedule.AllPlans(), FSchedule.Calendar(), now, FWakeLeadMinutes);
    // Records the outcome for WakeStatus and logs it; then runs in every case, so after a sleep
    // the delay lock is released even when setting failed.
    auto done = [this, plan, then = std::move(then)](const QString& error) {
        FWakeError = error;
        if (!error.isEmpty()) {
            FWakeSetAt = {};
            LogError(kWakeSource, QStringLiteral("未能设置自动开机：") + error);
        } else if (plan) {
            FWakeSetAt = plan->WakeAt;
            LogEvent(kWakeSource, QStringLiteral("下次自动开机：%1（%2 %3 %4）")
                                      .arg(plan->WakeAt.toString(kStampFormat), plan->Bell.Date.toString(kDateFormat),
                                           plan->Bell.Plan.BeginTime, plan->Bell.Plan.PlanName));
        } else {
            FWakeSetAt = {};
            LogEvent(kWakeSource, QStringLiteral("没有要播放的计划，已清除自动开机时间"));
        }
        emit WakeStatusChanged();
        then();
    };
    if (plan)
        FWakeAlarm.Set(plan->WakeAt, std::move(done));
    else
        FWakeAlarm.Clear(std::move(done));
}

// Checked in this order: waking off, the last setting error, a set time still ahead, else the time
// that would be set now. A set time already past falls through to a fresh WakeTime.
QString TDesktopGuard::WakeStatus() const {
    if (!FWakeEnabled)
        return QStringLiteral("自动开机：已关闭");
    if (!FWakeError.isEmpty())
        return QStringLiteral("未能设置自动开机：") + FWakeError;
    const QDateTime now = FClock.Now();
    if (FWakeSetAt.isValid() && FWakeSetAt > now)
        return QStringLiteral("下次自动开机：") + FWakeSetAt.toString(kStampFormat);
    const std::optional<TWakePlan> plan = WakeTime(FSchedule.AllPlans(), FSchedule.Calendar(), now, FWakeLeadMinutes);
    if (!plan)
        return QStringLiteral("下次自动开机：无（没有要播放的计划）");
    return QStringLiteral("关机或休眠时将设置自动开机：") + plan->WakeAt.toString(kStampFormat);
}

TClockSync TDesktopGuard::ClockState() const {
    // Unknown until Start has made the timedate client.
    return FTimedate ? FTimedate->State() : TClockSync::Unknown;
}

QString TDesktopGuard::ClockLine(TClockSync state) {
    switch (state) {
    case TClockSync::Synchronized:
        return QStringLiteral("时间已同步");
    case TClockSync::NotSynchronized:
    case TClockSync::NtpOff:
        return QStringLiteral("时间未同步");
    case TClockSync::Unknown:
        break;
    }
    // Unknown gives an empty line.
    return {};
}

QString TDesktopGuard::ClockAdvice(TClockSync state) {
    // NtpOff gets the advice to turn network time on; every other state, NotSynchronized included,
    // gets the advice to check the network.
    if (state == TClockSync::NtpOff)
        return QStringLiteral("系统时间没有与网络时间同步（网络时间已关闭），铃声可能不准时。\r\r"
                              "请在桌面的“日期和时间”设置中打开“自动设置日期和时间”，"
                              "或在终端中执行：sudo timedatectl set-ntp true");
    return QStringLiteral("系统时间尚未与网络时间同步，铃声可能不准时。\r\r"
                          "请检查本机能否连接网络和时间服务器（可在终端中执行 timedatectl status 查看）；"
                          "网络时间已打开，连接后会自动同步。");
}

void TDesktopGuard::OnClockState(TClockSync state) {
    // ClockChanged fires for every state, ClockNeedsAttention only the first time after sync is
    // lost; Unknown neither raises it nor resets FClockTold.
    emit ClockChanged(state);
    if (state == TClockSync::Synchronized) {
        FClockTold = false;
        return;
    }
    if ((state == TClockSync::NotSynchronized || state == TClockSync::NtpOff) && !FClockTold) {
        FClockTold = true;
        emit ClockNeedsAttention(ClockAdvice(state));
    }
}
