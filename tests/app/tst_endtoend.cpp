// The real program on the offscreen platform, its real player and the private sound server.
#include "../audio/TSinkRecorder.h"
#include "SqliteHelper.h"
#include "TSQLiteDatabase.h"
#include "uCreateDatabase.h"
#include "uRecords.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    static QString Query(const QString& dbFile, const QString& sql) {
        TSQLiteDatabase db(dbFile, DatabaseKey());
        auto table = db.GetTable(sql);
        return table->Eof() ? QString() : table->FieldValByIndexAsString(0);
    }

    // A copy of the program in `dir` with a fresh encrypted database; returns the program's path.
    static QString CopyProgram(const QTemporaryDir& dir) {
        const QString program = dir.filePath(QStringLiteral("veltoTimingPlayMusic"));
        if (!QFile::copy(QStringLiteral(VELTO_BIN_DIR "/veltoTimingPlayMusic"), program) ||
            !QDir(dir.path()).mkpath(QStringLiteral("Data")) ||
            !CreateDatabase(dir.filePath(QStringLiteral("Data/Data.dll")), DatabaseKey()).isEmpty()) {
            return {};
        }
        return program;
    }

    // A daily plan "上课'铃" that plays the two-second tone from `begin` on.
    static void AddDailyPlan(const QString& dbFile, const QTime& begin) {
        const QString music = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3");
        TSQLiteDatabase db(dbFile, DatabaseKey());
        db.ExecSQL(QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, "
                                  "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) values ('每天定时播放', "
                                  "'已启用', '上课''铃', '每天', %1, %2, %3, '不限制', '不限制')")
                       .arg(QuotedStr(begin.toString(kTimeFormat)), QuotedStr(begin.addSecs(60).toString(kTimeFormat)),
                            QuotedStr(music)));
    }

    static void Start(QProcess& process, const QString& program) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, {});
    }

    // Keeps a plan that begins a few seconds from now inside one day.
    static void AwayFromMidnight() {
        while (QTime::currentTime() > QTime(23, 59, 40))
            QTest::qWait(1000);
    }

private slots:
    void aDailyPlanPlaysAtItsSecondAndIsLogged() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the private sound server that scripts/test.sh starts");
        QTemporaryDir dir;
        const QString program = CopyProgram(dir);
        QVERIFY(!program.isEmpty());
        const QString dbFile = dir.filePath(QStringLiteral("Data/Data.dll"));
        AwayFromMidnight();
        AddDailyPlan(dbFile, QTime::currentTime().addSecs(4));

        TSinkRecorder recorder;
        QVERIFY(recorder.Start("testsink.monitor"));
        QProcess process;
        Start(process, program);
        QVERIFY(process.waitForStarted());

        // Wait for the tone to come and go, then for the run to be logged; the database is read only after the
        // program has gone, so the test never holds a lock the program needs.
        const auto heard = [&recorder] { return TSoundProfile(recorder.Samples(0)).EndOfSound(); };
        QTRY_VERIFY_WITH_TIMEOUT(heard() > 0 && recorder.Frames() - heard() > TSinkRecorder::FramesOf(300), 20000);
        QTest::qWait(2500);
        process.kill();
        process.waitForFinished();
        QCOMPARE(Query(dbFile, QStringLiteral("select Status from tb_Log")), kStatusDone);
        QCOMPARE(Query(dbFile, QStringLiteral("select PlanName from tb_Log")), QStringLiteral("上课'铃"));

        // The two-second tone came out of the sink.
        const TSoundProfile sound(recorder.Samples(0));
        const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
        QVERIFY2(heardMs > 1800 && heardMs < 2300, qPrintable(QString::number(heardMs)));
    }

    void aSecondStartLeavesTheBellsToTheFirst() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the private sound server that scripts/test.sh starts");
        QTemporaryDir dir;
        const QString program = CopyProgram(dir);
        QVERIFY(!program.isEmpty());
        const QString dbFile = dir.filePath(QStringLiteral("Data/Data.dll"));
        AwayFromMidnight();
        AddDailyPlan(dbFile, QTime::currentTime().addSecs(5));

        TSinkRecorder recorder;
        QVERIFY(recorder.Start("testsink.monitor"));
        QProcess first;
        Start(first, program);
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("Data/veltoTimingPlayMusic.lock"))), 3000);

        // The second start goes at once, content; the first runs on.
        QProcess second;
        Start(second, program);
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // One bell: logged once, heard once.
        const auto heard = [&recorder] { return TSoundProfile(recorder.Samples(0)).EndOfSound(); };
        QTRY_VERIFY_WITH_TIMEOUT(heard() > 0 && recorder.Frames() - heard() > TSinkRecorder::FramesOf(300), 20000);
        QTest::qWait(2500);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
        QCOMPARE(Query(dbFile, QStringLiteral("select count(*) from tb_Log")), QStringLiteral("1"));
        const TSoundProfile sound(recorder.Samples(0));
        QCOMPARE(sound.Runs().size(), 1);
        const int heardMs = TSinkRecorder::MsOf(sound.SoundingFrames());
        QVERIFY2(heardMs > 1800 && heardMs < 2300, qPrintable(QString::number(heardMs)));

        // Killed, the first copy left its lock behind; the next start takes it over and runs.
        QProcess next;
        Start(next, program);
        QVERIFY(next.waitForStarted());
        QVERIFY(!next.waitForFinished(3000));
        QCOMPARE(next.state(), QProcess::Running);
        next.kill();
        next.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
