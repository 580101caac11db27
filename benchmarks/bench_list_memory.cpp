// Memory of the real program as a user's machine sees it: the program binary is started on the offscreen platform
// in a folder of its own, with its own Data folder made by velto-initdb and filled with rows, and is read from
// outside (VmRSS and VmHWM of /proc/PID/status) once its window is up and its resident size has settled, against the
// same program started on an empty database in the same run. Cases: 10,000 plans; 100,000 rows of today's log; and
// that log again with glibc's automatic return of freed heap switched off, as on a machine where the heap's top is
// held by something allocated later (then whatever a load freed stays resident).
// With "--prepare DIR" it only makes the program folders in DIR, to try them by hand.
#include "TSQLiteDatabase.h"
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

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// Every process of the benchmark (velto-initdb, the filling, the program) uses this key, as the tests use one.
const QByteArray kKey = QByteArrayLiteral("velto-bench-key");
const QString kProgram = QStringLiteral("veltoTimingPlayMusic");
// glibc returns freed heap to the system only from its top and only beyond this threshold; set out of reach, the
// program keeps whatever it freed, as when anything allocated later sits above it.
const QString kNoTrim = QStringLiteral("glibc.malloc.trim_threshold=4294967295");

struct TSample {
    long ResidentKiB = -1; // VmRSS once the program has settled
    long PeakKiB = -1;     // VmHWM: the most it held, loading included
    long CpuTicks = -1;    // user and system time, in clock ticks
};

long Field(const QByteArray& text, const QByteArray& key) {
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TSample Read(qint64 pid) {
    TSample sample;
    const QByteArray status = ReadAll(QStringLiteral("/proc/%1/status").arg(pid));
    sample.ResidentKiB = Field(status, "VmRSS:");
    sample.PeakKiB = Field(status, "VmHWM:");
    // Fields 14 and 15 of /proc/PID/stat, counted after the command's closing parenthesis.
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12)
        sample.CpuTicks = fields[11].toLong() + fields[12].toLong();
    return sample;
}

QProcessEnvironment Environment(bool noTrim) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELTO_DB_KEY"), QString::fromLatin1(kKey));
    if (noTrim)
        env.insert(QStringLiteral("GLIBC_TUNABLES"), kNoTrim);
    else
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
    return env;
}

// Starts the program in `folder` and waits until its window is up and it has settled: its lock file is there (it
// claimed its Data folder), and for two seconds its resident size has not moved and it has used next to no CPU
// (its lists are loaded before the window shows, so it is then idle in its event loop). Reads its memory, stops it.
TSample MemoryOf(const QString& folder, bool noTrim) {
    QProcess process;
    process.setProcessEnvironment(Environment(noTrim));
    process.setWorkingDirectory(folder);
    process.start(folder + QLatin1Char('/') + kProgram, {});
    if (!process.waitForStarted())
        return {};
    const QString lock = folder + QStringLiteral("/Data/veltoTimingPlayMusic.lock");
    QElapsedTimer sinceStart;
    sinceStart.start();
    QElapsedTimer steady;
    steady.start();
    TSample last = Read(process.processId());
    while (sinceStart.elapsed() < 60000) {
        QThread::msleep(250);
        const TSample now = Read(process.processId());
        const bool moved = std::labs(now.ResidentKiB - last.ResidentKiB) > 64 || now.CpuTicks - last.CpuTicks > 2;
        if (moved || !QFile::exists(lock)) {
            last = now;
            steady.restart();
        } else if (steady.elapsed() >= 2000) {
            break;
        }
    }
    const TSample memory = Read(process.processId());
    process.kill();
    process.waitForFinished();
    return memory;
}

// The program binary in a folder of its own, so that its Data folder is its own: a hard link to the built binary
// where the file system allows, else a copy of it.
QString MakeProgramFolder(const QString& parent, const QString& name, const QString& binDir) {
    const QString folder = parent + QLatin1Char('/') + name;
    QDir().mkpath(folder + QStringLiteral("/Data"));
    const QString built = binDir + QLatin1Char('/') + kProgram;
    const QString program = folder + QLatin1Char('/') + kProgram;
    if (::link(QFile::encodeName(built).constData(), QFile::encodeName(program).constData()) != 0)
        QFile::copy(built, program);
    QProcess initdb;
    initdb.setProcessEnvironment(Environment(false));
    initdb.start(binDir + QStringLiteral("/velto-initdb"), {folder + QStringLiteral("/Data/Data.dll")});
    if (!initdb.waitForFinished() || initdb.exitCode() != 0)
        qFatal("velto-initdb failed: %s", initdb.readAllStandardError().constData());
    return folder;
}

// 2,500 plans of each kind, all enabled, none beginning within the next hour (so none falls due while measured);
// a school's thirty bells give the music files and end times.
void AddPlans(const QString& folder, int plans) {
    TSQLiteDatabase db(folder + QStringLiteral("/Data/Data.dll"), kKey);
    const int firstFree = (QTime::currentTime().msecsSinceStartOfDay() / 1000 + 3600) % 86400;
    db.ExecSQL(
        QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < ?1) "
                       "insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
                       "MusicUrl, LimitBeginDate, LimitEndDate) select "
                       "case i % 4 when 0 then ?2 when 1 then ?3 when 2 then ?4 else ?5 end, '已启用', "
                       "'第' || (i % 30 + 1) || '节铃声 ' || i, "
                       "case i % 4 when 0 then '2016-03-28' when 1 then '每天' when 2 then '周一、三、五' "
                       "else '每月 28 号' end, "
                       "time((?6 + i * 7) % 82800, 'unixepoch'), time((?6 + i * 7) % 82800 + 60, 'unixepoch'), "
                       "'/home/教务处/音乐/铃声/2016春季/第' || (i % 30 + 1) || '节铃声.mp3', '不限制', '不限制' "
                       "from n"),
        {plans - 1, kPlanTypeOnce, kPlanTypeDay, kPlanTypeWeek, kPlanTypeMonth, firstFree});
}

// Today's log of a school whose thirty daily bells each rang many times: consecutive rows are different bells.
void AddTodaysLog(const QString& folder, int rows) {
    TSQLiteDatabase db(folder + QStringLiteral("/Data/Data.dll"), kKey);
    db.ExecSQL(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < ?1) "
                              "insert into tb_Log (CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, "
                              "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) select "
                              "?2 || ' ' || time(i % 86400, 'unixepoch'), ?3, "
                              "case when i % 50 = 0 then '用户终止播放' else '成功完成' end, "
                              "'第' || (i % 30 + 1) || '节铃声', '每天', "
                              "time(28800 + (i % 30) * 1200, 'unixepoch'), time(28800 + (i % 30) * 1200 + 60, "
                              "'unixepoch'), '/home/教务处/音乐/铃声/2016春季/第' || (i % 30 + 1) || '节铃声.mp3', "
                              "'不限制', '不限制' from n"),
               {rows - 1, QDate::currentDate().toString(kDateFormat), kPlanTypeDay});
}

// Megabytes (10^6 bytes), as a user's system monitor shows them.
double MB(long kib) {
    return double(kib) * 1024.0 / 1e6;
}

long Median(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct TCase {
    QString Name;
    QString Folder;
    bool NoTrim = false;
    double ResidentGoalMB = 0; // above the program on an empty database
    double PeakGoalMB = 0;     // 0: none
    std::vector<long> Resident, Peak;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString binDir = QCoreApplication::applicationDirPath();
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

    std::vector<TCase> cases = {
        {QStringLiteral("empty database"), empty, false, 0, 0, {}, {}},
        {QStringLiteral("10,000 plans"), plans, false, 10, 0, {}, {}},
        {QStringLiteral("100,000 rows of today's log"), log, false, 40, 60, {}, {}},
        {QStringLiteral("empty database, no automatic trim"), empty, true, 0, 0, {}, {}},
        {QStringLiteral("100,000 rows of today's log, no automatic trim"), log, true, 40, 60, {}, {}},
    };
    // Three alternating rounds; the median of each, so that a busy moment of the machine does not land on one side.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round)
        for (TCase& c : cases) {
            const TSample s = MemoryOf(c.Folder, c.NoTrim);
            c.Resident.push_back(s.ResidentKiB);
            c.Peak.push_back(s.PeakKiB);
        }
    const auto figure = [](double mb) -> QString { return QString::number(mb, 'f', 1) + QStringLiteral(" MB"); };
    for (const TCase& c : cases) {
        const TCase& reference = cases[c.NoTrim ? 3 : 0];
        const long resident = Median(c.Resident), peak = Median(c.Peak);
        const long emptyResident = Median(reference.Resident), emptyPeak = Median(reference.Peak);
        out << "program showing " << c.Name << ": resident " << figure(MB(resident)) << ", peak " << figure(MB(peak));
        if (&c != &reference) {
            const double above = MB(resident - emptyResident), peakAbove = MB(peak - emptyPeak);
            out << "; above the program on an empty database (" << figure(MB(emptyResident)) << ", peak "
                << figure(MB(emptyPeak)) << "): resident " << figure(above) << " (goal <= " << c.ResidentGoalMB
                << " MB: " << (above <= c.ResidentGoalMB ? "met" : "NOT MET") << "), peak " << figure(peakAbove);
            if (c.PeakGoalMB > 0)
                out << " (goal <= " << c.PeakGoalMB << " MB: " << (peakAbove <= c.PeakGoalMB ? "met" : "NOT MET")
                    << ")";
        }
        out << "\n";
    }
    return 0;
}
