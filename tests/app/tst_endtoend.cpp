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

private slots:
    void aDailyPlanPlaysAtItsSecondAndIsLogged() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the private sound server that scripts/test.sh starts");
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("veltoTimingPlayMusic"));
        QVERIFY(QFile::copy(QStringLiteral(VELTO_BIN_DIR "/veltoTimingPlayMusic"), program));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Data")));
        const QString dbFile = dir.filePath(QStringLiteral("Data/Data.dll"));
        QCOMPARE(CreateDatabase(dbFile, DatabaseKey()), QString());

        // Keep the plan inside one day.
        while (QTime::currentTime() > QTime(23, 59, 40))
            QTest::qWait(1000);
        const QTime begin = QTime::currentTime().addSecs(4);
        const QString music = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3");
        {
            TSQLiteDatabase db(dbFile, DatabaseKey());
            db.ExecSQL(QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, "
                                      "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) values ('每天定时播放', "
                                      "'已启用', '上课''铃', '每天', %1, %2, %3, '不限制', '不限制')")
                           .arg(QuotedStr(begin.toString(kTimeFormat)),
                                QuotedStr(begin.addSecs(60).toString(kTimeFormat)), QuotedStr(music)));
        }

        TSinkRecorder recorder;
        QVERIFY(recorder.Start("testsink.monitor"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, {});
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
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
