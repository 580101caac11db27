/*
 * Drives the scheduler's playback through a fixture whose player records each call as text,
 * checking what the player is told, what the queue holds, what tb_Log records and which buttons
 * are enabled. Each test adds plans, loads them, then sets the clock and calls the steps the main
 * window's timers would run. The checker's tick queues due runs, CheckPlaying starts, ends or
 * fails the front of the queue, Prepare opens music ahead of its second, and MusicTick counts the
 * playing run down each second. Order matters: a run only starts on a playing check after the
 * checker has queued it, and prepared music is only taken over at its second. Smaller tests cover
 * time text, the volume sliders and the aligned timer's delays.
 */
#include "uFixedClock.h"
#include "uAlignedTimer.h"
#include "uPlayerContract.h"
#include "uSchedulerFixture.h"

namespace {
// Log columns in table order, so a whole run's log row can be compared as one comma-joined string;
// ordering by ID puts the earliest logged run first.
const QString kLogColumns = QStringLiteral(
    "select CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, "
    "LimitEndDate from tb_Log order by ID");
}

// Each slot builds its own TSchedulerFixture, so no state carries between tests; the clock is set
// with At or AtMs before each step whose outcome depends on time.
class TestPlayback : public QObject {
    Q_OBJECT

private:
    // A daily plan queued and started at 08:00:00.
    static void StartDaily(TSchedulerFixture& f, const QString& end = QStringLiteral("08:45:00")) {
        // StartDaily does not move the clock, so the run is queued and started at the fixture's
        // own time.
        f.AddPlan(kPlanTypeDay, QStringLiteral("课间's"), kEveryDay, QStringLiteral("08:00:00"), end);
        f.LoadAll();
        // Queue first, then start: CheckPlaying only acts on what the checker's tick has already
        // queued.
        f.Checker.Tick();
        f.Playback.CheckPlaying();
    }
    // One plan-check tick as the main window runs it at that moment of 2016-03-28.
    static void CheckAt(TSchedulerFixture& f, const QString& time, int ms) {
        // The millisecond part matters: at 07:59:58 with 500 ms, an 08:00:00 plan is told "play in
        // 1500", and a run started 5 ms past its second is told to stop 5 ms sooner.
        f.AtMs(QStringLiteral("2016-03-28 ") + time, ms);
        RunTick([&f] { f.Checker.Tick(); });
        RunTick([&f] { f.Playback.CheckPlaying(); });
        // Upcoming returns the plans due within PrepareSeconds, so SetOutputLead and
        // SetOutputDelay move the second at which music is first opened.
        RunTick([&f] { f.Playback.Prepare(f.Checker.Upcoming(f.Playback.PrepareSeconds())); });
    }
    // Whole seconds only: each MusicTick counts the playing run down by one second, and the run
    // ends on the tick after it shows 00:00:00 or once its end time is reached.
    static void TickAt(TSchedulerFixture& f, const QString& time) {
        f.At(QStringLiteral("2016-03-28 ") + time);
        f.Playback.MusicTick();
    }

private slots:
    // The fake keeps to the same contract table as the real player (tests/audio).
    void fakePlayerKeepsThePlayerContract_data() { AddPlayerContractRows(); }
    // Runs the shared contract rows against the fake player; the subject's third argument calls
    // the fake's PlayOut.
    void fakePlayerKeepsThePlayerContract() {
        QFETCH(QString, steps);
        QFETCH(QString, trace);
        TFakePlayer player;
        TPlayerContractSubject subject{player, QStringLiteral("/music/bell.mp3"), QStringLiteral("/music/missing.mp3"),
                                       [&player] { player.PlayOut(); }};
        QCOMPARE(PlayerContractTrace(subject, steps), trace);
    }

    // Milliseconds are dropped and hours are taken modulo 60: 3723999 ms is 3723 whole seconds, 1
    // h 2 min 3 s, so "01:02:03", while 61 h shows "01:00:00".
    void msToTimeText_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("999 ms") << qint64(999) << "00:00:00";
        QTest::newRow("1h 2m 3.999s") << qint64(3723999) << "01:02:03";
        QTest::newRow("hours wrap at 60") << qint64(61) * 3600000 << "01:00:00";
        QTest::newRow("59 hours") << qint64(59) * 3600000 << "59:00:00";
    }
    void msToTimeText() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(MsToTimeText(ms), text);
    }

    // A run that did not sound to its end is logged with why: the player's own text, or that its time went by.
    void whyARunDidNotSoundIsLogged() {
        // Both plans start at 08:00:00: the long one takes the player and the short one, ending at
        // 08:00:30, waits behind it.
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("长"), kEveryDay, QStringLiteral("08:00:00"),
                  QStringLiteral("08:45:00"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("短"), kEveryDay, QStringLiteral("08:00:00"),
                  QStringLiteral("08:00:30"));
        f.LoadAll();
        CheckAt(f, QStringLiteral("08:00:00"), 0);
        QCOMPARE(f.Playing(3), (QStringList{kStatusPlaying, kStatusWaiting}));
        // The first one's file hangs after the second one's end time.
        f.At(QStringLiteral("2016-03-28 08:00:31"));
        // The failure comes at 08:00:31, a second past the waiting plan's end. MusicTick ends the
        // first run with the player's text plus the file, and the following CheckPlaying finds the
        // second run's end already past, so it fails unheard with its own reason.
        f.Player.Fail(QStringLiteral("读取音乐文件超时："));
        RunTick([&f] { f.Playback.MusicTick(); });
        RunTick([&f] { f.Playback.CheckPlaying(); });
        // Both runs leave the queue in that same second.
        QVERIFY(f.State.QueueEmpty());
        QCOMPARE(
            f.Folder.Dump(QStringLiteral("select PlanName, Status, Reason from tb_Log order by ID")),
            QStringLiteral("长,播放失败,读取音乐文件超时：/music/bell.mp3|短,播放失败,等待播放时已过结束时间，未播放"));
        // Stopped by the user, or played to its end: no reason.
        f.At(QStringLiteral("2016-03-28 09:00:00"));
        // At 09:00:00 a third plan is added, queued and started by CheckAt; StopMusic then ends it
        // as user-stopped.
        f.AddPlan(kPlanTypeDay, QStringLiteral("停"), kEveryDay, QStringLiteral("09:00:00"),
                  QStringLiteral("09:45:00"));
        f.LoadAll();
        CheckAt(f, QStringLiteral("09:00:00"), 0);
        RunTick([&f] { f.Playback.StopMusic(); });
        // ifnull turns an absent Reason into an empty field, so the expected text ends in a bare
        // comma.
        QCOMPARE(f.Folder.Dump(QStringLiteral("select Status, ifnull(Reason, '') from tb_Log where PlanName = '停'")),
                 QStringLiteral("用户终止播放,"));
    }

    void aRunCountsDownAndIsLoggedWhenTheMusicEnds() {
        TSchedulerFixture f;
        // 2500 ms of music gives a total of 00:00:02: the half second is dropped.
        f.Player.NextLength = 2500;
        StartDaily(f);
        // The player is told the end as well: 45 minutes on.
        QCOMPARE(f.Player.Calls, (QStringList{"open /music/bell.mp3", "play", "stop in 2700000"}));
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
        QCOMPARE(f.State.RemainingPlan, QStringLiteral("08:45:00"));
        QCOMPARE(f.State.AllTime, QStringLiteral("00:00:02"));
        QVERIFY(f.State.MusicTimerEnabled());
        // While a run plays, only pause and stop can be pressed.
        QVERIFY(!f.State.PlayEnabled && f.State.PauseEnabled && f.State.StopEnabled);
        // Started entries hold the queue.
        f.Playback.CheckPlaying();
        QCOMPARE(f.Player.Calls.size(), 3);

        // Remaining time goes 2, 1, 0. The run is still listed at 00:00:00, and only the tick at
        // 08:00:03 ends and logs it, with CreateTime the moment it ended.
        TickAt(f, QStringLiteral("08:00:01"));
        QCOMPARE(f.State.RemainingTime, QStringLiteral("00:00:01"));
        TickAt(f, QStringLiteral("08:00:02"));
        QCOMPARE(f.State.RemainingTime, QStringLiteral("00:00:00"));
        QCOMPARE(f.Playing().size(), 1);
        TickAt(f, QStringLiteral("08:00:03"));
        QCOMPARE(f.Playing().size(), 0);
        QCOMPARE(f.Folder.Dump(kLogColumns),
                 QStringLiteral("2016-03-28 08:00:03,每天定时播放,成功完成,课间's,每天,08:00:00,08:45:00,"
                                "/music/bell.mp3,不限制,不限制"));
        // The log list shows the new row at once; its column 4 holds the status.
        QCOMPARE(f.Lists.FLogAdapter.RowCount(), 1);
        QCOMPARE(f.Lists.FLogAdapter.GetCell(4, 0), kStatusDone);
        // Ending the run closes the music, stops the timer, zeroes all three time texts and
        // disables every button.
        QCOMPARE(f.Player.Mode(), TMPModes::NotReady);
        QVERIFY(!f.State.MusicTimerEnabled());
        QCOMPARE((QStringList{f.State.RemainingPlan, f.State.AllTime, f.State.RemainingTime}),
                 (QStringList{"00:00:00", "00:00:00", "00:00:00"}));
        QVERIFY(!f.State.PlayEnabled && !f.State.PauseEnabled && !f.State.StopEnabled);
        // The daily plan keeps its stored status.
        QCOMPARE(f.StoredStatus(QStringLiteral("课间's")), kStatusEnabled);
    }

    void thePlanEndCutsALongMusicOff() {
        TSchedulerFixture f;
        // Five minutes of music against a 30-second plan: at 08:00:29 it shows 299 s, 00:04:59,
        // yet reaching 08:00:30 ends it as done, not failed.
        f.Player.NextLength = 5 * 60 * 1000;
        StartDaily(f, QStringLiteral("08:00:30"));
        TickAt(f, QStringLiteral("08:00:29"));
        QCOMPARE(f.Playing().size(), 1);
        QCOMPARE(f.State.RemainingTime, QStringLiteral("00:04:59"));
        TickAt(f, QStringLiteral("08:00:30"));
        QCOMPARE(f.Playing().size(), 0);
        QCOMPARE(f.Folder.Dump(QStringLiteral("select Status from tb_Log")), kStatusDone);
    }

    void pauseStopsTheCountdownAndPlayResumesIt() {
        TSchedulerFixture f;
        f.Player.NextLength = 3000;
        StartDaily(f, QStringLiteral("08:00:10"));
        TickAt(f, QStringLiteral("08:00:01"));
        // Paused one second in, 00:00:02 is left. The music timer stops, so no time is counted
        // while paused.
        f.Playback.PauseMusic();
        QVERIFY(!f.State.MusicTimerEnabled());
        QCOMPARE(f.Player.Mode(), TMPModes::Paused);
        QVERIFY(f.State.PlayEnabled && !f.State.PauseEnabled && !f.State.StopEnabled);
        // Resumed before its end time, the run goes on from its countdown and sounds to the end of its music.
        f.At(QStringLiteral("2016-03-28 08:00:05"));
        f.Playback.CheckPlaying();
        f.Playback.PlayMusic();
        QCOMPARE(f.Player.Calls.mid(3), (QStringList{"pause", "resume"}));
        QCOMPARE(f.State.RemainingTime, QStringLiteral("00:00:02"));
        QVERIFY(f.State.MusicTimerEnabled());
        // The countdown goes on from 00:00:02: 1 at :06, 0 at :07, and :08 ends the run as done.
        for (const char* second : {"08:00:06", "08:00:07", "08:00:08"})
            TickAt(f, QString::fromLatin1(second));
        QCOMPARE(f.Folder.Dump(QStringLiteral("select Status from tb_Log")), kStatusDone);
    }

    // ⏸ left paused, or ■, during the first of two bells: the first ends truthfully and the second rings at its
    // second all the same.
    void aPausedOrStoppedRunEndsAndTheQueueGoesOn_data() {
        // Four ways the first bell is cut: paused and never resumed, paused then played after its
        // end, stopped, or replaced by a test listening.
        QTest::addColumn<QString>("action");
        QTest::newRow("paused and left") << "pause";
        QTest::newRow("paused, played after the end") << "pause, play late";
        QTest::newRow("stopped") << "stop";
        QTest::newRow("test listening in its place") << "listen";
    }
    void aPausedOrStoppedRunEndsAndTheQueueGoesOn() {
        QFETCH(QString, action);
        TSchedulerFixture f;
        // The minute-long music outlasts 甲's 20-second slot, so only its end time or the action
        // can end it.
        f.Player.NextLength = 60000;
        f.AddPlan(kPlanTypeDay, QStringLiteral("甲"), kEveryDay, QStringLiteral("08:00:00"),
                  QStringLiteral("08:00:20"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("乙"), kEveryDay, QStringLiteral("08:00:30"), QStringLiteral("08:01:00"),
                  kNoLimit, kNoLimit, kStatusEnabled, QStringLiteral("/music/second.mp3"));
        f.LoadAll();
        // Started at 08:00:00.005 and checked again five seconds on, so the action hits a run
        // plainly under way.
        CheckAt(f, QStringLiteral("08:00:00"), 5);
        CheckAt(f, QStringLiteral("08:00:05"), 5);
        if (action.startsWith(QLatin1String("pause")))
            f.Playback.PauseMusic();
        else if (action == QLatin1String("stop"))
            f.Playback.StopMusic();
        else
            f.Playback.TestListen(QStringLiteral("/music/test.mp3"));
        const bool playLate = action == QLatin1String("pause, play late");
        // One check per second from 08:00:06 to 08:00:29 covers 甲's end at 08:00:20 and stops
        // short of 乙's second.
        for (int s = 6; s < 30; ++s) {
            const QString time = QStringLiteral("08:00:%1").arg(s, 2, 10, QLatin1Char('0'));
            // Played after its end time before any playing check came by: the run is not taken up again.
            if (playLate && s < 25)
                continue;
            // At 08:00:25 the paused run is five seconds past its end and no check has seen it.
            // PlayMusic does not sound it again: the player stays not ready, and the check that
            // follows ends the run.
            if (playLate && s == 25) {
                f.At(QStringLiteral("2016-03-28 ") + time);
                f.Playback.PlayMusic();
                QCOMPARE(f.Player.Mode(), TMPModes::NotReady);
            }
            CheckAt(f, time, 5);
        }
        // Nothing of 甲 plays on, and nothing is left in its place in the queue.
        QCOMPARE(f.Playing(), QStringList{});
        // Whatever the action, 甲 is logged as user-stopped, even when it was only paused, and 乙
        // has not yet run.
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log order by ID")),
                 QStringLiteral("甲,用户终止播放"));
        // 乙 starts on its own second with its own file, and pause and stop are enabled again.
        CheckAt(f, QStringLiteral("08:00:30"), 5);
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
        QCOMPARE(f.Player.FileName(), QStringLiteral("/music/second.mp3"));
        QCOMPARE(f.Player.Mode(), TMPModes::Playing);
        QVERIFY(f.State.PauseEnabled && f.State.StopEnabled);
        // 08:01:00 is 乙's end: a single tick ends it as done, though much of its minute of music
        // is not yet counted down.
        f.At(QStringLiteral("2016-03-28 08:01:00"));
        f.Playback.MusicTick();
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log order by ID")),
                 QStringLiteral("甲,用户终止播放|乙,成功完成"));
    }

    // A run cut at its end time a little before midnight, whose tick comes only after it, ends then; the run that
    // waited behind it did not sound that day and does not on the next.
    void midnightEndsTheDaysRuns() {
        TSchedulerFixture f;
        f.Player.NextLength = 60000;
        // Both plans end at 23:59:59. 夜 falls due at 23:59:55 while 晚 plays, so it waits.
        f.AddPlan(kPlanTypeDay, QStringLiteral("晚"), kEveryDay, QStringLiteral("23:59:50"),
                  QStringLiteral("23:59:59"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("夜"), kEveryDay, QStringLiteral("23:59:55"),
                  QStringLiteral("23:59:59"));
        f.LoadAll();
        for (const char* at : {"2016-03-28 23:59:50", "2016-03-28 23:59:55"}) {
            f.At(QString::fromLatin1(at));
            f.Checker.Tick();
            f.Playback.CheckPlaying();
        }
        QCOMPARE(f.Playing(3), (QStringList{kStatusPlaying, kStatusWaiting}));
        // The first tick after midnight comes at 00:00:02 the next day. MusicTick ends 晚 as done
        // at its end time, then the playing check fails 夜, which never sounded.
        f.At(QStringLiteral("2016-03-29 00:00:02"));
        f.Playback.MusicTick();
        f.Playback.CheckPlaying();
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log order by ID")),
                 QStringLiteral("晚,成功完成|夜,播放失败"));
        QCOMPARE(f.Player.Mode(), TMPModes::NotReady);
        QCOMPARE(f.Playing(), QStringList{});
    }

    // Sorting the playing list while the first of two runs plays changes what it shows, never what plays.
    void sortingThePlayingListChangesOnlyWhatItShows() {
        TSchedulerFixture f;
        f.Player.NextLength = 2000;
        // 甲 and 乙 share 08:00:00 and play one after the other; 丙 comes due at 08:00:10.
        f.AddPlan(kPlanTypeDay, QStringLiteral("甲"), kEveryDay, QStringLiteral("08:00:00"),
                  QStringLiteral("08:00:20"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("乙"), kEveryDay, QStringLiteral("08:00:00"), QStringLiteral("08:00:20"),
                  kNoLimit, kNoLimit, kStatusEnabled, QStringLiteral("/music/second.mp3"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("丙"), kEveryDay, QStringLiteral("08:00:10"),
                  QStringLiteral("08:00:20"));
        f.LoadAll();
        CheckAt(f, QStringLiteral("08:00:00"), 5);
        TVirtualTreeAdapter& shown = f.Lists.FPlayingAdapter;
        // Reads the plan-name column of each shown row, top to bottom.
        const auto names = [&shown] {
            QStringList out;
            for (int row = 0; row < shown.RowCount(); ++row)
                out << shown.GetCell(TPlanCell::PlanName, row);
            return out;
        };
        QCOMPARE(names(), (QStringList{"甲", "乙"}));
        // Two clicks on the name header leave the view showing 乙 above 甲.
        shown.HeaderClick(static_cast<int>(TPlanCell::PlanName));
        shown.HeaderClick(static_cast<int>(TPlanCell::PlanName));
        QCOMPARE(names(), (QStringList{"乙", "甲"}));
        // The view keeps its order as the queue changes: 乙 still waits, 甲 still plays.
        CheckAt(f, QStringLiteral("08:00:01"), 5);
        QCOMPARE(names(), (QStringList{"乙", "甲"}));
        QCOMPARE(shown.GetCell(TPlanCell::Status, 1), kStatusPlaying);
        QCOMPARE(f.Player.FileName(), QStringLiteral("/music/bell.mp3"));
        // 2000 ms counts 1, 0, then ends 甲 at 08:00:03; the check that follows starts 乙 with
        // second.mp3.
        for (const char* second : {"08:00:01", "08:00:02", "08:00:03"})
            TickAt(f, QString::fromLatin1(second));
        CheckAt(f, QStringLiteral("08:00:03"), 5);
        QCOMPARE(f.Player.FileName(), QStringLiteral("/music/second.mp3"));
        for (const char* second : {"08:00:04", "08:00:05", "08:00:06"})
            TickAt(f, QString::fromLatin1(second));
        // 乙 ends by 08:00:06 the same way. 丙 starts at 08:00:10, and reaching its 08:00:20 end
        // ends it on a single tick.
        CheckAt(f, QStringLiteral("08:00:10"), 5);
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
        f.At(QStringLiteral("2016-03-28 08:00:20"));
        f.Playback.MusicTick();
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log order by ID")),
                 QStringLiteral("甲,成功完成|乙,成功完成|丙,成功完成"));
    }

    void stoppingEntries() {
        TSchedulerFixture f;
        // Two one-time plans for the same second, with no end given: the first plays and the
        // second waits.
        f.AddPlan(kPlanTypeOnce, QStringLiteral("一"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeOnce, QStringLiteral("二"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.LoadAll();
        f.Checker.Tick();
        f.Playback.CheckPlaying();
        // No focused entry: nothing to stop.
        QVERIFY(!f.Lists.FocusedRun());
        // The waiting entry goes; the music plays on.
        f.Lists.FPlayingAdapter.SetFocusedRow(1);
        // A waiting entry is removed on its own. The music goes on, the entry's stored status
        // becomes user-stopped, and it is logged first.
        f.Playback.StopRun(*f.Lists.FocusedRun());
        QCOMPARE(f.Playing(), QStringList{QStringLiteral("一")});
        QCOMPARE(f.Player.Mode(), TMPModes::Playing);
        QCOMPARE(f.StoredStatus(QStringLiteral("二")), kStatusUserStopped);
        // The playing entry goes and the music stops.
        f.Lists.FPlayingAdapter.SetFocusedRow(0);
        // Stopping the playing entry closes the player as well.
        f.Playback.StopRun(*f.Lists.FocusedRun());
        QCOMPARE(f.Playing().size(), 0);
        QCOMPARE(f.Player.Mode(), TMPModes::NotReady);
        QCOMPARE(f.StoredStatus(QStringLiteral("一")), kStatusUserStopped);
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log order by ID")),
                 QStringLiteral("二,用户终止播放|一,用户终止播放"));
    }

    void aOneTimeRunStoresItsOutcomeAndTheNextEntryStarts() {
        TSchedulerFixture f;
        // Under a second of music shows a total of 00:00:00, so the first tick ends the run.
        f.Player.NextLength = 900;
        f.AddPlan(kPlanTypeOnce, QStringLiteral("一"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("二"), kEveryDay, QStringLiteral("08:00:00"));
        f.LoadAll();
        f.Checker.Tick();
        f.Playback.CheckPlaying();
        TickAt(f, QStringLiteral("08:00:01"));
        // A one-time plan stores its outcome as its status, whereas a daily plan keeps its enabled
        // status.
        QCOMPARE(f.StoredStatus(QStringLiteral("一")), kStatusDone);
        // Ending a run does not start the next one in that tick: the daily plan waits for the next
        // playing check.
        QCOMPARE(f.Playing(3), QStringList{kStatusWaiting});
        f.Playback.CheckPlaying();
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
    }

    void musicThatCannotBeOpenedEndsTheRunAsFailed() {
        TSchedulerFixture f;
        // Every open fails while FailOpen is set.
        f.Player.FailOpen = true;
        f.AddPlan(kPlanTypeOnce, QStringLiteral("坏"), QStringLiteral("2016-03-28"), QStringLiteral("08:00:00"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("好"), kEveryDay, QStringLiteral("08:00:00"));
        f.LoadAll();
        f.Checker.Tick();
        f.Playback.CheckPlaying();
        // The failure is shown once, as an error box naming the missing file.
        QCOMPARE(f.Boxes->Texts(QStringLiteral("error")),
                 QStringList{QStringLiteral("找不到音乐文件：/music/bell.mp3")});
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log")), QStringLiteral("坏,播放失败"));
        QCOMPARE(f.StoredStatus(QStringLiteral("坏")), kStatusPlayFailed);
        // FOnceAdapter shows no rows once the one-time plan has failed.
        QCOMPARE(f.Lists.FOnceAdapter.RowCount(), 0);
        // The daily plan stays queued but is not started in that same check, and the music timer
        // stays off.
        QCOMPARE(f.Playing(), QStringList{QStringLiteral("好")});
        QVERIFY(!f.State.MusicTimerEnabled());
        // With opening allowed again, the next check starts it.
        f.Player.FailOpen = false;
        f.Playback.CheckPlaying();
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
    }

    // Three ticks of the begin second, as the timers run them: a plan whose music cannot be opened fails once.
    void aFailingPlanFailsOnceInItsSecond_data() {
        // Each plan type is tried with the same failing music, plus a daily run whose music opens
        // but which the user stops at once.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("playDate");
        QTest::addColumn<bool>("stopInstead"); // the music opens, and the user stops the entry at once
        QTest::newRow("one-time") << kPlanTypeOnce << "2016-03-28" << false;
        QTest::newRow("daily") << kPlanTypeDay << kEveryDay << false;
        QTest::newRow("weekly") << kPlanTypeWeek << "周一" << false;
        QTest::newRow("monthly") << kPlanTypeMonth << "每月 28 号" << false;
        QTest::newRow("daily, stopped in its second") << kPlanTypeDay << kEveryDay << true;
    }
    void aFailingPlanFailsOnceInItsSecond() {
        QFETCH(QString, type);
        QFETCH(QString, playDate);
        QFETCH(bool, stopInstead);
        TSchedulerFixture f;
        f.Player.FailOpen = !stopInstead;
        f.AddPlan(type, QStringLiteral("坏"), playDate, QStringLiteral("08:00:00"));
        f.LoadAll();
        // 2, 336 and 669 ms are where a three-per-second aligned timer ticks (see the last test),
        // so the checker sees the begin second three times. The plan must be queued once, and its
        // failure logged and shown once.
        for (int ms : {2, 336, 669}) {
            f.AtMs(QStringLiteral("2016-03-28 08:00:00"), ms);
            RunTick([&f] { f.Checker.Tick(); });
            RunTick([&f] { f.Playback.CheckPlaying(); });
            if (stopInstead && !f.State.QueueEmpty())
                f.Playback.StopRun(f.State.Queue().front().Seq);
        }
        // Exactly one log row, whichever way the run ended.
        QCOMPARE(f.Folder.Dump(QStringLiteral("select count(*) from tb_Log")), QStringLiteral("1"));
        QCOMPARE(f.Folder.Dump(QStringLiteral("select Status from tb_Log")),
                 stopInstead ? kStatusUserStopped : kStatusPlayFailed);
        QCOMPARE(f.Boxes->Texts(QStringLiteral("error")).size(), stopInstead ? 0 : 1);
        for (const auto& shown : f.Boxes->Shown())
            QVERIFY(!shown.Waited); // raised in a tick: shown without holding the tick up
    }

    void aLengthStillBeingMeasuredHoldsTheCountdown() {
        TSchedulerFixture f;
        // LengthLater leaves the length unknown when playback starts, so the total shows 00:00:00.
        f.Player.LengthLater = true;
        f.Player.NextLength = 3500;
        StartDaily(f);
        QCOMPARE(f.State.AllTime, QStringLiteral("00:00:00"));
        // Not taken for a music that has played out.
        TickAt(f, QStringLiteral("08:00:01"));
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
        // Once the length is measured, the next playing check sets the total to 3 s (3500 ms
        // truncated). It takes off the second already counted, leaving 00:00:02.
        f.Player.MeasureLength();
        f.Playback.CheckPlaying();
        QCOMPARE(f.State.AllTime, QStringLiteral("00:00:03"));
        QCOMPARE(f.State.RemainingTime, QStringLiteral("00:00:02")); // the second already counted still counts
        // 1 at :02, 0 at :03, and the run stays listed until :04 ends it as done.
        TickAt(f, QStringLiteral("08:00:02"));
        TickAt(f, QStringLiteral("08:00:03"));
        QCOMPARE(f.State.RemainingTime, QStringLiteral("00:00:00"));
        QCOMPARE(f.Playing().size(), 1);
        TickAt(f, QStringLiteral("08:00:04"));
        QCOMPARE(f.Folder.Dump(QStringLiteral("select Status from tb_Log")), kStatusDone);
    }

    // The sound server went away, the file's share hung, the file was cut off as it played: the run fails once,
    // with the player's text, however many ticks follow.
    void aRunWhoseMusicFailsUnderItFailsOnce_data() {
        QTest::addColumn<QString>("reason");
        QTest::newRow("sound server gone") << "声音服务器断开，播放中止：";
        QTest::newRow("share hung") << "读取音乐文件超时：";
        QTest::newRow("file cut off") << "音乐文件读取出错，播放中止：";
    }
    void aRunWhoseMusicFailsUnderItFailsOnce() {
        QFETCH(QString, reason);
        TSchedulerFixture f;
        f.Player.NextLength = 60000;
        StartDaily(f);
        // The failure is raised once; the two ticks after it must not log or show it again.
        f.Player.Fail(reason);
        for (const QString& time : {QStringLiteral("08:00:01"), QStringLiteral("08:00:02")})
            RunTick([&] { TickAt(f, time); });
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log")),
                 QStringLiteral("课间's,播放失败"));
        // The box text is the player's reason followed by the file path.
        QCOMPARE(f.Boxes->Texts(QStringLiteral("error")), QStringList{reason + QStringLiteral("/music/bell.mp3")});
        QCOMPARE(f.Playing().size(), 0);
        QVERIFY(!f.State.MusicTimerEnabled());
    }

    // A prepared music whose file hangs: found before its second, it is dropped and the run fails at its second;
    // found after, the run that took it over fails then. Never before the second, never silently. A test
    // listening's countdown still ticking meanwhile does not take the failure for its own.
    void aPreparedMusicThatFailsFailsItsRunAtItsSecond_data() {
        QTest::addColumn<bool>("foundBefore");
        QTest::addColumn<bool>("listenedBefore");
        QTest::newRow("found before the second") << true << false;
        QTest::newRow("found after the second") << false << false;
        QTest::newRow("found before, test listening ticking") << true << true;
    }
    void aPreparedMusicThatFailsFailsItsRunAtItsSecond() {
        QFETCH(bool, foundBefore);
        QFETCH(bool, listenedBefore);
        TSchedulerFixture f;
        // A daily plan at 08:00:00; the check at 07:59:58.500 prepares it, telling the player to
        // play in 1500 ms.
        f.AddPlan(kPlanTypeDay, QStringLiteral("上课"), kEveryDay, QStringLiteral("08:00:00"),
                  QStringLiteral("08:45:00"));
        f.LoadAll();
        // The test listening is played out while its countdown keeps ticking; its calls come
        // first, so the prepare calls start at index 3.
        if (listenedBefore) {
            f.Playback.TestListen(QStringLiteral("/music/test.mp3"));
            f.Player.PlayOut();
            QVERIFY(f.State.MusicTimerEnabled());
        }
        CheckAt(f, QStringLiteral("07:59:58"), 500);
        QCOMPARE(f.Player.Calls.mid(listenedBefore ? 3 : 0, 2), (QStringList{"open /music/bell.mp3", "play in 1500"}));
        const QString text = QStringLiteral("读取音乐文件超时：/music/bell.mp3");
        if (foundBefore) {
            // Found at 07:59:59, before the run's second: the tick and the check after it close
            // the prepared music, logging and showing nothing.
            f.Player.Fail(QStringLiteral("读取音乐文件超时："));
            f.At(QStringLiteral("2016-03-28 07:59:59"));
            RunTick([&f] { f.Playback.MusicTick(); });
            CheckAt(f, QStringLiteral("07:59:59"), 500);
            QCOMPARE(f.Player.Calls.last(), QStringLiteral("close"));
        }
        QVERIFY(f.Boxes->Shown().empty());
        QCOMPARE(f.Folder.Dump(QStringLiteral("select count(*) from tb_Log")), QStringLiteral("0"));
        // Counted before 08:00:00, to prove the check at the second opens nothing.
        const qsizetype calls = f.Player.Calls.size();
        CheckAt(f, QStringLiteral("08:00:00"), 5);
        // Found before, the run fails at its second from what is already known. Found after, the
        // run has taken the prepared music over and fails on the next tick.
        if (foundBefore) {
            // Not opened again: a hung share would hold the run up a second time.
            QCOMPARE(f.Player.Calls.size(), calls);
        } else {
            QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
            f.Player.Fail(QStringLiteral("读取音乐文件超时："));
            RunTick([&f] { TickAt(f, QStringLiteral("08:00:01")); });
        }
        // Either way there is one log row, one box with the same text, nothing queued and the
        // player closed.
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log")), QStringLiteral("上课,播放失败"));
        QCOMPARE(f.Boxes->Texts(QStringLiteral("error")), QStringList{text});
        QCOMPARE(f.Playing(), QStringList{});
        QCOMPARE(f.Player.Mode(), TMPModes::NotReady);
        // A further check in the next second adds no box.
        CheckAt(f, QStringLiteral("08:00:01"), 5);
        QCOMPARE(f.Boxes->Texts(QStringLiteral("error")).size(), 1);
    }

    void aPlanAboutToBeginIsPreparedAndTakenOver_data() {
        QTest::addColumn<int>("leadSeconds");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("tooEarly");
        QTest::addColumn<QString>("prepareAt");
        QTest::addColumn<QString>("playIn");
        QTest::addColumn<QString>("stopIn");
        // The output lead ahead, and a second more for each started second of delay compensation.
        QTest::newRow("no compensation") << 2 << 0 << "07:59:57"
                                         << "07:59:58"
                                         << "play in 1500"
                                         << "stop in 2699995";
        // 1000 ms of compensation opens one second earlier, at 07:59:57. Checked at .500, 08:00:00
        // is 2500 ms away, less 1000 gives play in 1500. The stop, 2700000 ms less the 5 ms of the
        // start check, loses the same 1000: 2698995.
        QTest::newRow("1 s compensation") << 2 << 1000 << "07:59:56"
                                          << "07:59:57"
                                          << "play in 1500"
                                          << "stop in 2698995";
        // 1200 ms starts a second extra second, so the open is at 07:59:56. 3500 ms to the second
        // less 1200 is 2300, and 2699995 less 1200 is 2698795.
        QTest::newRow("1.2 s compensation") << 2 << 1200 << "07:59:55"
                                            << "07:59:56"
                                            << "play in 2300"
                                            << "stop in 2698795";
        // Lead 5 with no delay: opened at 07:59:55, which is 4500 ms before the second when
        // checked at .500.
        QTest::newRow("the default lead keeps the output awake 5 s") << 5 << 0 << "07:59:54"
                                                                     << "07:59:55"
                                                                     << "play in 4500"
                                                                     << "stop in 2699995";
        // Lead 10, plus one second for 1000 ms: opened at 07:59:49, and 10500 less 1000 is 9500.
        QTest::newRow("a long lead with compensation") << 10 << 1000 << "07:59:48"
                                                       << "07:59:49"
                                                       << "play in 9500"
                                                       << "stop in 2698995";
    }
    void aPlanAboutToBeginIsPreparedAndTakenOver() {
        QFETCH(int, leadSeconds);
        QFETCH(int, delayMs);
        QFETCH(QString, tooEarly);
        QFETCH(QString, prepareAt);
        QFETCH(QString, playIn);
        QFETCH(QString, stopIn);
        TSchedulerFixture f;
        f.Playback.SetOutputLead(leadSeconds);
        f.Playback.SetOutputDelay(delayMs);
        f.AddPlan(kPlanTypeDay, QStringLiteral("上课"), kEveryDay, QStringLiteral("08:00:00"),
                  QStringLiteral("08:45:00"));
        f.LoadAll();
        // 999 ms into the second before the prepare second, still nothing is opened.
        CheckAt(f, tooEarly, 999);
        QVERIFY(f.Player.Calls.isEmpty());
        CheckAt(f, prepareAt, 500);
        QCOMPARE(f.Player.Calls, (QStringList{"open /music/bell.mp3", playIn}));
        // A later check before 08:00:00 neither reopens the music nor starts the run.
        CheckAt(f, QStringLiteral("07:59:59"), 500);
        // Prepared only: the run itself begins on its second.
        QCOMPARE(f.Playing().size(), 0);
        QCOMPARE(f.Folder.Dump(QStringLiteral("select count(*) from tb_Log")), QStringLiteral("0"));

        // At 08:00:00.005 the run starts on the prepared music: "play", then the stop time, with a
        // total of its 2 s.
        CheckAt(f, QStringLiteral("08:00:00"), 5);
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
        QVERIFY(f.State.MusicTimerEnabled());
        QCOMPARE(f.State.AllTime, QStringLiteral("00:00:02"));
        // Taken over as it plays: not opened again, told its end.
        QCOMPARE(f.Player.Calls, (QStringList{"open /music/bell.mp3", playIn, "play", stopIn}));
        // 1, 0, then done at :03.
        for (const char* second : {"08:00:01", "08:00:02", "08:00:03"})
            TickAt(f, QString::fromLatin1(second));
        QCOMPARE(f.Folder.Dump(QStringLiteral("select Status from tb_Log")), kStatusDone);
    }

    void aPreparedMusicNoLongerDueIsDroppedUnheard_data() {
        QTest::addColumn<QString>("change");
        // Each change is made to the stored plan after its music has been prepared.
        QTest::newRow("disabled") << "update tb_Plan set Status='已禁用'";
        QTest::newRow("deleted") << "delete from tb_Plan";
        QTest::newRow("moved") << "update tb_Plan set BeginTime='09:00:00'";
        QTest::newRow("music changed") << "update tb_Plan set MusicUrl='/music/other.mp3'";
        QTest::newRow("volume changed") << "update tb_Plan set Volume=50";
        QTest::newRow("holiday added")
            << "insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values ('已启用','假','2016-03-28',"
               "'2016-03-28')";
    }
    void aPreparedMusicNoLongerDueIsDroppedUnheard() {
        QFETCH(QString, change);
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("上课"), kEveryDay, QStringLiteral("08:00:00"));
        f.LoadAll();
        // Prepared at 07:59:58.500: two calls, open and play in 1500.
        CheckAt(f, QStringLiteral("07:59:58"), 500);
        QCOMPARE(f.Player.Calls.size(), 2);
        QVERIFY(ExecSql(change));
        // Reloading and checking at exactly 07:59:59 sets the prepared music against the plan as
        // it now stands.
        f.LoadAll();
        CheckAt(f, QStringLiteral("07:59:59"), 0);
        const QStringList afterChange = f.Player.Calls.mid(2);
        CheckAt(f, QStringLiteral("08:00:00"), 5);
        // A new file or volume reopens at once, now 1000 ms before the second because the check is
        // at .000.
        if (change.contains(QLatin1String("MusicUrl"))) {
            // The new music is opened in place of the old, still ahead of the second.
            QCOMPARE(afterChange, (QStringList{"close", "open /music/other.mp3", "play in 1000"}));
            QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
            return;
        }
        if (change.contains(QLatin1String("Volume"))) {
            // The same music at its new level.
            QCOMPARE(afterChange, (QStringList{"close", "open /music/bell.mp3 volume 50 fade 0/0", "play in 1000"}));
            QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
            return;
        }
        // In every other case the prepared music is closed and nothing more happens: the plan is
        // no longer due at 08:00:00 that day.
        QCOMPARE(afterChange, QStringList{"close"});
        QCOMPARE(f.Player.Calls.size(), 3);
        QCOMPARE(f.Playing().size(), 0);
    }

    // The plan's volume and fades go to the player with its music, prepared or not; a test listening plays the
    // file as it is. Stored values out of range (edited by hand) read as the defaults.
    void aPlanSoundsAsItsSettingsSay_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<QString>("opened");
        // The open text carries "volume V fade in/out", with fades in ms: FadeIn=2 becomes 2000.
        QTest::newRow("fades and volume")
            << "FadeIn=2, FadeOut=3, Volume=40" << false << "open /music/bell.mp3 volume 40 fade 2000/3000";
        QTest::newRow("prepared") << "FadeIn=1, FadeOut=0, Volume=100" << true
                                  << "open /music/bell.mp3 volume 100 fade 1000/0";
        // With volume 100 and both fades 0, the open carries no settings at all.
        QTest::newRow("none") << "FadeIn=0, FadeOut=0, Volume=100" << false << "open /music/bell.mp3";
        // FadeIn 61, FadeOut -1 and a non-numeric volume each fall back, leaving only defaults and
        // so a plain open.
        QTest::newRow("out of range") << "FadeIn=61, FadeOut=-1, Volume='laut'" << false << "open /music/bell.mp3";
        // Each field falls back on its own: ' 60' is read as 60 and kept, a null fade-out reads 0,
        // and 101 becomes 100.
        QTest::newRow("partly out of range")
            << "FadeIn=' 60', FadeOut=null, Volume=101" << false << "open /music/bell.mp3 volume 100 fade 60000/0";
    }
    void aPlanSoundsAsItsSettingsSay() {
        QFETCH(QString, settings);
        QFETCH(bool, prepared);
        QFETCH(QString, opened);
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("上课"), kEveryDay, QStringLiteral("08:00:00"),
                  QStringLiteral("08:45:00"));
        QVERIFY(ExecSql(QStringLiteral("update tb_Plan set ") + settings));
        f.LoadAll();
        // Whether prepared or opened at the second, the first player call is the same.
        if (prepared)
            CheckAt(f, QStringLiteral("07:59:58"), 500);
        CheckAt(f, QStringLiteral("08:00:00"), 5);
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
        QCOMPARE(f.Player.Calls.first(), opened);
        // A test listening opens its file with no volume or fade text.
        RunTick([&f] { f.Playback.TestListen(QStringLiteral("/music/test.mp3")); });
        QVERIFY(f.Player.Calls.contains(QStringLiteral("open /music/test.mp3")));
    }

    // 优先: a bell that falls due while music plays sets the music aside (its place and countdown kept), plays,
    // and the music goes on afterwards; both are logged as they sounded.
    static void AddMusicAndBell(TSchedulerFixture& f, const QString& musicEnd = QStringLiteral("08:45:00")) {
        // 课间音乐 plays break.mp3 from 08:00:00; 上课铃 rings from 08:10:00 to 08:10:02 and is made 优先
        // by setting its Priority to '1'.
        f.AddPlan(kPlanTypeDay, QStringLiteral("课间音乐"), kEveryDay, QStringLiteral("08:00:00"), musicEnd, kNoLimit,
                  kNoLimit, kStatusEnabled, QStringLiteral("/music/break.mp3"));
        f.AddPlan(kPlanTypeDay, QStringLiteral("上课铃"), kEveryDay, QStringLiteral("08:10:00"),
                  QStringLiteral("08:10:02"));
        QVERIFY(ExecSql(QStringLiteral("update tb_Plan set Priority='1' where PlanName='上课铃'")));
        f.LoadAll();
        // The music is an hour long: only its end time ends it.
        f.Player.NextLength = 3600000;
        CheckAt(f, QStringLiteral("08:00:00"), 5);
        for (const char* second : {"08:00:01", "08:00:02"})
            TickAt(f, QString::fromLatin1(second));
        QCOMPARE(f.State.RemainingTime, QStringLiteral("00:59:58"));
        // Later music, such as the bell's, is 1500 ms long, and clearing the calls leaves only
        // what the bell causes.
        f.Player.NextLength = 1500;
        f.Player.Calls.clear();
    }
    void aPriorityBellInterruptsMusicThatGoesOnAfterwards() {
        TSchedulerFixture f;
        AddMusicAndBell(f);
        // At 08:10:00.005 the music is held, not closed, and the bell opens and plays; 08:10:02
        // less 5 ms gives the 1995 ms stop.
        CheckAt(f, QStringLiteral("08:10:00"), 5);
        QCOMPARE(f.Player.Calls, (QStringList{"hold", "open /music/bell.mp3", "play", "stop in 1995"}));
        // The held music keeps its list place ahead of the bell. The total shows the bell's 1 s,
        // and the plan end is the bell's.
        QCOMPARE(f.Playing(4), (QStringList{"课间音乐", "上课铃"}));
        QCOMPARE(f.State.AllTime, QStringLiteral("00:00:01"));
        QCOMPARE(f.State.RemainingPlan, QStringLiteral("08:10:02"));
        // 试听 is refused meanwhile: the music set aside is still a run under way.
        QVERIFY(f.Playback.PlayingRun().has_value());
        // The bell counts to 0 at :01, and its end at :02 ends it as done; the music stays listed.
        for (const char* second : {"08:10:01", "08:10:02"})
            TickAt(f, QString::fromLatin1(second));
        QCOMPARE(f.Playing(4), QStringList{"课间音乐"});
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status, ifnull(Reason, '') from tb_Log")),
                 QStringLiteral("上课铃,成功完成,"));
        // The next playing check takes the music back where it was, its countdown as it was held.
        f.Player.Calls.clear();
        // The check at 08:10:02.300 takes the held music back and resumes it. Its remaining time
        // is what it had when held, not less.
        CheckAt(f, QStringLiteral("08:10:02"), 300);
        QCOMPARE(f.Player.Calls, (QStringList{"take back", "resume"}));
        QCOMPARE(f.Player.Mode(), TMPModes::Playing);
        QCOMPARE(f.State.RemainingTime, QStringLiteral("00:59:58"));
        QCOMPARE(f.State.RemainingPlan, QStringLiteral("08:45:00"));
        QVERIFY(f.State.MusicTimerEnabled() && f.State.PauseEnabled);
        TickAt(f, QStringLiteral("08:10:03"));
        QCOMPARE(f.State.RemainingTime, QStringLiteral("00:59:57"));
        // The music ends at its own end time as done, with a reason naming the bell that
        // interrupted it; the bell's row comes first because it ended first.
        TickAt(f, QStringLiteral("08:45:00"));
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status, ifnull(Reason, '') from tb_Log order by ID")),
                 QStringLiteral("上课铃,成功完成,|课间音乐,成功完成,播放中被优先计划“上课铃”打断"));
    }
    void whatHappensToMusicSetAside_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("calls"); // after the bell has ended and closed
        QTest::addColumn<QString>("log");
        // The music's end, 08:10:01, passes while it is held. Taking it back at the next check
        // closes it, and it is logged done after the bell.
        QTest::newRow("its end time passes")
            << "end passes" << QStringList{"take back", "close"} << "上课铃,成功完成|课间音乐,成功完成";
        // Stopped while held, the music is not taken back, and it is logged first because it ended
        // first.
        QTest::newRow("stopped from the list") << "stop it" << QStringList{} << "课间音乐,用户终止播放|上课铃,成功完成";
        // Paused before the bell, the music is taken back but not resumed, and is not yet logged.
        QTest::newRow("paused by the user before") << "paused" << QStringList{"take back"} << "上课铃,成功完成";
        // A second 优先 bell due at the same second plays straight after the first, with the music
        // still held; 08:10:04 less 08:10:02.300 gives stop in 1700.
        QTest::newRow("a second bell at once")
            << "second bell" << QStringList{"open /music/bell.mp3", "play", "stop in 1700"} << "上课铃,成功完成";
    }
    void whatHappensToMusicSetAside() {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, calls);
        QFETCH(QString, log);
        TSchedulerFixture f;
        // Only the "end passes" case gives the music an end inside the bell's time.
        AddMusicAndBell(f, meanwhile == "end passes" ? QStringLiteral("08:10:01") : QStringLiteral("08:45:00"));
        if (meanwhile == "second bell") {
            f.AddPlan(kPlanTypeDay, QStringLiteral("第二个铃"), kEveryDay, QStringLiteral("08:10:00"),
                      QStringLiteral("08:10:04"));
            QVERIFY(ExecSql(QStringLiteral("update tb_Plan set Priority='1' where PlanName='第二个铃'")));
        }
        f.LoadAll();
        if (meanwhile == "paused")
            RunTick([&f] { f.Playback.PauseMusic(); });
        CheckAt(f, QStringLiteral("08:10:00"), 5);
        QVERIFY(f.Player.Calls.contains("hold"));
        if (meanwhile == "stop it")
            RunTick([&f] { f.Playback.StopRun(f.State.Queue().front().Seq); });
        for (const char* second : {"08:10:01", "08:10:02"})
            TickAt(f, QString::fromLatin1(second));
        f.Player.Calls.clear();
        CheckAt(f, QStringLiteral("08:10:02"), 300);
        QCOMPARE(f.Player.Calls, calls);
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log order by ID")), log);
        // Only with the second bell is the music still held after this check.
        QCOMPARE(f.Player.HasHeld(), meanwhile == "second bell");
        if (meanwhile == "paused") {
            // Taken back as it was left: paused, with ▶ to go on.
            QCOMPARE(f.Player.Mode(), TMPModes::Paused);
            QVERIFY(f.State.PlayEnabled && !f.State.PauseEnabled);
        }
        if (meanwhile == "second bell") {
            // One 优先 run does not interrupt another; the music goes on after both.
            QCOMPARE(f.Playing(4), (QStringList{"课间音乐", "第二个铃"}));
            for (const char* second : {"08:10:03", "08:10:04"})
                TickAt(f, QString::fromLatin1(second));
            f.Player.Calls.clear();
            CheckAt(f, QStringLiteral("08:10:04"), 300);
            QCOMPARE(f.Player.Calls, (QStringList{"take back", "resume"}));
        }
        // The program ends: whatever plays or is set aside is logged.
        RunTick([&f] { f.Scheduler.Shutdown(); });
        QVERIFY(f.State.QueueEmpty());
    }
    // A folder's run: the player is told it is a folder and in which order; the log names each file played. A
    // folder with no playable file fails its run once.
    void aFolderRunNamesTheFilesItPlayed_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("log");
        // Content '1' opens the folder by name and '2' shuffled; a folder's open always carries
        // volume and fade text.
        QTest::newRow("by name") << "1"
                                 << "open /music/课间 volume 100 fade 0/0 folder by name"
                                 << "成功完成,播放了 2 个文件：01 早.mp3、02.mp3";
        QTest::newRow("shuffled") << "2"
                                  << "open /music/课间 volume 100 fade 0/0 folder shuffled"
                                  << "成功完成,播放了 2 个文件：01 早.mp3、02.mp3";
        // With nothing playable, the reason is the player's text followed by the folder path.
        QTest::newRow("nothing playable") << "1"
                                          << "open /music/课间 volume 100 fade 0/0 folder by name"
                                          << "播放失败,音乐文件夹中没有可播放的MP3文件：/music/课间";
    }
    void aFolderRunNamesTheFilesItPlayed() {
        QFETCH(QString, content);
        QFETCH(QString, opened);
        QFETCH(QString, log);
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("课间"), kEveryDay, QStringLiteral("08:00:00"),
                  QStringLiteral("08:00:02"), kNoLimit, kNoLimit, kStatusEnabled, QStringLiteral("/music/课间"));
        QVERIFY(ExecSql(QStringLiteral("update tb_Plan set Content=?"), {content}));
        f.LoadAll();
        f.Player.NextLength = 60000;
        CheckAt(f, QStringLiteral("08:00:00"), 5);
        QCOMPARE(f.Player.Calls.first(), opened);
        // Three ticks after the failure must still raise a single box.
        if (log.startsWith(kStatusPlayFailed)) {
            f.Player.Fail(QStringLiteral("音乐文件夹中没有可播放的MP3文件："));
            for (int tick = 0; tick < 3; ++tick)
                RunTick([&f] { f.Playback.MusicTick(); });
            QCOMPARE(f.Boxes->Shown().size(), size_t{1});
        } else {
            // Played lists what the player reports. The log reason counts the files and names each
            // by file name alone, joined by 、.
            f.Player.Played =
                QStringList{QStringLiteral("/music/课间/01 早.mp3"), QStringLiteral("/music/课间/02.mp3")};
            // 08:00:02 is the plan's end, which ends the run as done.
            TickAt(f, QStringLiteral("08:00:01"));
            TickAt(f, QStringLiteral("08:00:02"));
        }
        QVERIFY(f.State.QueueEmpty());
        QCOMPARE(f.Folder.Dump(QStringLiteral("select Status, Reason from tb_Log")), log);
    }

    // A plan that is not 优先 waits behind the music, as plans always have.
    void aPlanThatIsNotPriorityWaits() {
        TSchedulerFixture f;
        AddMusicAndBell(f);
        // Priority '0' makes the bell an ordinary plan again.
        QVERIFY(ExecSql(QStringLiteral("update tb_Plan set Priority='0' where PlanName='上课铃'")));
        f.LoadAll();
        // No hold and no open: the bell waits behind the playing music.
        CheckAt(f, QStringLiteral("08:10:00"), 5);
        QCOMPARE(f.Player.Calls, QStringList{});
        QCOMPARE(f.Playing(3), (QStringList{kStatusPlaying, kStatusWaiting}));
    }

    void aPreparedMusicPausedMeanwhilePlaysAtItsSecond() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("上课"), kEveryDay, QStringLiteral("08:00:00"));
        f.LoadAll();
        // Prepared at 07:59:58.500, with no run playing.
        CheckAt(f, QStringLiteral("07:59:58"), 500);
        // 暂停 is still enabled after a test listening that played out; pressed now, it holds the prepared music.
        f.Playback.PauseMusic();
        QCOMPARE(f.Player.Mode(), TMPModes::Paused);
        // At its second the run takes over the prepared music and it plays, though it was paused.
        CheckAt(f, QStringLiteral("08:00:00"), 5);
        QCOMPARE(f.Player.Mode(), TMPModes::Playing);
        QCOMPARE(f.Playing(3), QStringList{kStatusPlaying});
    }

    void onlyAnIdlePlayerPrepares() {
        TSchedulerFixture f;
        f.Player.NextLength = 60000;
        StartDaily(f);
        // A second plan is due two seconds later, inside the prepare window.
        f.AddPlan(kPlanTypeDay, QStringLiteral("下一个"), kEveryDay, QStringLiteral("08:00:02"));
        f.LoadAll();
        // While a run holds the player nothing is prepared, so the calls are still the three start
        // calls.
        CheckAt(f, QStringLiteral("08:00:00"), 500);
        CheckAt(f, QStringLiteral("08:00:01"), 500);
        // The run that plays keeps the player; the next plan waits its turn as it always did.
        QCOMPARE(f.Player.Calls, (QStringList{"open /music/bell.mp3", "play", "stop in 2700000"}));
        // At 08:00:02 the next plan is queued behind the playing one and waits.
        CheckAt(f, QStringLiteral("08:00:02"), 5);
        QCOMPARE(f.Playing(3), (QStringList{kStatusPlaying, kStatusWaiting}));
    }

    void musicThatCannotBeOpenedFailsOnceAtItsSecond() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeDay, QStringLiteral("坏"), kEveryDay, QStringLiteral("08:00:00"), QStringLiteral("08:45:00"),
                  kNoLimit, kNoLimit, kStatusEnabled, QStringLiteral("/music/missing.mp3"));
        f.LoadAll();
        // Three checks within 07:59:59, at 0, 333 and 666 ms. The file is opened once, told to
        // play in 1000 by the .000 check, and closed; no further open follows.
        for (int ms : {0, 333, 666})
            CheckAt(f, QStringLiteral("07:59:59"), ms);
        // Tried once ahead, and dropped quietly once found missing: the run says it at its second, once, without
        // trying the file again.
        QCOMPARE(f.Player.Calls, (QStringList{"open /music/missing.mp3", "play in 1000", "close"}));
        QVERIFY(f.Boxes->Shown().empty());
        QCOMPARE(f.Folder.Dump(QStringLiteral("select count(*) from tb_Log")), QStringLiteral("0"));
        // At 08:00:00 the run fails from what is already known, opening nothing more.
        CheckAt(f, QStringLiteral("08:00:00"), 5);
        QCOMPARE(f.Player.Calls.size(), 3);
        QCOMPARE(f.Boxes->Texts(QStringLiteral("error")), QStringList{"找不到音乐文件：/music/missing.mp3"});
        QCOMPARE(f.Folder.Dump(QStringLiteral("select Status from tb_Log")), kStatusPlayFailed);
        QCOMPARE(f.Playing(), QStringList{});
    }

    void startUpRestoresWaitingOneTimePlans() {
        TSchedulerFixture f;
        // 晚 was waiting the day before; 早 is stored as playing, with its 07:30:00 end past; 今 is
        // waiting and due until 08:30:00; 完 is done; 日 is daily.
        f.AddPlan(kPlanTypeOnce, QStringLiteral("晚"), QStringLiteral("2016-03-27"), QStringLiteral("17:00:00"),
                  QStringLiteral("18:00:00"), kNoLimit, kNoLimit, kStatusWaiting);
        f.AddPlan(kPlanTypeOnce, QStringLiteral("早"), QStringLiteral("2016-03-28"), QStringLiteral("07:00:00"),
                  QStringLiteral("07:30:00"), kNoLimit, kNoLimit, kStatusPlaying);
        f.AddPlan(kPlanTypeOnce, QStringLiteral("今"), QStringLiteral("2016-03-28"), QStringLiteral("07:50:00"),
                  QStringLiteral("08:30:00"), kNoLimit, kNoLimit, kStatusWaiting);
        f.AddPlan(kPlanTypeOnce, QStringLiteral("完"), QStringLiteral("2016-03-28"), QStringLiteral("06:00:00"),
                  QStringLiteral("07:30:00"), kNoLimit, kNoLimit, kStatusDone);
        f.AddPlan(kPlanTypeDay, QStringLiteral("日"), kEveryDay, QStringLiteral("06:00:00"));
        // Loaded as at program start: 早, 今 and 晚 are queued, all as waiting; the done plan and the
        // daily plan are not queued.
        f.Scheduler.LoadAll();
        QCOMPARE(f.Playing(), (QStringList{"早", "今", "晚"}));
        QCOMPARE(f.Playing(3), (QStringList{kStatusWaiting, kStatusWaiting, kStatusWaiting}));
        // Runs whose time went by while the program was not running did not sound, and say so; the one whose
        // time still holds plays.
        for (int tick = 0; tick < 3; ++tick)
            f.Playback.CheckPlaying();
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log order by ID")),
                 QStringLiteral("早,播放失败"));
        QCOMPARE(f.StoredStatus(QStringLiteral("早")), kStatusPlayFailed);
        QCOMPARE(f.Playing(3), (QStringList{kStatusPlaying, kStatusWaiting}));
        QCOMPARE(f.Player.Calls.first(), QStringLiteral("open /music/bell.mp3"));
        // Stopping 今 lets the next check reach 晚, which fails because its time went by.
        f.Playback.StopMusic();
        f.Playback.CheckPlaying();
        QCOMPARE(f.Folder.Dump(QStringLiteral("select PlanName, Status from tb_Log order by ID")),
                 QStringLiteral("早,播放失败|今,用户终止播放|晚,播放失败"));
        QCOMPARE(f.Playing(), QStringList{});
    }

    void testListening() {
        TSchedulerFixture f;
        f.AddPlan(kPlanTypeMonth, QStringLiteral("月"), QStringLiteral("每月 1 号"), QStringLiteral("06:00:00"),
                  QStringLiteral("07:00:00"), kNoLimit, kNoLimit, kStatusEnabled, QStringLiteral("/m/test.mp3"));
        f.LoadAll();
        // The month plan's music, read from the loaded plans.
        f.Playback.TestListen(f.State.Plans(TPlanKind::Month).front().MusicUrl);
        // A test listening opens and plays with no stop time, since it belongs to no run.
        QCOMPARE(f.Player.Calls, (QStringList{"open /m/test.mp3", "play"}));
        QCOMPARE(f.State.AllTime, QStringLiteral("00:00:02"));
        // With no plan playing, music ticks change nothing.
        f.Playback.MusicTick();
        QCOMPARE(f.State.RemainingTime, QStringLiteral("00:00:02"));
        QCOMPARE(f.Player.Mode(), TMPModes::Playing);
        QCOMPARE(f.Folder.Dump(QStringLiteral("select count(*) from tb_Log")), QStringLiteral("0"));

        // An editor's test listening is counted down and closes at 00:00:00, logging nothing.
        f.Playback.TestListen(QStringLiteral("/m/test.mp3"), true);
        QCOMPARE(f.Playback.CountedTestMusic(), QStringLiteral("/m/test.mp3"));
        // From 00:00:02 the ticks show 1 and 0 with the music still playing. The third tick closes
        // it, clears the counted file and disables stop and the timer.
        for (const char* remaining : {"00:00:01", "00:00:00"}) {
            f.Playback.MusicTick();
            QCOMPARE(f.State.RemainingTime, QString::fromLatin1(remaining));
            QCOMPARE(f.Player.Mode(), TMPModes::Playing);
        }
        f.Playback.MusicTick();
        QCOMPARE(f.Player.Calls.last(), QStringLiteral("close"));
        QVERIFY(f.Playback.CountedTestMusic().isEmpty());
        QVERIFY(!f.State.StopEnabled && !f.State.MusicTimerEnabled());
        // The list menus' test listening after it is uncounted again.
        f.Playback.TestListen(QStringLiteral("/m/test.mp3"));
        QVERIFY(f.Playback.CountedTestMusic().isEmpty());
        QCOMPARE(f.Folder.Dump(QStringLiteral("select count(*) from tb_Log")), QStringLiteral("0"));
    }

    void pauseWithNothingOpenRaises() {
        TSchedulerFixture f;
        // Pausing with no music open throws EMediaError and leaves play disabled.
        QVERIFY_THROWS_EXCEPTION(EMediaError, f.Playback.PauseMusic());
        QVERIFY(!f.State.PlayEnabled);
    }

    void volumeSliders() {
        TFakeVolume device;
        // The high 16 bits go with the right slider and the low 16 with the left, each slider
        // showing its half's top byte: 0xC0FF gives 192 and 0x8000 gives 128.
        device.Volume = 0x8000C0FF;
        TVolumeControl volume(device);
        int left = 0, right = 0;
        volume.ReadPositions(left, right);
        QCOMPARE(left, 192);
        QCOMPARE(right, 128);
        // Setting the sliders to what the device shows writes nothing: a level between two positions stays.
        volume.LeftChanged(left);
        volume.RightChanged(right);
        QCOMPARE(device.Volume, 0x8000C0FFu);
        QVERIFY(device.Writes.isEmpty());
        // A moved slider writes its position into the top byte of its half and keeps the other
        // half: 64 makes the right half 0x4000, and 255 makes the left half 0xFF00.
        volume.RightChanged(64);
        QCOMPARE(device.Volume, 0x4000C0FFu);
        volume.LeftChanged(255);
        QCOMPARE(device.Volume, 0x4000FF00u);
    }

    void alignedTicksFallJustAfterEachSlot_data() {
        QTest::addColumn<int>("perSecond");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("delay");
        // A three-per-second timer ticks at 336, 669 and 1002 ms. From 2 ms the next tick is at
        // 336, 334 ms on, and from 100 it is still 336.
        QTest::newRow("third, from the start") << 3 << 2 << 334;
        QTest::newRow("third, mid slot") << 3 << 100 << 236;
        // From 900 ms the next tick is the following second's 1002.
        QTest::newRow("third, late in the second") << 3 << 900 << 102;
        // From 330 ms, the 336 tick is only 6 ms off and is passed over for 669.
        QTest::newRow("third, just before a slot") << 3 << 330 << 339;
        QTest::newRow("second") << 1 << 2 << 1000;
        // Once a second, from 990 ms the 1002 tick is only 12 ms off and is passed over for 2002.
        QTest::newRow("second, late") << 1 << 990 << 1012;
    }
    void alignedTicksFallJustAfterEachSlot() {
        QFETCH(int, perSecond);
        QFETCH(int, ms);
        QFETCH(int, delay);
        TFixedClock clock;
        TAlignedTimer timer(clock, perSecond);
        // DelayFrom takes the millisecond within the second and returns the wait until the next
        // tick.
        QCOMPARE(timer.DelayFrom(ms), delay);
    }
};

// A test main with no GUI application: the slots drive widget-free adapters and state only.
QTEST_GUILESS_MAIN(TestPlayback)
#include "tst_playback.moc"
