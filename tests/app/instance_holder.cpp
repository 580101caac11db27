// Holds the Data folder given as its argument the way the program does, from another process, so that tests
// can see a request cross processes and a lock outlive a killed holder. Prints "claimed" or "refused", then
// "shown" for every show request.
#include "uSingleInstance.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    TSingleInstance instance(QString::fromLocal8Bit(argv[1]));
    QTextStream out(stdout);
    if (!instance.Claim()) {
        out << "refused\n" << Qt::flush;
        return 0;
    }
    QObject::connect(&instance, &TSingleInstance::ShowRequested, &app, [&out] { out << "shown\n" << Qt::flush; });
    out << "claimed\n" << Qt::flush;
    return QCoreApplication::exec();
}
