// velto-initdb PATH: creates the encrypted database with its tables; never touches an existing file that holds
// data, and leaves no file behind when it fails.
#include "SqliteHelper.h"
#include "uCreateDatabase.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err << "usage: velto-initdb PATH\n";
        return 2;
    }
    const QString problem = CreateDatabase(args.at(1), DatabaseKey());
    if (!problem.isEmpty()) {
        err << "velto-initdb: " << problem << "\n";
        return 1;
    }
    QTextStream(stdout) << "Created " << args.at(1) << "\n";
    return 0;
}
