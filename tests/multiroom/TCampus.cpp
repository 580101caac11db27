/*
 * Brings up the multiroom demo by running a shell script in a temporary folder, reads the
 * KEY=VALUE lines the script prints, and starts one TSinkRecorder for each place on the sound
 * server the script names. The sound queries only mean something after Start has returned true.
 * WaitForSoundToEnd polls all three recorders. FirstSoundMs and HeardMs each profile one
 * recorder's Samples(0). Once Start has been entered, the destructor runs the script's stop
 * command on the same folder, whether or not Start succeeded.
 */
#include "TCampus.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <limits>

TCampus::TCampus(QString script, QString binDir) : FScript(std::move(script)), FBinDir(std::move(binDir)) {}

TCampus::~TCampus() {
    // FStarted is set only inside Start, so a campus that was never started runs no script when it
    // is destroyed.
    if (!FStarted)
        return;
    QProcess stop;
    stop.setProcessChannelMode(QProcess::ForwardedChannels);
    stop.start(QStringLiteral("sh"), {FScript, QStringLiteral("stop"), FDir.path()});
    // Waits up to 30 s for the stop. The result is not checked, because a destructor has no way to
    // report it.
    stop.waitForFinished(30000);
}

QString TCampus::MissingTool() {
    // Checks the tools in this fixed order and returns the first one missing. If both snapserver
    // and sqlcipher are absent, it returns "snapserver".
    for (const char* tool : {"pulseaudio", "pactl", "snapserver", "snapclient", "sqlcipher"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool);
    }
    return {};
}

const char* TCampus::PlaceName(int place) {
    static const char* const names[kPlaces] = {"bell", "room1", "room2"};
    // There is no bounds check, so place must be 0 to kPlaces-1. That is the same index range as
    // TPlace and FRecorders.
    return names[place];
}

bool TCampus::Start(int inSeconds, int bufferMs) {
    if (!FDir.isValid()) {
        FError = QStringLiteral("no temporary folder");
        return false;
    }
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FStarted = true; // a start that fails half-way stops itself; stopping again does no harm
    QStringList args = {FScript,
                        QStringLiteral("start"),
                        FDir.path(),
                        QStringLiteral("--in"),
                        QString::number(inSeconds),
                        QStringLiteral("--bin"),
                        FBinDir};
    if (bufferMs > 0)
        args << QStringLiteral("--buffer") << QString::number(bufferMs);
    start.start(QStringLiteral("sh"), args);
    // A timeout, a crash and a nonzero exit all count as failure. Stderr is forwarded to the
    // test's own stderr, so readAll only adds the script's stdout to the message.
    if (!start.waitForFinished(30000) || start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0) {
        FError = QStringLiteral("multiroom-demo.sh start failed: ") + QString::fromLocal8Bit(start.readAll());
        return false;
    }
    // Lines KEY=VALUE, the value maybe in single quotes (the folder has no quotes in it).
    for (const QString& line : QString::fromLocal8Bit(start.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype equal = line.indexOf(QLatin1Char('='));
        // equal <= 0 skips lines with no '=' (index -1) and lines that start with '=' (empty key).
        // If a key appears twice, the later line wins, because insert replaces the value.
        if (line.startsWith(QLatin1Char('#')) || equal <= 0)
            continue;
        QString value = line.mid(equal + 1);
        // Only a value that both starts and ends with a quote is unwrapped, so KEY='a b' gives a b
        // while KEY='a stays 'a.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        FValues.insert(line.left(equal), value);
    }
    // Each entry is indexed by place: the monitor source to record, then the key whose value names
    // that place's server.
    const std::array<std::pair<const char*, const char*>, kPlaces> sources = {{{"snapcast.monitor", "BELL_SERVER"},
                                                                               {"testsink.monitor", "ROOM1_SERVER"},
                                                                               {"testsink.monitor", "ROOM2_SERVER"}}};
    for (int place = 0; place < kPlaces; ++place) {
        const QByteArray server = Value(QString::fromLatin1(sources[size_t(place)].second)).toLocal8Bit();
        // An empty server value fails without trying to record. The loop stops at the first
        // failure, and the later recorders are not started.
        if (server.isEmpty() || !FRecorders[size_t(place)].Start(sources[size_t(place)].first, server)) {
            FError = QStringLiteral("cannot record %1").arg(QString::fromLatin1(PlaceName(place)));
            return false;
        }
    }
    return true;
}

bool TCampus::WaitForSoundToEnd(int timeoutMs) const {
    return QTest::qWaitFor(
        [this] {
            for (const TSinkRecorder& recorder : FRecorders) {
                const qint64 end = TSoundProfile(recorder.Samples(0)).EndOfSound();
                // A recorder is done when a sound has ended and at least 300 ms of frames have
                // been recorded after that end. One unfinished recorder keeps the wait going.
                if (end < 0 || recorder.Frames() - end < TSinkRecorder::FramesOf(300))
                    return false;
            }
            return true;
        },
        timeoutMs);
}

double TCampus::FirstSoundMs(int place) const {
    const TSinkRecorder& recorder = FRecorders[size_t(place)];
    const QVector<qint16> samples = recorder.Samples(0);
    // The samples are interleaved two per frame, so frame f is at indexes 2f and 2f+1.
    // StartOfSound gives a coarse start, and the loop below walks forward until either channel
    // reaches kThreshold.
    qint64 start = TSoundProfile(samples).StartOfSound();
    if (start < 0)
        return std::numeric_limits<double>::quiet_NaN();
    // To the frame: the first sample of the first sounding window that reaches the threshold.
    while (std::abs(samples[start * 2]) < TSoundProfile::kThreshold &&
           std::abs(samples[start * 2 + 1]) < TSoundProfile::kThreshold)
        ++start;
    return recorder.WallMsOfFrame(start);
}

int TCampus::HeardMs(int place) const {
    // Converts the profile's count of sounding frames into milliseconds.
    return TSinkRecorder::MsOf(TSoundProfile(FRecorders[size_t(place)].Samples(0)).SoundingFrames());
}
