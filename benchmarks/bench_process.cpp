// Whole-process figures: CPU of playing a long MP3 with the program's player against `mpg123 -o pulse` on the
// same file, and the peak resident size of the program idle with 1,000 plans against a bare Qt window.
// Run with the env of scripts/sound-server.sh (scripts/bench.sh does).
#include "SqliteHelper.h"
#include "TPulseMediaPlayer.h"
#include "TSQLiteDatabase.h"
#include "uCreateDatabase.h"
#include "uRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sys/resource.h>
#include <sys/wait.h>

#include <ctime>

namespace {

// CPU time of this whole process across all its threads, in milliseconds, so time spent by the
// player's own threads is counted too.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// User plus system time of the children this process has already waited for, in milliseconds.
// mpg123 therefore counts only after waitForFinished has reaped it. For example, 1 s of user time
// and 500000 µs of system time gives 1500 ms.
double ChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
}

// A field stays -1 when its /proc file could not be opened or read.
struct TMemory {
    long PeakKiB = -1;         // VmHWM: everything resident, shared libraries and fonts included
    long PrivateDirtyKiB = -1; // the process's own written memory: heap, stacks, relocated data
};

// Reads the first line that starts with key, and takes the first word after it. For example,
// "VmHWM:    51234 kB" gives 51234. Returns -1 when no line matches.
long Field(const QByteArray& text, const QByteArray& key) {
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Memory of a program running for `ms`, then stopped.
TMemory MemoryOf(const QString& program, const QString& folder, int ms) {
    // The child runs offscreen, so no display is needed. It starts in `folder`, so the program
    // finds the Data folder placed beside it.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(program, {});
    process.waitForStarted();
    // The program gets `ms` to start up and settle before its memory is read.
    QThread::msleep(static_cast<unsigned long>(ms));
    TMemory memory;
    // Both files are read while the child is still alive. Its pid is gone once it is killed.
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (status.open(QIODevice::ReadOnly))
        memory.PeakKiB = Field(status.readAll(), "VmHWM:");
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(process.processId()));
    if (rollup.open(QIODevice::ReadOnly))
        memory.PrivateDirtyKiB = Field(rollup.readAll(), "Private_Dirty:");
    // Killed, then waited for, so that no process is left behind.
    process.kill();
    process.waitForFinished();
    return memory;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString binDir = QCoreApplication::applicationDirPath();

    // Three minutes of music.
    const QString music = dir.filePath(QStringLiteral("long.mp3"));
    {
        // The test file is written 120 times end to end, so playback lasts longer than all rounds
        // together (3 × 5 s).
        QFile in(QStringLiteral(VELTO_TEST_DATA_DIR "/tone-vbr-notag.mp3"));
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        QFile file(music);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < 120; ++i)
            file.write(bytes);
    }

    // Playback is timed only when a sound server is given.
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        // Three alternating rounds of each, so that a busy moment of the machine does not land on one side only.
        constexpr int kSpanMs = 5000;
        constexpr int kRounds = 3;
        double ours = 0;
        double theirs = 0;
        bool haveMpg123 = true;
        // The rounds stop once mpg123 cannot be started.
        for (int round = 0; round < kRounds && haveMpg123; ++round) {
            TPulseMediaPlayer player;
            player.SetFileName(music);
            player.Open();
            player.Play();
            // Timing begins after Open and Play, so opening the file is left out.
            const double before = ProcessCpuMs();
            QThread::msleep(kSpanMs);
            // This is the CPU of the whole benchmark process over the span, which includes the
            // player and anything else running in it.
            ours += ProcessCpuMs() - before;
            player.Close();

            // The children's total is taken before the start. The difference after reaping is this
            // mpg123 run alone.
            const double childBefore = ChildrenCpuMs();
            QProcess mpg123;
            mpg123.start(QStringLiteral("mpg123"),
                         {QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("pulse"), music});
            haveMpg123 = mpg123.waitForStarted();
            if (haveMpg123) {
                QThread::msleep(kSpanMs);
                mpg123.kill();
                mpg123.waitForFinished();
                theirs += ChildrenCpuMs() - childBefore;
            }
        }
        // The ratio is ours over theirs. For example, 600 ms against 550 ms gives 1.09, which
        // meets the goal of at most 1.2. The printed span is kRounds * kSpanMs / 1000 = 15 s.
        if (haveMpg123)
            out << "playback CPU over " << kRounds * kSpanMs / 1000 << " s: ours " << QString::number(ours, 'f', 1)
                << " ms, mpg123 -o pulse " << QString::number(theirs, 'f', 1) << " ms; ratio "
                << QString::number(ours / theirs, 'f', 2)
                << "; goal <= 1.2: " << (ours <= 1.2 * theirs ? "met" : "NOT MET") << "\n";
        else
            out << "playback CPU: mpg123 is not installed\n";
    } else {
        out << "playback CPU: PULSE_SERVER is not set, skipped\n";
    }

    // The program idle with 1,000 plans, beside its own copy of the database.
    const QString programDir = dir.filePath(QStringLiteral("program"));
    // Gives the copied program a folder of its own: the binary, with Data/Data.dll beside it.
    QDir().mkpath(programDir + QStringLiteral("/Data"));
    // The build's binary is copied, so it runs beside the prepared database rather than the build
    // folder's.
    QFile::copy(binDir + QStringLiteral("/veltoTimingPlayMusic"), programDir + QStringLiteral("/veltoTimingPlayMusic"));
    const QString dbFile = programDir + QStringLiteral("/Data/Data.dll");
    CreateDatabase(dbFile, DatabaseKey());
    {
        TSQLiteDatabase db(dbFile, DatabaseKey());
        // All 1,000 inserts go in one transaction instead of 1,000 separate commits.
        db.ExecSQL(QStringLiteral("BEGIN"));
        // i % 4 cycles through the four kinds, 250 plans each.
        const QString kinds[] = {kPlanTypeOnce, kPlanTypeDay, kPlanTypeWeek, kPlanTypeMonth};
        for (int i = 0; i < 1000; ++i)
            db.ExecSQL(QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
                                      "MusicUrl, LimitBeginDate, LimitEndDate) values (?,'已启用',?,'每天',"
                                      "'08:00:00','08:45:00','/music/bell.mp3','不限制','不限制')"),
                       {kinds[i % 4], QStringLiteral("计划 %1").arg(i)});
        db.ExecSQL(QStringLiteral("COMMIT"));
    }
    // Each program is left idle for 3 s before being measured. The bare window runs from the
    // temporary folder.
    const TMemory program = MemoryOf(programDir + QStringLiteral("/veltoTimingPlayMusic"), programDir, 3000);
    const TMemory bare = MemoryOf(binDir + QStringLiteral("/bare_window"), dir.path(), 3000);
    // The peak ratio is program over bare window. The goal is met when the program stays within
    // 1.5 times the bare window's VmHWM.
    out << "peak resident size idle: program with 1,000 plans " << program.PeakKiB << " KiB, bare Qt window "
        << bare.PeakKiB << " KiB; ratio " << QString::number(double(program.PeakKiB) / double(bare.PeakKiB), 'f', 2)
        << "; goal <= 1.5: " << (program.PeakKiB <= 1.5 * bare.PeakKiB ? "met" : "NOT MET") << "\n";
    // Private dirty memory is only reported, with no goal.
    out << "private dirty memory idle: program with 1,000 plans " << program.PrivateDirtyKiB << " KiB, bare Qt window "
        << bare.PrivateDirtyKiB << " KiB; ratio "
        << QString::number(double(program.PrivateDirtyKiB) / double(bare.PrivateDirtyKiB), 'f', 2) << "\n";
    return 0;
}
