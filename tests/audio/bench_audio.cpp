// Figures of the real player against the private sound server: how long each call holds the caller, how soon
// the sound starts and stops at the sink, and what decoding costs. Run with the env of scripts/sound-server.sh.
#include "TPulseDeviceVolume.h"
#include "TPulseMediaPlayer.h"
#include "TSinkRecorder.h"
#include "../../benchmarks/uBenchUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <ctime>

namespace {

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

bool Sounding(const TSinkRecorder& recorder, qint64 mark) {
    return TSoundProfile(recorder.Samples(mark)).StartOfSound() >= 0;
}

// Recorded since `mark`, at least 5 ms, and the newest 10 ms of it silent.
bool SilentSince(const TSinkRecorder& recorder, qint64 mark) {
    const qint64 frames = recorder.Frames();
    return frames >= mark + TSinkRecorder::FramesOf(5) &&
           TSoundProfile(recorder.Samples(frames - TSinkRecorder::FramesOf(10))).StartOfSound() < 0;
}

// Milliseconds until `done` holds, polled every 0.2 ms. The recording arrives in 10 ms pieces, so this is an
// upper bound, late by up to one piece.
double MsUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000) {
        QThread::usleep(200);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void Line(const QString& name, const TSamples& s, double goalMs) {
    QTextStream(stdout) << name << ": median " << QString::number(Percentile(s, 0.5), 'f', 3) << " ms, p95 "
                        << QString::number(Percentile(s, 0.95), 'f', 3) << " ms; goal <= " << goalMs
                        << " ms: " << (Percentile(s, 0.5) <= goalMs ? "met" : "NOT MET") << "\n";
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        QTextStream(stderr) << "PULSE_SERVER is not set: eval \"$(scripts/sound-server.sh start DIR)\" first\n";
        return 2;
    }
    TSinkRecorder recorder;
    if (!recorder.Start("testsink.monitor")) {
        QTextStream(stderr) << "cannot record testsink.monitor\n";
        return 2;
    }
    QThread::msleep(2000);

    // Three minutes of music: the frames of the 1.5 s fixture without info frame, 120 times over.
    QTemporaryDir dir;
    const QString tone = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3");
    const QString longFile = dir.filePath(QStringLiteral("long.mp3"));
    {
        QFile in(QStringLiteral(VELTO_TEST_DATA_DIR "/tone-vbr-notag.mp3"));
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        QFile out(longFile);
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < 120; ++i) {
            out.write(bytes);
        }
    }

    TPulseMediaPlayer player;
    player.SetFileName(longFile);
    Line(QStringLiteral("Open of a 3-minute MP3 (closes, scans, creates the stream)"),
         Measure(30, [&] { player.Open(); }), 10);
    QTextStream(stdout) << "  its length: " << player.Length() << " ms\n";

    TSamples playCall, pauseCall, closeCall, toSound, pauseToSilence, closeToSilence;
    player.SetFileName(tone);
    for (int i = 0; i < 15; ++i) {
        player.Open();
        QThread::msleep(100);
        const qint64 mark = recorder.Frames();
        QElapsedTimer call;
        call.start();
        player.Play();
        playCall.push_back(double(call.nsecsElapsed()) / 1e6);
        toSound.push_back(MsUntil([&] { return Sounding(recorder, mark); }));
        QThread::msleep(300);
        qint64 callMark = recorder.Frames();
        call.restart();
        player.Pause();
        pauseCall.push_back(double(call.nsecsElapsed()) / 1e6);
        pauseToSilence.push_back(MsUntil([&] { return SilentSince(recorder, callMark); }));
        player.Play();
        QThread::msleep(300);
        callMark = recorder.Frames();
        call.restart();
        player.Close();
        closeCall.push_back(double(call.nsecsElapsed()) / 1e6);
        closeToSilence.push_back(MsUntil([&] { return SilentSince(recorder, callMark); }));
    }
    for (TSamples* s : {&playCall, &pauseCall, &closeCall, &toSound, &pauseToSilence, &closeToSilence}) {
        std::sort(s->begin(), s->end());
    }
    Line(QStringLiteral("Play call"), playCall, 1);
    Line(QStringLiteral("Pause call"), pauseCall, 1);
    Line(QStringLiteral("Close call"), closeCall, 1);
    Line(QStringLiteral("Play to first sound at the sink monitor (upper bound)"), toSound, 100);
    Line(QStringLiteral("Pause to silence at the sink monitor (upper bound)"), pauseToSilence, 100);
    Line(QStringLiteral("Close to silence at the sink monitor (upper bound)"), closeToSilence, 100);

    // Decoding and output cost: process CPU while the long file plays, less the recorder alone.
    constexpr int kSpanMs = 5000;
    double cpu = ProcessCpuMs();
    QThread::msleep(kSpanMs);
    const double idle = ProcessCpuMs() - cpu;
    player.SetFileName(longFile);
    player.Open();
    player.Play();
    cpu = ProcessCpuMs();
    QThread::msleep(kSpanMs);
    const double playing = ProcessCpuMs() - cpu;
    player.Close();
    QTextStream(stdout) << "CPU of playing (decoding and output): "
                        << QString::number((playing - idle) / kSpanMs * 100, 'f', 2) << " % of one core ("
                        << QString::number(playing - idle, 'f', 1) << " ms in " << kSpanMs << " ms)\n";

    TPulseDeviceVolume volume;
    const quint32 current = volume.GetVolume();
    Line(QStringLiteral("Device volume read"), Measure(100, [&] { volume.GetVolume(); }), 5);
    Line(QStringLiteral("Device volume write"), Measure(100, [&] { volume.SetVolume(current); }), 5);
    qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(dir.filePath(QStringLiteral("none"))));
    TPulseDeviceVolume absent;
    Line(QStringLiteral("Device volume read without a server"), Measure(100, [&] { absent.GetVolume(); }), 5);
    return 0;
}
