// The sleep lock, the wake alarm and the clock state against python-dbusmock's logind and timedated on a private
// bus, with the test copy of the wake alarm helper writing a temporary file: nothing here reaches this machine's
// system bus, power state, RTC or clock.
#include "uBusMock.h"

#include "IniHelper.h"
#include "uDesktopGuard.h"
#include "uErrorLog.h"
#include "uFixedClock.h"
#include "uPowerControl.h"
#include "uRequired.h"
#include "uSchedule.h"
#include "uSettingsKeys.h"
#include "uTestFolder.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// A daily plan needs no play date, so that field is empty. The end time and bell file are fixed as
// in the other helpers.
TPlanRecord Daily(const QString& name, const QString& begin) {
    return {name,
            kPlanTypeDay,
            kStatusEnabled,
            name,
            QString(),
            begin,
            QStringLiteral("23:59:59"),
            QStringLiteral("/music/bell.mp3"),
            kNoLimit,
            kNoLimit};
}

// Splits the given moment into the record's date and time text with kDateFormat and kTimeFormat.
TPlanRecord Once(const QString& name, const QDateTime& at) {
    return {name,
            kPlanTypeOnce,
            kStatusEnabled,
            name,
            at.date().toString(kDateFormat),
            at.time().toString(kTimeFormat),
            QStringLiteral("23:59:59"),
            QStringLiteral("/music/bell.mp3"),
            kNoLimit,
            kNoLimit};
}

// The inhibitor as the logind mock lists it: what, mode and why joined by '|'. Block below builds
// the block-mode form for a given reason.
const QString kDelayLock = QStringLiteral("sleep|delay|休眠前设置下一次自动开机的时间");

QString Block(const QString& why) {
    return QStringLiteral("sleep:idle|block|") + why;
}

// The real time to the second: the helper accepts only times still to come.
QDateTime RealNow() {
    // Dropping the milliseconds makes the expected epoch seconds and formatted times below match
    // what the guard derives from the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

// Records each command as one space-joined line instead of running it, so a shutdown can be
// checked without switching anything off.
class TRecordingLauncher final : public TCommandLauncher {
public:
    QStringList Lines;
    void Start(const QString& program, const QStringList& args) override {
        Lines << (QStringList{program} + args).join(QLatin1Char(' '));
    }
};

} // namespace

class TestDesktopGuard : public QObject {
    Q_OBJECT

private:
    TTestFolder FFolder{false};
    QTemporaryDir FDir;
    QString FWakeFile;
    std::unique_ptr<TBusMock> FBus;

    // Builds a fresh TLogindMock view on every call, so each poll reads the inhibitors as they are
    // on the bus at that moment.
    QStringList Locks() const { return TLogindMock{*FBus}.Inhibitors(); }
    // Keeps only block-mode locks, which leaves out the delay lock that is held separately for the
    // wake alarm.
    QStringList Blocks() const {
        QStringList blocks;
        for (const QString& lock : Locks())
            if (lock.contains(QStringLiteral("|block|")))
                blocks << lock;
        return blocks;
    }
    // "(missing)" tells a missing file apart from the empty one that init leaves, so a test can
    // see whether the helper wrote nothing or the file is gone.
    QByteArray WakeFileText() const {
        QFile file(FWakeFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // Returns an empty string when no log file exists. Since init removes the file, empty means
    // nothing was logged during the test.
    static QString ErrorLog() {
        QFile file(ErrorLogFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // A guard on the private bus, with the helper's test copy.
    struct TGuard {
        TFixedClock Clock;
        TSchedule Schedule;
        TDesktopGuard Guard{Clock, Schedule};
        // Clock and Schedule are declared before Guard, so they are built first and Guard gets
        // references to finished objects. The test helper command is set before Start, so no call
        // reaches any other helper.
        TGuard(const QDateTime& now, const QDBusConnection& bus) : Clock(now) {
            Guard.WakeAlarm().SetCommand({QStringLiteral(VELTO_WAKEALARM_TEST_HELPER)});
            Guard.Start(bus);
        }
    };

private slots:
    // Runs once, before any guard exists. It starts the private bus with the logind and timedated
    // templates and points VELTO_WAKEALARM_FILE at the temporary file that WakeFileText reads.
    void initTestCase() {
        FBus = std::make_unique<TBusMock>();
        // Without dbus-daemon or dbusmock the whole case is skipped, unless
        // VELTO_SKIP_UNLESS_REQUIRED makes it required.
        if (!FBus->Ok() || !FBus->AddTemplate(QStringLiteral("logind"), TLogindMock::kService) ||
            !FBus->AddTemplate(QStringLiteral("timedated"), QStringLiteral("org.freedesktop.timedate1")))
            VELTO_SKIP_UNLESS_REQUIRED(
                qPrintable(QStringLiteral("needs dbus-daemon and python3-dbusmock: ") + FBus->Problem()));
        FWakeFile = FDir.filePath(QStringLiteral("wakealarm"));
        qputenv("VELTO_WAKEALARM_FILE", FWakeFile.toUtf8());
    }
    void init() {
        // The locks of the guard before have gone with it.
        QTRY_COMPARE_WITH_TIMEOUT(Locks(), QStringList(), 10000);
        // Truncating the file leaves it empty before each test, so a later empty read means the
        // helper wrote nothing during that test.
        QFile file(FWakeFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QFile::remove(ErrorLogFile());
    }

    // At 06:00 the first bell at 07:50 is more than an hour away, so only the delay lock is held.
    // At 07:00 both bells remain (2), and at 08:00 only 16:30 remains (1).
    void sleepLockWhileBellsRemainOrPlay() {
        TGuard g(QDateTime(QDate(2016, 5, 4), QTime(6, 0)), FBus->Connection());
        g.Schedule.SetPlans(TPlanKind::Day, {Daily(QStringLiteral("早读"), QStringLiteral("07:50:00")),
                                             Daily(QStringLiteral("放学"), QStringLiteral("16:30:00"))});
        // At night the machine may sleep: only the delay lock, for the wake alarm.
        QTRY_COMPARE_WITH_TIMEOUT(Locks(), QStringList{kDelayLock}, 10000);
        QVERIFY(g.Guard.InhibitHeld().isEmpty());

        g.Clock.Set(QDateTime(QDate(2016, 5, 4), QTime(7, 0)));
        g.Guard.Tick();
        QTRY_COMPARE_WITH_TIMEOUT(g.Guard.InhibitHeld(), QStringLiteral("定时播放：今天还有 2 个计划"), 10000);
        QCOMPARE(Blocks(), QStringList{Block(QStringLiteral("定时播放：今天还有 2 个计划"))});

        // One bell less: the lock says so, and the old one is gone.
        g.Clock.Set(QDateTime(QDate(2016, 5, 4), QTime(8, 0)));
        g.Guard.Tick();
        QTRY_COMPARE_WITH_TIMEOUT(Blocks(), QStringList{Block(QStringLiteral("定时播放：今天还有 1 个计划"))}, 10000);

        // The last bell plays past its begin second.
        g.Clock.Set(QDateTime(QDate(2016, 5, 4), QTime(16, 30, 1)));
        // Queuing the 16:30 run a second after its begin turns the reason into "playing", even
        // though no bell is left ahead.
        g.Schedule.Enqueue(Daily(QStringLiteral("放学"), QStringLiteral("16:30:00")), g.Clock.Now().date());
        g.Guard.Tick();
        QTRY_COMPARE_WITH_TIMEOUT(Blocks(), QStringList{Block(QStringLiteral("定时播放：正在播放"))}, 10000);

        // After the last run of the day: released.
        g.Schedule.RemoveRun(g.Schedule.Queue().front().Seq);
        g.Guard.Tick();
        QTRY_COMPARE_WITH_TIMEOUT(Blocks(), QStringList(), 10000);
        QVERIFY(g.Guard.InhibitHeld().isEmpty());

        // A plan added for this evening takes it again; the setting turns it off.
        g.Schedule.SetPlans(TPlanKind::Day, {Daily(QStringLiteral("早读"), QStringLiteral("07:50:00")),
                                             Daily(QStringLiteral("放学"), QStringLiteral("16:30:00")),
                                             Daily(QStringLiteral("晚自习"), QStringLiteral("19:00:00"))});
        g.Guard.Tick();
        QTRY_COMPARE_WITH_TIMEOUT(Blocks(), QStringList{Block(QStringLiteral("定时播放：今天还有 1 个计划"))}, 10000);
        // Turning the setting off drops only the block lock. The delay lock for the wake alarm
        // stays, as the next check shows.
        g.Guard.SetInhibitEnabled(false);
        QTRY_COMPARE_WITH_TIMEOUT(Blocks(), QStringList(), 10000);
        QCOMPARE(Locks(), QStringList{kDelayLock});
        QVERIFY(ErrorLog().isEmpty());
    }

    // With the default lead, PrepareForSleep(true) makes the helper write the bell time minus 5
    // minutes as epoch seconds. Only after that is the delay lock released, so that sleep can go
    // on.
    void prepareForSleepSetsTheWakeAlarm() {
        const QDateTime now = RealNow();
        const QDateTime bell = now.addSecs(3 * 3600);
        TGuard g(now, FBus->Connection());
        g.Schedule.SetPlans(TPlanKind::Once, {Once(QStringLiteral("考试"), bell)});
        QTRY_VERIFY_WITH_TIMEOUT(Locks().contains(kDelayLock), 10000);
        QVERIFY(TLogindMock{*FBus}.PrepareForSleep(true));
        const QByteArray expected = QByteArray::number(bell.addSecs(-5 * 60).toSecsSinceEpoch());
        QTRY_COMPARE_WITH_TIMEOUT(WakeFileText(), expected, 10000);
        // Done: the system may sleep now.
        QTRY_VERIFY_WITH_TIMEOUT(!Locks().contains(kDelayLock), 10000);
        QCOMPARE(g.Guard.WakeStatus(),
                 QStringLiteral("下次自动开机：") + bell.addSecs(-5 * 60).toString(kDateTimeFormat));
        QVERIFY(!g.Guard.WakeFailed());
        QVERIFY2(ErrorLog().contains(QStringLiteral("[自动开机] 下次自动开机：")), qPrintable(ErrorLog()));

        // Woken up: ready for the next sleep. The setting's lead counts.
        QVERIFY(TLogindMock{*FBus}.PrepareForSleep(false));
        QTRY_VERIFY_WITH_TIMEOUT(Locks().contains(kDelayLock), 10000);
        g.Guard.SetWakeLeadMinutes(30);
        QVERIFY(TLogindMock{*FBus}.PrepareForSleep(true));
        QTRY_COMPARE_WITH_TIMEOUT(WakeFileText(), QByteArray::number(bell.addSecs(-30 * 60).toSecsSinceEpoch()), 10000);

        // Nothing left to ring: the alarm is cleared.
        QVERIFY(TLogindMock{*FBus}.PrepareForSleep(false));
        // With no plan left the helper is expected to write "0", and the status says there is
        // nothing to play.
        g.Schedule.SetPlans(TPlanKind::Once, {});
        QTRY_VERIFY_WITH_TIMEOUT(Locks().contains(kDelayLock), 10000);
        QVERIFY(TLogindMock{*FBus}.PrepareForSleep(true));
        QTRY_COMPARE_WITH_TIMEOUT(WakeFileText(), QByteArray("0"), 10000);
        QCOMPARE(g.Guard.WakeStatus(), QStringLiteral("下次自动开机：无（没有要播放的计划）"));
    }

    // The command points at a helper that does not exist. The guard reports the failure and still
    // lets go of the delay lock, so sleep is not held up, and the wake file stays as init left it.
    void aWakeAlarmThatCannotBeSetIsSaidAndSleepGoesOn() {
        const QDateTime now = RealNow();
        TGuard g(now, FBus->Connection());
        g.Schedule.SetPlans(TPlanKind::Once, {Once(QStringLiteral("考试"), now.addSecs(3600))});
        g.Guard.WakeAlarm().SetCommand({FDir.filePath(QStringLiteral("no-such-helper"))});
        QTRY_VERIFY_WITH_TIMEOUT(Locks().contains(kDelayLock), 10000);
        QVERIFY(TLogindMock{*FBus}.PrepareForSleep(true));
        QTRY_VERIFY_WITH_TIMEOUT(g.Guard.WakeFailed(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!Locks().contains(kDelayLock), 10000);
        QVERIFY2(g.Guard.WakeStatus().startsWith(QStringLiteral("未能设置自动开机：找不到自动开机助手程序")),
                 qPrintable(g.Guard.WakeStatus()));
        QVERIFY(ErrorLog().contains(QStringLiteral("未能设置自动开机")));
        QCOMPARE(WakeFileText(), QByteArray());
    }

    // The bell is 26 hours away, so the wake time lies beyond the current day. With these two
    // settings one Tick of the shutdown timer is expected to issue "shutdown -P +1" and to call
    // the before-power-off hook, which sets the alarm.
    void timedShutdownSetsTheWakeAlarm() {
        const QDateTime now = RealNow();
        const QDateTime bell = now.addSecs(26 * 3600);
        TGuard g(now, FBus->Connection());
        g.Schedule.SetPlans(TPlanKind::Once, {Once(QStringLiteral("明天"), bell)});
        TRecordingLauncher launcher;
        TShutdownTimer shutdown(g.Clock, launcher);
        TIniFile ini(kConfigFile);
        ini.WriteString(kSettingsSection, QStringLiteral("Shutdown1"), QStringLiteral("-1"));
        ini.WriteString(kSettingsSection, QStringLiteral("ShutTime1"), now.time().toString(kTimeFormat));
        QVERIFY(ini.Save());
        shutdown.LoadPowerSettings();
        shutdown.SetBeforePowerOff([&g] { g.Guard.PowerOffComing(); });
        shutdown.Tick();
        QCOMPARE(launcher.Lines, QStringList{QStringLiteral("shutdown -P +1")});
        QTRY_COMPARE_WITH_TIMEOUT(WakeFileText(), QByteArray::number(bell.addSecs(-5 * 60).toSecsSinceEpoch()), 10000);
        // Switched off in the settings: nothing is set.
        QFile(FWakeFile).open(QIODevice::WriteOnly | QIODevice::Truncate);
        g.Guard.SetWakeEnabled(false);
        g.Guard.PowerOffComing();
        // The check is for something that must not happen, so a QTRY would pass at once. A fixed
        // wait gives the helper time it would otherwise need to write.
        QTest::qWait(500);
        QCOMPARE(WakeFileText(), QByteArray());
        QCOMPARE(g.Guard.WakeStatus(), QStringLiteral("自动开机：已关闭"));
        QTRY_VERIFY_WITH_TIMEOUT(!Locks().contains(kDelayLock), 10000);
    }

    void clockStateFollowsTimedated() {
        TGuard g(QDateTime(QDate(2016, 5, 4), QTime(6, 0)), FBus->Connection());
        // Spy on ClockNeedsAttention, which is expected to fire only when the clock leaves the
        // synchronized state, not on every change.
        QSignalSpy told(&g.Guard, &TDesktopGuard::ClockNeedsAttention);
        QTRY_COMPARE_WITH_TIMEOUT(g.Guard.ClockState(), TClockSync::Synchronized, 10000);
        QCOMPARE(TDesktopGuard::ClockLine(g.Guard.ClockState()), QStringLiteral("时间已同步"));
        TTimedateMock timedate{*FBus};
        QVERIFY(timedate.Set(QStringLiteral("NTPSynchronized"), false));
        QTRY_COMPARE_WITH_TIMEOUT(g.Guard.ClockState(), TClockSync::NotSynchronized, 10000);
        QCOMPARE(TDesktopGuard::ClockLine(g.Guard.ClockState()), QStringLiteral("时间未同步"));
        QCOMPARE(told.count(), 1);
        QVERIFY(told.at(0).at(0).toString().contains(QStringLiteral("尚未与网络时间同步")));
        // Network time switched off as well: still the one message.
        QVERIFY(timedate.Set(QStringLiteral("NTP"), false));
        QTRY_COMPARE_WITH_TIMEOUT(g.Guard.ClockState(), TClockSync::NtpOff, 10000);
        QCOMPARE(told.count(), 1);
        // Synchronised again, and lost again: said again.
        QVERIFY(timedate.Set(QStringLiteral("NTP"), true));
        QVERIFY(timedate.Set(QStringLiteral("NTPSynchronized"), true));
        QTRY_COMPARE_WITH_TIMEOUT(g.Guard.ClockState(), TClockSync::Synchronized, 10000);
        // Once synchronized again, a new loss is reported again and the count rises to 2.
        QVERIFY(timedate.Set(QStringLiteral("NTPSynchronized"), false));
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 2, 10000);
        QVERIFY(timedate.Set(QStringLiteral("NTPSynchronized"), true));
        QTRY_COMPARE_WITH_TIMEOUT(g.Guard.ClockState(), TClockSync::Synchronized, 10000);
    }

    // Without a bus the program runs as before and says so once; without logind and timedated on a bus, the same,
    // and the clock line says nothing.
    void withoutTheServicesSaysSoOnce() {
        {
            // The socket path does not exist, so the connection fails. Three Ticks must still log
            // exactly one line, which shows the message is given once and not once per Tick.
            TGuard g(
                QDateTime(QDate(2016, 5, 4), QTime(7, 0)),
                QDBusConnection::connectToBus(QStringLiteral("unix:path=") + FDir.filePath(QStringLiteral("no-bus")),
                                              QStringLiteral("velto-no-bus")));
            g.Schedule.SetPlans(TPlanKind::Day, {Daily(QStringLiteral("早读"), QStringLiteral("07:50:00"))});
            for (int i = 0; i < 3; ++i)
                g.Guard.Tick();
            QCOMPARE(ErrorLog().count(QStringLiteral("无法连接系统 D-Bus")), 1);
            QCOMPARE(ErrorLog().count(QLatin1Char('\n')), 1);
            QCOMPARE(g.Guard.ClockState(), TClockSync::Unknown);
            QVERIFY(g.Guard.InhibitHeld().isEmpty());
        }
        QFile::remove(ErrorLogFile());
        // A private bus with no templates loaded, so neither logind nor timedated is there.
        TBusMock empty;
        QVERIFY2(empty.Ok(), qPrintable(empty.Problem()));
        TGuard g(QDateTime(QDate(2016, 5, 4), QTime(7, 0)), empty.Connection());
        g.Schedule.SetPlans(TPlanKind::Day, {Daily(QStringLiteral("早读"), QStringLiteral("07:50:00"))});
        g.Guard.Tick();
        QTRY_VERIFY_WITH_TIMEOUT(ErrorLog().contains(QStringLiteral("logind 不可用")), 10000);
        // After the first message, wait long enough for a repeated one to show up, then check that
        // there is still only one line.
        QTest::qWait(1500);
        QCOMPARE(ErrorLog().count(QLatin1Char('\n')), 1);
        QCOMPARE(g.Guard.ClockState(), TClockSync::Unknown);
        QCOMPARE(TDesktopGuard::ClockLine(g.Guard.ClockState()), QString());
    }
};

QTEST_GUILESS_MAIN(TestDesktopGuard)
#include "tst_desktopguard.moc"
