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
