// A campus on Snapcast (scripts/multiroom-demo.sh, on loopback): over several runs of the real program, when each
// room first hears a plan against its begin second, how far apart the two rooms are, and how much later the rooms
// hear the bell machine's pipe sink (the delay the program's OutputDelay stands for).
#include "TCampus.h"
#include "uBenchUtil.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cmath>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (const QString missing = TCampus::MissingTool(); !missing.isEmpty()) {
        QTextStream(stderr) << missing << " is missing: scripts/install-deps.sh --test installs it\n";
        return 2;
    }
    // bench_multiroom [RUNS [BUFFER_MS [SECONDS]]]: another buffer, to find the OutputDelay that fits it; the plan
    // that many seconds after the campus started (6), for snapclients that have run longer.
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    const int bufferMs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const int inSeconds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 6;
    TSamples pipe, room1, room2, apart, chain;
    QString buffer, delay;
    for (int run = 0; run < runs; ++run) {
        TCampus campus(QStringLiteral(VELTO_TEST_DATA_DIR "/../../scripts/multiroom-demo.sh"),
                       QStringLiteral(VELTO_BIN_DIR));
        if (!campus.Start(inSeconds, bufferMs) || !campus.WaitForSoundToEnd(1000 * inSeconds + 14000)) {
            QTextStream(stderr) << "run " << run << " failed: " << campus.Error() << "\n";
            return 1;
        }
        buffer = campus.Value(QStringLiteral("SNAP_BUFFER"));
        delay = campus.Value(QStringLiteral("OUTPUT_DELAY"));
        const double begin = double(campus.BeginMs());
        const double bell = campus.FirstSoundMs(TCampus::kBell);
        const double r1 = campus.FirstSoundMs(TCampus::kRoom1);
        const double r2 = campus.FirstSoundMs(TCampus::kRoom2);
        pipe.push_back(bell - begin);
        room1.push_back(r1 - begin);
        room2.push_back(r2 - begin);
        apart.push_back(std::abs(r1 - r2));
        chain.push_back((r1 + r2) / 2 - bell);
        if (qEnvironmentVariableIsSet("VELTO_BENCH_VERBOSE"))
            QTextStream(stdout) << "run " << run << ": pipe sink " << pipe.back() << " ms, room1 " << room1.back()
                                << " ms, room2 " << room2.back() << " ms\n";
    }
    const auto line = [](const QString& name, TSamples s) {
        std::sort(s.begin(), s.end());
        QTextStream(stdout) << name << " over " << s.size() << " runs: p50 "
                            << QString::number(Percentile(s, 0.5), 'f', 1) << " ms, p95 "
                            << QString::number(Percentile(s, 0.95), 'f', 1) << " ms, max "
                            << QString::number(s.back(), 'f', 1) << " ms\n";
    };
    QTextStream(stdout) << "Snapcast buffer " << buffer << " ms, OutputDelay " << delay << " ms\n";
    line(QStringLiteral("begin second to first sound in room1"), room1);
    line(QStringLiteral("begin second to first sound in room2"), room2);
    line(QStringLiteral("room1 to room2, apart"), apart);
    line(QStringLiteral("begin second to first sound at the bell machine's pipe sink"), pipe);
    line(QStringLiteral("pipe sink to the rooms"), chain);
    QTextStream(stdout) << "(first sound as handed to each sink's monitor; goals: rooms within 50 ms of the begin "
                           "second, within 10 ms of each other)\n";
    return 0;
}
