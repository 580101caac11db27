// A second process for the robustness tests, using the program's own store code.
//   store_probe FOLDER write   inserts plans, holidays and log rows until killed; after each statement returns
//                              it prints "<table> <name>" on its own line
//   store_probe FOLDER lock MS holds an exclusive lock on the database for MS milliseconds, printing "locked"
#include "SqliteHelper.h"
#include "TSQLiteDatabase.h"
#include "uAppFile.h"
#include "uRecords.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    SetAppFolder(args[1]);
    if (args[2] == QLatin1String("lock")) {
        TSQLiteDatabase db(AppFile(kDataDll), DatabaseKey());
        db.ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        std::printf("locked\n");
        std::fflush(stdout);
        QThread::msleep(args.value(3).toULong());
        db.ExecSQL(QStringLiteral("COMMIT"));
        return 0;
    }
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("名'%1").arg(i);
        const char* table = nullptr;
        bool ok = false;
        switch (i % 3) {
        case 0:
            table = "plan";
            ok = InsertRecord(
                QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName) values ('每天定时播放','已启用',?)"),
                {name});
            break;
        case 1:
            table = "holiday";
            ok = InsertRecord(QStringLiteral("insert into tb_Holiday (Status, HolidayName) values ('已启用',?)"),
                              {name});
            break;
        default:
            table = "log";
            ok = InsertRecord(QStringLiteral("insert into tb_Log (CreateTime, Status, PlanName) values "
                                             "('2016-03-28 08:00:00','成功完成',?)"),
                              {name});
            break;
        }
        if (ok) {
            std::printf("%s %s\n", table, name.toUtf8().constData());
            std::fflush(stdout);
        }
    }
}
