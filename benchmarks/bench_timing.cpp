// Start and stop precision of the whole program: a daily plan falls due at second S and ends at S+1 (its music
// is longer); the figures are the times from the start of S to the first sound at the sink (negative: early),
// and from the start of S+1 to silence. Run with the env of scripts/sound-server.sh (scripts/bench.sh does).
#include "../tests/audio/TSinkRecorder.h"
#include "IniHelper.h"
#include "SqliteHelper.h"
#include "TPulseDeviceVolume.h"
#include "TPulseMediaPlayer.h"
#include "uAppFile.h"
#include "uBenchUtil.h"
#include "uClock.h"
#include "uCreateDatabase.h"
#include "uListViews.h"
#include "uPowerControl.h"
#include "uSettingsKeys.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

class TNoLauncher final : public TCommandLauncher {
public:
    void Start(const QString&, const QStringList&) override {}
};

qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Polls the recording from its own thread, so the program's event loop runs undisturbed.
struct TWatch {
    const TSinkRecorder& Recorder;
    std::atomic<qint64> SoundAtMs{0};
    std::atomic<qint64> SilenceAtMs{0};

    void Run(qint64 mark) {
        qint64 start = -1;
        while ((start = TSoundProfile(Recorder.Samples(mark)).StartOfSound()) < 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const qint64 soundFrame = mark + start;
        for (;;) {
            const qint64 frames = Recorder.Frames();
            // Only silence well after the sound began counts as its end.
            if (frames > soundFrame + TSinkRecorder::FramesOf(200) &&
                TSoundProfile(Recorder.Samples(frames - TSinkRecorder::FramesOf(10))).StartOfSound() < 0)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Dated to the frame by the recording itself: when the sink handed the first and the last sounding frame
        // to its monitor, whatever size of pieces the monitor delivers in.
        const QVector<qint16> samples = Recorder.Samples(mark);
        qint64 first = -1;
        qint64 last = -1;
        for (qint64 i = 0; i < samples.size(); ++i) {
            if (std::abs(samples[i]) > TSoundProfile::kThreshold) {
                first = first < 0 ? i / 2 : first;
                last = i / 2;
            }
        }
        SoundAtMs = qint64(std::llround(Recorder.WallMsOfFrame(mark + first)));
        SilenceAtMs = qint64(std::llround(Recorder.WallMsOfFrame(mark + last + 1)));
    }
};

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        QTextStream(stderr) << "PULSE_SERVER is not set: eval \"$(scripts/sound-server.sh start DIR)\" first\n";
        return 2;
    }
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    CreateDatabase(dir.filePath(QStringLiteral("Data/Data.dll")), DatabaseKey());
    SetAppFolder(dir.path());

    TSinkRecorder recorder;
    if (!recorder.Start("testsink.monitor")) {
        QTextStream(stderr) << "cannot record testsink.monitor\n";
        return 2;
    }
    QTest::qWait(2000); // an idle null sink starts late until a low-latency recorder has run a while

    // 输出延迟补偿 for the runs, e.g. for a server that reports less delay than its output has.
    const QString outputDelay = qEnvironmentVariable("VELTO_BENCH_OUTPUT_DELAY");
    if (!outputDelay.isEmpty())
        IniWriteString(kSettingsSection, kOutputDelayKey, outputDelay, kConfigFile);

    TSystemClock clock;
    TPulseMediaPlayer player;
    TPulseDeviceVolume volume;
    TNoLauncher launcher;
    TfrmMain window({clock, player, volume, launcher});
    window.show();
    // Two seconds of music in a plan of one second: the plan's end cuts it off.
    const QString music = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3");

    // Plays one plan that begins about two seconds from now and ends a second later. With stallMs, the
    // user-interface thread is held from half a second before the begin second for that long, and the plan ends
    // five seconds after its begin. Returns the begin second, when sound was first heard, when silence came back
    // and when the stall ended.
    int planNo = 0;
    struct TRun {
        qint64 Second, SoundAt, SilenceAt, StallEnd;
    };
    const auto runPlan = [&](int stallMs) {
        // Music is prepared ahead only while nothing else plays: the run before must have ended.
        while (!window.Schedule().QueueEmpty())
            QTest::qWait(50);
        QDateTime begin = QDateTime::currentDateTime().addSecs(2);
        while (begin.time() < QTime(0, 0, 5) || begin.time() > QTime(23, 59, 50)) {
            QTest::qWait(10000); // keep the plan inside one day
            begin = QDateTime::currentDateTime().addSecs(2);
        }
        const QTime beginTime = begin.time();
        InsertRecord(QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
                                    "MusicUrl, LimitBeginDate, LimitEndDate) values ('每天定时播放','已启用',?,'每天',"
                                    "?,?,?,'不限制','不限制')"),
                     {QStringLiteral("b%1").arg(planNo++), beginTime.toString(kTimeFormat),
                      beginTime.addSecs(stallMs > 0 ? 5 : 1).toString(kTimeFormat), music});
        window.Lists().FDayAdapter.Reload();
        const qint64 second = begin.toMSecsSinceEpoch() / 1000 * 1000;
        std::atomic<qint64> stallEnd{0};
        if (stallMs > 0)
            QTimer::singleShot(static_cast<int>(second - 500 - NowMs()), Qt::PreciseTimer, [&stallEnd, stallMs] {
                QThread::msleep(static_cast<unsigned long>(stallMs));
                stallEnd = NowMs();
            });

        TWatch watch{recorder};
        std::thread watcher([&watch, mark = recorder.Frames()] { watch.Run(mark); });
        while (watch.SilenceAtMs == 0)
            QTest::qWait(5);
        watcher.join();
        QTest::qWait(300);
        return TRun{second, watch.SoundAtMs, watch.SilenceAtMs, stallEnd};
    };

    TSamples toSound, toSilence, stalledToSound;
    for (int run = 0; run < runs; ++run) {
        const TRun r = runPlan(0);
        toSound.push_back(double(r.SoundAt - r.Second));
        toSilence.push_back(double(r.SilenceAt - (r.Second + 1000)));
        if (qEnvironmentVariableIsSet("VELTO_BENCH_VERBOSE"))
            QTextStream(stdout) << "run " << run << ": sound " << toSound.back() << " ms, silence " << toSilence.back()
                                << " ms\n";
    }
    // A stall of two seconds across the begin second: the prepared music starts on time all the same.
    for (int run = 0; run < std::max(1, runs / 2); ++run) {
        const TRun r = runPlan(2000);
        stalledToSound.push_back(double(r.SoundAt - r.Second));
    }
    // Early and late count alike: the goal is the 95th percentile of the distance from the second.
    const auto line = [](const QString& name, TSamples s) {
        TSamples distance;
        for (double v : s)
            distance.push_back(std::abs(v));
        std::sort(s.begin(), s.end());
        std::sort(distance.begin(), distance.end());
        const double p95 = Percentile(distance, 0.95);
        QTextStream(stdout) << name << " over " << s.size() << " runs: min " << s.front() << " ms, p50 "
                            << Percentile(s, 0.5) << " ms, max " << s.back() << " ms; p95 of the distance " << p95
                            << " ms; goal within 10 ms: " << (p95 <= 10 ? "met" : "NOT MET") << "\n";
    };
    line(QStringLiteral("begin second to first sound at the sink"), toSound);
    line(QStringLiteral("end second to silence at the sink"), toSilence);
    line(QStringLiteral("begin second to first sound, 2 s stall across it"), stalledToSound);
    QTextStream(stdout)
        << "(when the sink handed the sound to its monitor, dated from the recording's arrival times)\n";
    SetAppFolder(QString());
    return 0;
}
