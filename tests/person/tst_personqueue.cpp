// Bells on a real X server, with what a person presses while they ring: a header click on the playing list, ■ and
// ⏸. Every later bell still sounds at its second, heard at the sink, and the run log tells the truth.
#include "TPersonSession.h"
#include "TSinkRecorder.h"
#include "uPlanRow.h"
#include "uRequired.h"

#include <QDateTime>
#include <QTest>

#include <cmath>

namespace {

const QString k550 = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-2900ms.mp3");    // 2.9 s at 550 Hz
const QString k440 = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3");       // 2 s at 440 Hz
const QString k660 = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-vbr-notag.mp3"); // 1.5 s at 660 Hz

// Where a person clicks, from the top left of the main window at its design size (as the program opens on a
// screen without a window manager).
const QPoint kPlayingNameHeader(193, 389);
const QPoint kPauseButton(970, 230);
const QPoint kStopButton(1037, 230);

} // namespace

class TestPersonQueue : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TPersonSession> FSession;
    TSinkRecorder FRecorder;
    qint64 FMark = 0;
    QDateTime FBegin;

    // Daily plans beginning `offset` seconds after the first bell, which rings a few seconds after the program
    // starts; then the program, on the X server, and the recorder at the sink.
    struct TBell {
        const char* Name;
        int Offset;
        int Length; // seconds from its begin to its end time
        QString Music;
    };
    void Start(std::initializer_list<TBell> bells) {
        FSession = std::make_unique<TPersonSession>();
        FBegin = QDateTime::currentDateTime().addSecs(6);
        FBegin.setTime(QTime(FBegin.time().hour(), FBegin.time().minute(), FBegin.time().second()));
        if (FBegin.time() > QTime(23, 59, 30))
            QSKIP("the bells would cross midnight");
        QList<TPlanRow> rows;
        for (const TBell& b : bells)
            rows.append({"每天定时播放", "已启用", QString::fromUtf8(b.Name), "每天",
                         FBegin.addSecs(b.Offset).time().toString(QStringLiteral("HH:mm:ss")),
                         FBegin.addSecs(b.Offset + b.Length).time().toString(QStringLiteral("HH:mm:ss")), b.Music});
        FSession->Folder().Exec(InsertPlansSql(rows));
        QVERIFY2(FSession->Start(), qPrintable(FSession->Problem()));
        FMark = FRecorder.Frames();
    }
    // Waits until `ms` after the first bell's begin second.
    static void WaitUntil(const QDateTime& at) {
        const qint64 wait = QDateTime::currentDateTime().msecsTo(at);
        if (wait > 0)
            QTest::qWait(static_cast<int>(wait));
    }
    QPoint OnWindow(QPoint at) const { return TPersonSession::Geometry(FSession->MainWindow()).topLeft() + at; }
    // The tones heard since the program started, one for each stretch of sound: the test tone within 25 Hz of what
    // was heard (MP3 edges and the zero-crossing count blur a few hertz), or what was heard.
    QList<int> TonesHeard() const {
        const QVector<qint16> samples = FRecorder.Samples(FMark);
        const TSoundProfile sound(samples);
        QList<int> tones;
        qint64 first = -1;
        qint64 last = -1;
        const auto close = [&] {
            // Shorter than a tenth of a second: the edge of a tone, not a bell.
            if (first >= 0 && last - first > TSinkRecorder::FramesOf(100))
                tones << Nearest(sound.Frequency(0, first, last));
        };
        for (const TSoundProfile::TRun& run : sound.Runs()) {
            if (first >= 0 && run.First - last < TSinkRecorder::FramesOf(200)) {
                last = run.Last;
                continue;
            }
            close();
            first = run.First;
            last = run.Last;
        }
        close();
        return tones;
    }
    static int Nearest(double hz) {
        for (int tone : {440, 550, 660})
            if (std::abs(hz - tone) < 25)
                return tone;
        return int(std::lround(hz));
    }
    QString Log() const {
        return FSession->Folder().Dump(QStringLiteral("select PlanName || ',' || Status from tb_Log order by ID"));
    }

private slots:
    void initTestCase() {
        if (TPersonSession::Display().isEmpty() || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the X server and the sound server that scripts/test.sh starts");
        const QString problem = TPersonSession::CheckDisplay();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(FRecorder.Start("testsink.monitor"));
    }

    void cleanup() { FSession.reset(); }

    // Two bells due at the same second, the playing list sorted both ways while the first plays: both play whole,
    // in the order they were queued, and a third bell due later still plays.
    void sortingThePlayingListSilencesNothing() {
        Start({{"甲", 0, 12, k550}, {"乙", 0, 12, k440}, {"丙", 7, 5, k660}});
        WaitUntil(FBegin.addMSecs(600));
        TPersonSession::Click(OnWindow(kPlayingNameHeader));
        TPersonSession::Settle(700);
        TPersonSession::Click(OnWindow(kPlayingNameHeader));
        TPersonSession::Settle(300);
        TPersonSession::Shoot(FSession->MainWindow(), QStringLiteral("playing-list-sorted"));
        // Each run ends with its music, up to a second after it (the countdown counts whole seconds): 丙 has begun
        // by 8 s and ended by 10 s, with room to spare on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(Log(), QStringLiteral("甲,成功完成|乙,成功完成|丙,成功完成"),
                                  int(QDateTime::currentDateTime().msecsTo(FBegin.addSecs(13))));
        QCOMPARE(TonesHeard(), (QList<int>{550, 440, 660}));
    }

    // ■ during the first of two bells, or ⏸ left paused: the second bell sounds at its second, and the first is
    // logged as the person ended it.
    void stopOrPauseDuringABell_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("■") << "stop";
        QTest::newRow("⏸ left paused") << "pause";
    }
    void stopOrPauseDuringABell() {
        QFETCH(QString, button);
        Start({{"甲", 0, 2, k550}, {"乙", 4, 6, k440}});
        WaitUntil(FBegin.addMSecs(800));
        TPersonSession::Click(OnWindow(button == QLatin1String("stop") ? kStopButton : kPauseButton));
        WaitUntil(FBegin.addMSecs(4500));
        TPersonSession::Shoot(FSession->MainWindow(), QStringLiteral("second-bell-after-") + button);
        QTRY_COMPARE_WITH_TIMEOUT(Log(), QStringLiteral("甲,用户终止播放|乙,成功完成"),
                                  int(QDateTime::currentDateTime().msecsTo(FBegin.addSecs(10))));
        QCOMPARE(TonesHeard(), (QList<int>{550, 440}));
    }
};

QTEST_GUILESS_MAIN(TestPersonQueue)
#include "tst_personqueue.moc"
