// The real program on the offscreen platform, its real player and the private sound server.
#include "../audio/TSinkRecorder.h"
#include "SqliteHelper.h"
#include "TSQLiteDatabase.h"
#include "uCreateDatabase.h"
#include "uPlanRow.h"
#include "uRecords.h"
#include "uRequired.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>

class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    // An idle null sink delivers in pieces of seconds until a low-latency recorder has run a while.
    static bool StartRecorder(TSinkRecorder& recorder) {
        if (!recorder.Start("testsink.monitor") || !QTest::qWaitFor([&] { return recorder.Frames() > 0; }, 5000))
            return false;
        QTest::qWait(500);
        return true;
    }
    static QString Query(const QString& dbFile, const QString& sql) {
        TSQLiteDatabase db(dbFile, DatabaseKey());
        auto table = db.GetTable(sql);
        return table->Eof() ? QString() : table->FieldValByIndexAsString(0);
    }

    // A copy of the program with a fresh database holding one daily plan that begins `inSeconds` from now.
    struct TProgram {
        QTemporaryDir Dir;
        QString Program;
        QString DbFile;
        QTime Begin;
        QProcess Process;

        bool Prepare(int inSeconds, const QString& name, bool launch = true) {
            Program = Dir.filePath(QStringLiteral("veltoTimingPlayMusic"));
            DbFile = Dir.filePath(QStringLiteral("Data/Data.dll"));
            if (!QFile::copy(QStringLiteral(VELTO_BIN_DIR "/veltoTimingPlayMusic"), Program) ||
                !QDir(Dir.path()).mkpath(QStringLiteral("Data")) || !CreateDatabase(DbFile, DatabaseKey()).isEmpty())
                return false;
            // Keep the plan inside one day.
            while (QTime::currentTime() > QTime(23, 59, 40))
                QTest::qWait(1000);
            const QTime now = QTime::currentTime();
            Begin = QTime(now.hour(), now.minute(), now.second()).addSecs(inSeconds);
            const QString music = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3");
            TSQLiteDatabase db(DbFile, DatabaseKey());
            db.ExecSQL(InsertPlansSql({{.PlanName = name,
                                        .BeginTime = Begin.toString(kTimeFormat),
                                        .EndTime = Begin.addSecs(60).toString(kTimeFormat),
                                        .MusicUrl = music}}));
            return !launch || Launch(Process);
        }
        // Starts (another copy of) the program.
        bool Launch(QProcess& process) const {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            process.start(Program, {});
            return process.waitForStarted();
        }
        // Ends the program; the database is read only after it has gone, so the test never holds a lock the
        // program needs.
        QString LogAfterExit() {
            Process.kill();
            Process.waitForFinished();
            return Query(DbFile, QStringLiteral("select group_concat(PlanName || ' ' || Status, '|') from tb_Log"));
        }
    };

private slots:
    void aDailyPlanPlaysAtItsSecondAndIsLogged() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");
        TSinkRecorder recorder;
        QVERIFY(StartRecorder(recorder));
        TProgram program;
        QVERIFY(program.Prepare(4, QStringLiteral("上课'铃")));

        // Wait for the tone to come and go, then for the run to be logged.
        const auto heard = [&recorder] { return TSoundProfile(recorder.Samples(0)).EndOfSound(); };
        QTRY_VERIFY_WITH_TIMEOUT(heard() > 0 && recorder.Frames() - heard() > TSinkRecorder::FramesOf(300), 20000);
        QTest::qWait(2500);
        QCOMPARE(program.LogAfterExit(), QStringLiteral("上课'铃 成功完成"));

        // The two-second tone came out of the sink.
        const TSoundProfile sound(recorder.Samples(0));
        const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
        QVERIFY2(heardMs > 1800 && heardMs < 2300, qPrintable(QString::number(heardMs)));
    }

    // The program cannot run for two seconds across the begin second (a stalled machine): the plan still
    // rings, late, once.
    void aStallAcrossTheBeginSecondRingsLateOnce() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");
        TSinkRecorder recorder;
        QVERIFY(StartRecorder(recorder));
        TProgram program;
        QVERIFY(program.Prepare(4, QStringLiteral("铃")));
        const qint64 pid = program.Process.processId();
        QTRY_VERIFY_WITH_TIMEOUT(QTime::currentTime() >= program.Begin.addMSecs(-700), 10000);
        QVERIFY(::kill(static_cast<pid_t>(pid), SIGSTOP) == 0);
        QTest::qWait(2000);
        const qint64 resumedAt = recorder.Frames();
        QVERIFY(::kill(static_cast<pid_t>(pid), SIGCONT) == 0);

        const auto heard = [&recorder] { return TSoundProfile(recorder.Samples(0)).EndOfSound(); };
        QTRY_VERIFY_WITH_TIMEOUT(heard() > 0 && recorder.Frames() - heard() > TSinkRecorder::FramesOf(300), 10000);
        QTest::qWait(2500);
        QCOMPARE(program.LogAfterExit(), QStringLiteral("铃 成功完成"));
        const TSoundProfile sound(recorder.Samples(0));
        // Heard after the stall (the recorder's count may trail the sink by a few milliseconds).
        QVERIFY2(sound.StartOfSound() >= resumedAt - TSinkRecorder::FramesOf(50),
                 qPrintable(QStringLiteral("%1 %2").arg(sound.StartOfSound()).arg(resumedAt)));
        const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
        QVERIFY2(heardMs > 1800 && heardMs < 2300, qPrintable(QString::number(heardMs)));
    }

    // A backup holds the database for 12 s across the start: the program comes up all the same, loads the plans
    // once the lock has gone, and the bell after it rings at its second.
    void aLockHeldAcrossTheStartHoldsNoBellBack() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");
        TSinkRecorder recorder;
        QVERIFY(StartRecorder(recorder));
        TProgram program;
        QVERIFY(program.Prepare(22, QStringLiteral("铃"), false));
        {
            TSQLiteDatabase holder(program.DbFile, DatabaseKey());
            holder.ExecSQL(QStringLiteral("begin exclusive"));
            QVERIFY(program.Launch(program.Process));
            QTest::qWait(12000);
            QCOMPARE(program.Process.state(), QProcess::Running);
            QVERIFY(TSoundProfile(recorder.Samples(0)).Runs().empty());
            holder.ExecSQL(QStringLiteral("rollback"));
        }
        const auto heard = [&recorder] { return TSoundProfile(recorder.Samples(0)).EndOfSound(); };
        QTRY_VERIFY_WITH_TIMEOUT(heard() > 0 && recorder.Frames() - heard() > TSinkRecorder::FramesOf(300), 20000);
        QTest::qWait(2500);
        QCOMPARE(program.LogAfterExit(), QStringLiteral("铃 成功完成"));
        const int heardMs = TSinkRecorder::MsOf(TSoundProfile(recorder.Samples(0)).SoundingFrames());
        QVERIFY2(heardMs > 1800 && heardMs < 2300, qPrintable(QString::number(heardMs)));
    }

    // The system ends the program (log-out, shutdown) while a bell plays: the run is logged as stopped, not lost
    // and not taken for one that played to its end.
    void aSignalToEndDuringARunLogsIt() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");
        TSinkRecorder recorder;
        QVERIFY(StartRecorder(recorder));
        TProgram program;
        QVERIFY(program.Prepare(4, QStringLiteral("铃")));
        QTRY_VERIFY_WITH_TIMEOUT(TSoundProfile(recorder.Samples(0)).StartOfSound() > 0, 15000);
        QVERIFY(::kill(static_cast<pid_t>(program.Process.processId()), SIGTERM) == 0);
        QVERIFY(program.Process.waitForFinished(10000));
        QCOMPARE(program.Process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(
            Query(program.DbFile, QStringLiteral("select group_concat(PlanName || ' ' || Status, '|') from tb_Log")),
            QStringLiteral("铃 用户终止播放"));
    }

    // A 优先 bell falls due while music plays: the music stops at the bell's second, the bell sounds from that
    // second, and the music goes on afterwards from where it stopped.
    void aPriorityBellInterruptsMusicThatGoesOn() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");
        TSinkRecorder recorder;
        QVERIFY(StartRecorder(recorder));
        TProgram program;
        QVERIFY(program.Prepare(4, QStringLiteral("课间音乐"), false));
        const QTime bellAt = program.Begin.addSecs(1);
        {
            TSQLiteDatabase db(program.DbFile, DatabaseKey());
            // 2.9 s of 550 Hz as the music, 2 s of 440 Hz as the bell.
            db.ExecSQL(QStringLiteral("update tb_Plan set MusicUrl = ?"),
                       {QStringLiteral(VELTO_TEST_DATA_DIR "/tone-2900ms.mp3")});
            db.ExecSQL(InsertPlansSql({{.PlanName = QStringLiteral("上课铃"),
                                        .BeginTime = bellAt.toString(kTimeFormat),
                                        .EndTime = bellAt.addSecs(30).toString(kTimeFormat),
                                        .MusicUrl = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3")}}));
            db.ExecSQL(QStringLiteral("update tb_Plan set Priority = '1' where PlanName = '上课铃'"));
        }
        QVERIFY(program.Launch(program.Process));
        const auto heard = [&recorder] { return TSoundProfile(recorder.Samples(0)).EndOfSound(); };
        QTRY_VERIFY_WITH_TIMEOUT(QTime::currentTime() > bellAt.addSecs(3) && heard() > 0 &&
                                     recorder.Frames() - heard() > TSinkRecorder::FramesOf(300),
                                 30000);
        QTest::qWait(1500);
        QCOMPARE(program.LogAfterExit(), QStringLiteral("上课铃 成功完成|课间音乐 成功完成"));

        // What sounded, in windows of 20 ms by their tone; a window where one ends and the next begins is neither.
        const QVector<qint16> samples = recorder.Samples(0);
        const TSoundProfile sound(samples);
        const qint64 window = TSinkRecorder::FramesOf(20);
        struct TPiece {
            int Hertz;
            qint64 First, Last;
        };
        QVector<TPiece> pieces;
        QString heardText;
        for (qint64 from = 0; from + window <= samples.size() / 2; from += window) {
            if (sound.Rms(0, from, from + window) < TSoundProfile::kThreshold)
                continue;
            const double hertz = sound.Frequency(0, from, from + window);
            const int tone = std::abs(hertz - 550) < 20 ? 550 : std::abs(hertz - 440) < 20 ? 440 : 0;
            if (tone == 0)
                continue;
            if (!pieces.isEmpty() && pieces.last().Hertz == tone)
                pieces.last().Last = from + window;
            else
                pieces.append({tone, from, from + window});
        }
        for (const TPiece& piece : pieces)
            heardText +=
                QStringLiteral(" %1 Hz %2 ms").arg(piece.Hertz).arg(TSinkRecorder::MsOf(piece.Last - piece.First));
        QVERIFY2(pieces.size() == 3 && pieces[0].Hertz == 550 && pieces[1].Hertz == 440 && pieces[2].Hertz == 550,
                 qPrintable(heardText));

        // The music stops and the bell starts within 50 ms of the bell's second (to the 20 ms of a window).
        const double dueMs = QDateTime(QDate::currentDate(), bellAt).toMSecsSinceEpoch();
        const double stoppedLate = recorder.WallMsOfFrame(pieces[0].Last) - dueMs;
        const double bellLate = recorder.WallMsOfFrame(pieces[1].First) - dueMs;
        const QString timing = QStringLiteral("music stopped %1 ms, bell started %2 ms after the second;%3")
                                   .arg(stoppedLate, 0, 'f', 1)
                                   .arg(bellLate, 0, 'f', 1)
                                   .arg(heardText);
        qInfo("%s", qPrintable(timing));
        QVERIFY2(stoppedLate > -30 && stoppedLate < 50, qPrintable(timing));
        QVERIFY2(bellLate > -30 && bellLate < 50, qPrintable(timing));
        // The bell whole, and the music went on from where it stopped: its two pieces add up to the whole music.
        QVERIFY2(std::abs(TSinkRecorder::MsOf(pieces[1].Last - pieces[1].First) - 2000) <= 60, qPrintable(timing));
        const int musicMs = TSinkRecorder::MsOf(pieces[0].Last - pieces[0].First + pieces[2].Last - pieces[2].First);
        QVERIFY2(std::abs(musicMs - 2900) <= 60, qPrintable(timing));
    }

    void aSecondStartLeavesTheBellsToTheFirst() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");
        TSinkRecorder recorder;
        QVERIFY(StartRecorder(recorder));
        TProgram program;
        QVERIFY(program.Prepare(5, QStringLiteral("铃")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program.Dir.filePath(QStringLiteral("Data/veltoTimingPlayMusic.lock"))),
                                 3000);

        // The second start goes at once, content; the first runs on.
        QProcess second;
        QVERIFY(program.Launch(second));
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(program.Process.state(), QProcess::Running);

        // One bell: logged once, heard once.
        const auto heard = [&recorder] { return TSoundProfile(recorder.Samples(0)).EndOfSound(); };
        QTRY_VERIFY_WITH_TIMEOUT(heard() > 0 && recorder.Frames() - heard() > TSinkRecorder::FramesOf(300), 20000);
        QTest::qWait(2500);
        QCOMPARE(program.Process.state(), QProcess::Running);
        QCOMPARE(program.LogAfterExit(), QStringLiteral("铃 成功完成"));
        const TSoundProfile sound(recorder.Samples(0));
        QCOMPARE(sound.Runs().size(), 1);
        const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
        QVERIFY2(heardMs > 1800 && heardMs < 2300, qPrintable(QString::number(heardMs)));

        // Killed, the first copy left its lock behind; the next start takes it over and runs.
        QProcess next;
        QVERIFY(program.Launch(next));
        QVERIFY(!next.waitForFinished(3000));
        QCOMPARE(next.state(), QProcess::Running);
        next.kill();
        next.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
