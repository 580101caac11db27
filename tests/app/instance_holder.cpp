// Holds the Data folder given as its argument the way the program does, from another process, so that tests
// can see a request cross processes and a lock outlive a killed holder. Prints "claimed", "shown" (another copy
// answered) or "failed: <problem>", then "shown" for every show request and "tick" every 100 ms (its timers run).
// A termination signal ends it the program's way: exit code 0, lock and socket removed.
#include "uQuitSignals.h"
#include "uSingleInstance.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    if (!QuitOnTerminationSignals())
        return 3;
    TSingleInstance instance(QString::fromLocal8Bit(argv[1]));
    QTextStream out(stdout);
    switch (instance.Claim()) {
    case TSingleInstance::TClaim::Mine:
        break;
    case TSingleInstance::TClaim::Shown:
        out << "refused\n" << Qt::flush;
        return 0;
    case TSingleInstance::TClaim::Failed:
        out << "failed: " << instance.Problem() << '\n' << Qt::flush;
        return 1;
    }
    QObject::connect(&instance, &TSingleInstance::ShowRequested, &app, [&out] { out << "shown\n" << Qt::flush; });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&out] { out << "tick\n" << Qt::flush; });
    tick.start(100);
    out << "claimed\n" << Qt::flush;
    return QCoreApplication::exec();
}
