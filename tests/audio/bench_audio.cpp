// Figures of the real player against the private sound server: how long each call holds the caller, how soon
// the sound starts and stops at the sink, and what decoding costs. Run with the env of scripts/sound-server.sh.
#include "TPulseDeviceVolume.h"
#include "TPulseMediaPlayer.h"
#include "TSinkRecorder.h"
#include "../../benchmarks/uBenchUtil.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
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

// One hour of a 440 Hz tone as 128 kbit/s stereo without info frame, the commonest kind of long file: 15 s
// encoded with lame, its frames 240 times over. Empty when lame is missing.
QString OneHourMp3(const QTemporaryDir& dir) {
    constexpr int kRate = 44100;
    constexpr int kSeconds = 15;
    const QString wav = dir.filePath(QStringLiteral("piece.wav"));
    const QString piece = dir.filePath(QStringLiteral("piece.mp3"));
    {
        QFile out(wav);
        out.open(QIODevice::WriteOnly);
        QDataStream data(&out);
        data.setByteOrder(QDataStream::LittleEndian);
        const quint32 bytes = kRate * kSeconds * 4;
        out.write("RIFF");
        data << quint32(36 + bytes);
        out.write("WAVEfmt ");
        data << quint32(16) << quint16(1) << quint16(2) << quint32(kRate) << quint32(kRate * 4) << quint16(4)
             << quint16(16);
        out.write("data");
        data << bytes;
        for (int i = 0; i < kRate * kSeconds; ++i) {
            const auto sample = qint16(16384 * std::sin(2 * M_PI * 440 * i / kRate));
            data << sample << sample;
        }
    }
    if (QProcess::execute(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"),
                                                   QStringLiteral("128"), QStringLiteral("-t"), wav, piece}) != 0) {
        return {};
    }
    QFile in(piece);
    in.open(QIODevice::ReadOnly);
    const QByteArray frames = in.readAll();
    const QString hour = dir.filePath(QStringLiteral("hour.mp3"));
    QFile out(hour);
    out.open(QIODevice::WriteOnly);
    for (int i = 0; i < 3600 / kSeconds; ++i) {
        out.write(frames);
    }
    return hour;
}

// Opens `file` on this (the user-interface) thread and keeps an event loop turning until the length is known:
// the longest time the thread could not turn it (the Open call, or any gap while the scan ran), and how long
// the exact length took.
struct TOpenStall {
    double OpenCallMs = 0;
    double LongestGapMs = 0;
    double LengthKnownMs = 0;
};

TOpenStall OpenWithEventLoop(TMediaPlayer& player, const QString& file) {
    TOpenStall stall;
    player.SetFileName(file);
    QElapsedTimer clock;
    clock.start();
    player.Open();
    stall.OpenCallMs = double(clock.nsecsElapsed()) / 1e6;
    qint64 last = clock.nsecsElapsed();
    while (player.Length() == kLengthPending && clock.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::usleep(500);
        const qint64 now = clock.nsecsElapsed();
        stall.LongestGapMs = std::max(stall.LongestGapMs, double(now - last) / 1e6);
        last = now;
    }
    stall.LengthKnownMs = double(clock.nsecsElapsed()) / 1e6;
    return stall;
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
    Line(QStringLiteral("Open of a 3-minute MP3 (closes, starts the scan, creates the stream)"),
         Measure(30, [&] { player.Open(); }), 10);
    while (player.Length() == kLengthPending) {
        QThread::msleep(1);
    }
    QTextStream(stdout) << "  its length: " << player.Length() << " ms\n";

    // The user-interface thread while a one-hour file opens; the scan runs meanwhile on its own thread.
    const QString hour = OneHourMp3(dir);
    if (hour.isEmpty()) {
        QTextStream(stdout) << "One-hour MP3: lame is missing, not measured\n";
    } else {
        TSamples openCall, longestStall, lengthKnown, closeInScan;
        for (int i = 0; i < 10; ++i) {
            const TOpenStall stall = OpenWithEventLoop(player, hour);
            openCall.push_back(stall.OpenCallMs);
            longestStall.push_back(std::max(stall.OpenCallMs, stall.LongestGapMs));
            lengthKnown.push_back(stall.LengthKnownMs);
            player.Close();
        }
        for (int i = 0; i < 10; ++i) {
            player.SetFileName(hour);
            player.Open();
            QThread::msleep(50);
            QElapsedTimer call;
            call.start();
            player.Close();
            closeInScan.push_back(double(call.nsecsElapsed()) / 1e6);
        }
        for (TSamples* s : {&openCall, &longestStall, &lengthKnown, &closeInScan}) {
            std::sort(s->begin(), s->end());
        }
        OpenWithEventLoop(player, hour);
        QTextStream(stdout) << "One-hour MP3 (" << QFile(hour).size() / 1000000 << " MB), its length "
                            << player.Length() << " ms:\n";
        player.Close();
        Line(QStringLiteral("  Open call"), openCall, 20);
        Line(QStringLiteral("  longest stall of the user-interface thread, Open to exact length"), longestStall, 20);
        QTextStream(stdout) << "    max over " << longestStall.size()
                            << " opens: " << QString::number(longestStall.back(), 'f', 3) << " ms\n";
        Line(QStringLiteral("  Open to exact length (the scan, off the thread)"), lengthKnown, 1000);
        Line(QStringLiteral("  Close while the scan runs"), closeInScan, 1);
    }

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
