// Resident memory of the real program showing 10,000 plans, and showing 100,000 rows in today's log view, each
// against the same program started on an empty database in the same run. The program runs on the offscreen
// platform unless QT_QPA_PLATFORM or DISPLAY says otherwise (to measure under a real X server, run it with DISPLAY
// set and QT_QPA_PLATFORM unset). With "--prepare DIR" it only makes the three program folders in DIR.
#include "SqliteHelper.h"
#include "TSQLiteDatabase.h"
#include "uCreateDatabase.h"
#include "uRecords.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <vector>

namespace {

struct TMemory {
    long ResidentKiB = -1; // VmRSS once the program has settled
    long PeakKiB = -1;     // VmHWM: the most it held, loading included
};

long Field(const QByteArray& text, const QByteArray& key) {
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

TMemory Read(qint64 pid) {
    TMemory memory;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        memory.ResidentKiB = Field(text, "VmRSS:");
        memory.PeakKiB = Field(text, "VmHWM:");
    }
    return memory;
}

// Starts the program in `folder`, waits until its resident size has stayed put for two seconds (the lists are
// loaded and shown by then), reads its memory and stops it.
TMemory MemoryOf(const QString& program, const QString& folder) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(program, {});
    if (!process.waitForStarted())
        return {};
    QElapsedTimer sinceStart;
    sinceStart.start();
    QElapsedTimer steady;
    steady.start();
    long last = -1;
    while (sinceStart.elapsed() < 30000) {
        QThread::msleep(200);
        const long now = Read(process.processId()).ResidentKiB;
        if (std::labs(now - last) > 64) {
            last = now;
            steady.restart();
        } else if (steady.elapsed() >= 2000 && sinceStart.elapsed() >= 3000) {
            break;
        }
    }
    const TMemory memory = Read(process.processId());
    process.kill();
    process.waitForFinished();
    return memory;
}

QString MakeProgramFolder(const QString& parent, const QString& name, const QString& binDir) {
    const QString folder = parent + QLatin1Char('/') + name;
    QDir().mkpath(folder + QStringLiteral("/Data"));
    QFile::copy(binDir + QStringLiteral("/veltoTimingPlayMusic"), folder + QStringLiteral("/veltoTimingPlayMusic"));
    CreateDatabase(folder + QStringLiteral("/Data/Data.dll"), DatabaseKey());
    return folder;
}

// 2,500 plans of each kind, all enabled, none beginning within the next hour (so none falls due while measured);
// a school's thirty bells give the music files and end times.
void AddPlans(const QString& folder, int plans) {
    TSQLiteDatabase db(folder + QStringLiteral("/Data/Data.dll"), DatabaseKey());
    const int firstFree = (QTime::currentTime().msecsSinceStartOfDay() / 1000 + 3600) % 86400;
    db.ExecSQL(
        QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                       "insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
                       "MusicUrl, LimitBeginDate, LimitEndDate) select "
                       "case i % 4 when 0 then %2 when 1 then %3 when 2 then %4 else %5 end, '已启用', "
                       "'第' || (i % 30 + 1) || '节铃声 ' || i, "
                       "case i % 4 when 0 then '2016-03-28' when 1 then '每天' when 2 then '周一、三、五' "
                       "else '每月 28 号' end, "
                       "time((%6 + i * 7) % 82800, 'unixepoch'), time((%6 + i * 7) % 82800 + 60, 'unixepoch'), "
                       "'/home/教务处/音乐/铃声/2016春季/第' || (i % 30 + 1) || '节铃声.mp3', '不限制', '不限制' "
                       "from n")
            .arg(plans - 1)
            .arg(QuotedStr(kPlanTypeOnce), QuotedStr(kPlanTypeDay), QuotedStr(kPlanTypeWeek), QuotedStr(kPlanTypeMonth))
            .arg(firstFree));
}

// Today's log of a school whose thirty daily bells each rang many times: consecutive rows are different bells.
void AddTodaysLog(const QString& folder, int rows) {
    TSQLiteDatabase db(folder + QStringLiteral("/Data/Data.dll"), DatabaseKey());
    db.ExecSQL(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                              "insert into tb_Log (CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, "
                              "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) select "
                              "%2 || ' ' || time(i % 86400, 'unixepoch'), %3, "
                              "case when i % 50 = 0 then '用户终止播放' else '成功完成' end, "
                              "'第' || (i % 30 + 1) || '节铃声', '每天', "
                              "time(28800 + (i % 30) * 1200, 'unixepoch'), time(28800 + (i % 30) * 1200 + 60, "
                              "'unixepoch'), '/home/教务处/音乐/铃声/2016春季/第' || (i % 30 + 1) || '节铃声.mp3', "
                              "'不限制', '不限制' from n")
                   .arg(rows - 1)
                   .arg(QuotedStr(QDate::currentDate().toString(kDateFormat)), QuotedStr(kPlanTypeDay)));
}

double MiB(long kib) {
    return double(kib) / 1024.0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString binDir = QCoreApplication::applicationDirPath();
    // "--prepare DIR" only makes the three program folders in DIR, to try them by hand.
    const QStringList arguments = QCoreApplication::arguments();
    const bool prepareOnly = arguments.size() == 3 && arguments[1] == QStringLiteral("--prepare");
    const QString parent = prepareOnly ? arguments[2] : dir.path();

    const QString empty = MakeProgramFolder(parent, QStringLiteral("empty"), binDir);
    const QString plans = MakeProgramFolder(parent, QStringLiteral("plans"), binDir);
    AddPlans(plans, 10000);
    const QString log = MakeProgramFolder(parent, QStringLiteral("log"), binDir);
    AddTodaysLog(log, 100000);
    if (prepareOnly)
        return 0;

    // Three alternating rounds; the median of each, so that a busy moment of the machine does not land on one side.
    constexpr int kRounds = 3;
    std::vector<long> emptyKiB, plansKiB, logKiB;
    long emptyPeak = 0, plansPeak = 0, logPeak = 0;
    const QString program = QStringLiteral("/veltoTimingPlayMusic");
    for (int round = 0; round < kRounds; ++round) {
        const TMemory e = MemoryOf(empty + program, empty);
        const TMemory p = MemoryOf(plans + program, plans);
        const TMemory l = MemoryOf(log + program, log);
        emptyKiB.push_back(e.ResidentKiB);
        plansKiB.push_back(p.ResidentKiB);
        logKiB.push_back(l.ResidentKiB);
        emptyPeak = std::max(emptyPeak, e.PeakKiB);
        plansPeak = std::max(plansPeak, p.PeakKiB);
        logPeak = std::max(logPeak, l.PeakKiB);
    }
    const auto median = [](std::vector<long> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const long e = median(emptyKiB), p = median(plansKiB), l = median(logKiB);
    const auto line = [&](const QString& name, long kib, long peak, double goalMiB) {
        const double above = MiB(kib - e);
        out << name << ": resident " << QString::number(MiB(kib), 'f', 1) << " MiB, " << QString::number(above, 'f', 1)
            << " MiB above the program on an empty database (" << QString::number(MiB(e), 'f', 1) << " MiB); peak "
            << QString::number(MiB(peak), 'f', 1) << " MiB; goal <= " << goalMiB
            << " MiB above: " << (above <= goalMiB ? "met" : "NOT MET") << "\n";
    };
    line(QStringLiteral("program showing 10,000 plans"), p, plansPeak, 10);
    line(QStringLiteral("program showing 100,000 rows of today's log"), l, logPeak, 40);
    out << "program on an empty database: peak " << QString::number(MiB(emptyPeak), 'f', 1) << " MiB\n";
    return 0;
}
