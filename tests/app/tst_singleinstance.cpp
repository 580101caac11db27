// One copy per Data folder: the lock, the show request, a lock left by a killed copy or spoiled, a socket put there
// by a stranger, connections that say too much or nothing, the quit on a termination signal, and the modes of what
// the program makes.
#include "uSingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace {

const QString kHolder = QStringLiteral(VELTO_BIN_DIR "/instance_holder");
const QString kStranger = QStringLiteral(VELTO_BIN_DIR "/socket_stranger");
const QString kLockName = QStringLiteral("veltoTimingPlayMusic.lock");

// A process started from the test whose output is collected as it comes.
struct TChild {
    QProcess Process;
    QByteArray Seen;

    bool Start(const QString& program, const QStringList& args) {
        Process.start(program, args);
        return Process.waitForStarted();
    }
    // Waits for the child to print `line` (`times` times in all).
    bool Printed(const QByteArray& line, int times = 1, int ms = 10000) {
        QElapsedTimer waited;
        waited.start();
        while (Seen.count(line) < times && waited.elapsed() < ms) {
            Process.waitForReadyRead(100);
            Seen += Process.readAllStandardOutput();
        }
        return Seen.count(line) >= times;
    }
    int Count(const QByteArray& line) {
        Seen += Process.readAllStandardOutput();
        return int(Seen.count(line));
    }
    ~TChild() {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished();
        }
    }
};

// A blocking client connection to a socket path, with a send time-out so that a server which stops reading fails
// the test instead of hanging it; -1 when it cannot connect.
int Connect(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

mode_t Mode(const QString& path) {
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

qint64 ResidentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// True while some process holds a flock on path.
bool Locked(const QString& path) {
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The sockets go to a runtime folder of the test's own, as they go to the user's in a session.
        QVERIFY(FRuntime.isValid());
        QCOMPARE(Mode(FRuntime.path()), mode_t(0700));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime.path()));
    }

    void init() {
        FDir.emplace();
        QVERIFY(FDir->isValid());
        QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("Data")));
        QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("other/Data")));
        FData = FDir->filePath(QStringLiteral("Data"));
        FLock = FData + u'/' + kLockName;
    }

    void cleanup() {
        // A test that switched the folder to read-only gives it back, so that it can be removed.
        QFile::setPermissions(FData, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FDir.reset();
    }

    void secondStartIsRefusedAndShowsTheFirst_data() {
        QTest::addColumn<QString>("secondPath");
        QTest::newRow("same path") << QStringLiteral("Data");
        QTest::newRow("path through ..") << QStringLiteral("other/../Data/");
        QTest::newRow("symbolic link") << QStringLiteral("link");
    }

    void secondStartIsRefusedAndShowsTheFirst() {
        QFETCH(QString, secondPath);
        QFile::link(FData, FDir->filePath(QStringLiteral("link")));
        const QString second = FDir->filePath(secondPath);
        QCOMPARE(TSingleInstance::ServerName(second), TSingleInstance::ServerName(FData));
        QString socket;
        {
            TSingleInstance first(FData);
            QCOMPARE(first.Claim(), TSingleInstance::TClaim::Mine);
            socket = first.SocketPath();
            QCOMPARE(QFileInfo(socket).path(), FRuntime.path());
            QVERIFY(QFileInfo(socket).exists());
            QCOMPARE(Mode(FLock), mode_t(0600));
            QSignalSpy shown(&first, &TSingleInstance::ShowRequested);
            TChild again;
            QVERIFY(again.Start(kHolder, {second}));
            QVERIFY(shown.wait(5000));
            QVERIFY(again.Process.waitForFinished(5000));
            QCOMPARE(again.Process.readAllStandardOutput(), QByteArray("refused\n"));
            QCOMPARE(shown.count(), 1);
        }
        // Gone, the first copy leaves neither lock nor socket, and the folder to the next start.
        QVERIFY(!QFileInfo::exists(FLock));
        QVERIFY(!QFileInfo::exists(socket));
        TSingleInstance next(second);
        QCOMPARE(next.Claim(), TSingleInstance::TClaim::Mine);
    }

    void otherFolderIsAnotherCopy() {
        TSingleInstance first(FData);
        QCOMPARE(first.Claim(), TSingleInstance::TClaim::Mine);
        QSignalSpy shown(&first, &TSingleInstance::ShowRequested);
        const QString other = FDir->filePath(QStringLiteral("other/Data"));
        QVERIFY(TSingleInstance::ServerName(other) != TSingleInstance::ServerName(FData));
        TSingleInstance second(other);
        QCOMPARE(second.Claim(), TSingleInstance::TClaim::Mine);
        QTest::qWait(200);
        QCOMPARE(shown.count(), 0);
    }

    void lockOfAKilledCopyIsTakenOver() {
        TChild holder;
        QVERIFY(holder.Start(kHolder, {FData}));
        QVERIFY(holder.Printed("claimed\n"));

        // Another process holds the folder: this start ends, and the request reaches it.
        {
            TSingleInstance refused(FData);
            QCOMPARE(refused.Claim(), TSingleInstance::TClaim::Shown);
        }
        QVERIFY(holder.Printed("shown\n"));

        // Killed, it leaves its lock file and its socket behind.
        holder.Process.kill();
        QVERIFY(holder.Process.waitForFinished());
        QVERIFY(QFile::exists(FLock));
        TSingleInstance successor(FData);
        QVERIFY(QFile::exists(successor.SocketPath()));
        QCOMPARE(successor.Claim(), TSingleInstance::TClaim::Mine);
        // The successor answers the next start itself.
        QSignalSpy shown(&successor, &TSingleInstance::ShowRequested);
        TChild late;
        QVERIFY(late.Start(kHolder, {FData}));
        QVERIFY(shown.wait(5000));
        QVERIFY(late.Process.state() == QProcess::NotRunning || late.Process.waitForFinished(5000));
        QCOMPARE(late.Process.exitCode(), 0);
        QCOMPARE(late.Process.readAllStandardOutput(), QByteArray("refused\n"));
        QTest::qWait(100);
        QCOMPARE(shown.count(), 1);
    }

    // A lock file that guards nothing never stops a start: nobody answers, so it is taken over.
    void spoiledLockIsTakenOver_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << "empty";
        QTest::newRow("unreadable") << "unreadable";
        QTest::newRow("symbolic link to a file") << "link";
        QTest::newRow("symbolic link to nothing") << "dangling";
        QTest::newRow("names a live unrelated process") << "names";
        QTest::newRow("locked by an unrelated process") << "held";
    }

    void spoiledLockIsTakenOver() {
        QFETCH(QString, kind);
        const QString target = FDir->filePath(QStringLiteral("elsewhere.txt"));
        const QByteArray targetText("not the program's\n");
        QVERIFY(TouchFile(target, targetText));
        TChild other;
        if (kind == u"empty" || kind == u"unreadable") {
            QVERIFY(TouchFile(FLock, {}));
            if (kind == u"unreadable")
                QVERIFY(QFile::setPermissions(FLock, {}));
        } else if (kind == u"link") {
            QVERIFY(QFile::link(target, FLock));
        } else if (kind == u"dangling") {
            QVERIFY(QFile::link(FDir->filePath(QStringLiteral("missing")), FLock));
        } else {
            if (kind == u"names") {
                QVERIFY(other.Start(QStringLiteral("sleep"), {QStringLiteral("60")}));
            } else {
                QVERIFY(TouchFile(FLock, {}));
                QVERIFY(other.Start(QStringLiteral("flock"), {FLock, QStringLiteral("sleep"), QStringLiteral("60")}));
                QTRY_VERIFY_WITH_TIMEOUT(Locked(FLock), 10000);
            }
            QVERIFY(TouchFile(FLock, QByteArray::number(other.Process.processId()) + "\nveltoTimingPlayMusic\n"));
        }
        {
            TSingleInstance instance(FData);
            QCOMPARE(instance.Claim(), TSingleInstance::TClaim::Mine);
            QVERIFY(instance.Problem().isEmpty());
            // A lock file of its own, not followed through the link, made 0600.
            QVERIFY(!QFileInfo(FLock).isSymLink());
            QCOMPARE(Mode(FLock), mode_t(0600));
            QCOMPARE(ReadFile(FLock), QByteArray::number(QCoreApplication::applicationPid()) + '\n');
            QVERIFY(Locked(FLock));
            // It holds the folder: the next start is shown this copy, not let in.
            TChild next;
            QVERIFY(next.Start(kHolder, {FData}));
            QSignalSpy shown(&instance, &TSingleInstance::ShowRequested);
            QVERIFY(shown.wait(5000));
            QVERIFY(next.Process.waitForFinished(5000));
            QCOMPARE(next.Process.readAllStandardOutput(), QByteArray("refused\n"));
        }
        QCOMPARE(ReadFile(target), targetText);
        QVERIFY(!QFileInfo::exists(FLock) && !QFileInfo(FLock).isSymLink());
    }

    // Where the lock cannot be taken over the person is told what to delete, and the start fails.
    void lockThatCannotBeTakenOverIsReported_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named"); // relative to the test folder
        QTest::newRow("symbolic link in a read-only folder") << "link"
                                                             << "Data/" + kLockName;
        QTest::newRow("no lock file, read-only folder") << "none"
                                                        << "Data";
    }

    void lockThatCannotBeTakenOverIsReported() {
        QFETCH(QString, kind);
        QFETCH(QString, named);
        if (kind == u"link")
            QVERIFY(QFile::link(FDir->filePath(QStringLiteral("missing")), FLock));
        QByteArray out;
        {
            // As root the read-only folder would be written: the start runs as an unprivileged user.
            TUnprivilegedChild start(FDir->path());
            QVERIFY(QFile::setPermissions(FData, QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY(start.Run({kHolder, FData}));
            QCOMPARE(start.ExitCode, 1);
            out = start.Out;
        }
        QVERIFY2(out.startsWith("failed: "), out.constData());
        QVERIFY2(QString::fromUtf8(out).contains(FDir->filePath(named)), out.constData());
    }

    // A copy that holds the folder but does not answer (stopped, hung) is named, and this start fails.
    void silentCopyIsReported() {
        TChild holder;
        QVERIFY(holder.Start(kHolder, {FData}));
        QVERIFY(holder.Printed("claimed\n"));
        QCOMPARE(kill(pid_t(holder.Process.processId()), SIGSTOP), 0);
        TChild second;
        QVERIFY(second.Start(kHolder, {FData}));
        QVERIFY(second.Process.waitForFinished(30000));
        kill(pid_t(holder.Process.processId()), SIGCONT);
        QCOMPARE(second.Process.exitCode(), 1);
        const QString out = QString::fromUtf8(second.Process.readAllStandardOutput());
        QVERIFY2(out.startsWith(u"failed: ") && out.contains(QString::number(holder.Process.processId())) &&
                     out.contains(FData),
                 qPrintable(out));
        // Still there, it took the request in once it went on.
        QVERIFY(holder.Printed("shown\n"));
    }

    // A socket where the copy's should be, listened on by another user, is never told anything nor believed.
    void socketOfAnotherUserIsNotTrusted_data() {
        QTest::addColumn<bool>("copyRunning");
        QTest::newRow("no copy: the socket is replaced") << false;
        QTest::newRow("a copy holds the lock: not shown, reported") << true;
    }

    void socketOfAnotherUserIsNotTrusted() {
        QFETCH(bool, copyRunning);
        if (geteuid() != 0)
            QSKIP("needs root to listen as another user");
        const passwd* nobody = getpwnam("nobody");
        QVERIFY(nobody);
        const QString socket = TSingleInstance(FData).SocketPath();
        TChild holder;
        if (copyRunning) {
            QVERIFY(holder.Start(kHolder, {FData}));
            QVERIFY(holder.Printed("claimed\n"));
            QVERIFY(QFile::remove(socket));
        }
        // The stranger gets into the runtime folder for a moment, and puts its socket there.
        const QByteArray runtime = QFile::encodeName(FRuntime.path());
        QCOMPARE(chown(runtime.constData(), nobody->pw_uid, nobody->pw_gid), 0);
        TChild squatter;
        QVERIFY(squatter.Start(kStranger, {QStringLiteral("listen"), socket, QString::number(nobody->pw_uid),
                                           QString::number(nobody->pw_gid)}));
        const bool listening = squatter.Printed("listening\n");
        QCOMPARE(chown(runtime.constData(), 0, 0), 0);
        QVERIFY(listening);

        if (copyRunning) {
            // The stranger answers as a copy would; believed, this start would end and the bells ring nowhere.
            TChild second;
            QVERIFY(second.Start(kHolder, {FData}));
            QVERIFY(second.Process.waitForFinished(30000));
            QCOMPARE(second.Process.exitCode(), 1);
            QVERIFY(second.Count("failed: ") == 1 && second.Count(QByteArray::number(holder.Process.processId())) == 1);
            QCOMPARE(holder.Count("shown\n"), 0);
        } else {
            TSingleInstance instance(FData);
            QCOMPARE(instance.Claim(), TSingleInstance::TClaim::Mine);
            // The socket is now this copy's: the next start reaches it.
            TChild next;
            QVERIFY(next.Start(kHolder, {FData}));
            QSignalSpy shown(&instance, &TSingleInstance::ShowRequested);
            QVERIFY(shown.wait(5000));
        }
        QVERIFY(squatter.Printed("heard "));
        // The stranger heard nothing at all: the connection was dropped before a byte was sent.
        QCOMPARE(squatter.Count("heard 0\n"), squatter.Count("heard "));
    }

    // A request from another user is closed unanswered.
    void requestOfAnotherUserIsNotHeard() {
        if (geteuid() != 0)
            QSKIP("needs root to connect as another user");
        const passwd* nobody = getpwnam("nobody");
        QVERIFY(nobody);
        TChild holder;
        QVERIFY(holder.Start(kHolder, {FData}));
        QVERIFY(holder.Printed("claimed\n"));
        const QString socket = TSingleInstance(FData).SocketPath();
        // Only the folder keeps strangers from the socket; opened here, the copy's own check is what remains.
        QVERIFY(QFile::setPermissions(FRuntime.path(), QFileDevice::Permissions(0x7711)));
        QVERIFY(QFile::setPermissions(socket, QFileDevice::Permissions(0x6666)));
        TChild stranger;
        QVERIFY(stranger.Start(kStranger, {QStringLiteral("ask"), socket, QString::number(nobody->pw_uid),
                                           QString::number(nobody->pw_gid)}));
        const bool ended = stranger.Process.waitForFinished(10000);
        QVERIFY(QFile::setPermissions(FRuntime.path(), QFileDevice::Permissions(0x7700)));
        QVERIFY(ended);
        QCOMPARE(stranger.Process.exitCode(), 0);
        QCOMPARE(stranger.Process.readAllStandardOutput(), QByteArray("answer 0\n"));
        // A request of its own user, right after, is shown: the stranger's was not.
        TChild second;
        QVERIFY(second.Start(kHolder, {FData}));
        QVERIFY(holder.Printed("shown\n"));
        QCOMPARE(holder.Count("shown\n"), 1);
    }

    // A connection that sends a line without end is dropped after a few bytes, never read into memory.
    void endlessMessageIsDropped() {
        TChild holder;
        QVERIFY(holder.Start(kHolder, {FData}));
        QVERIFY(holder.Printed("claimed\n"));
        const qint64 before = ResidentKb(holder.Process.processId());
        const int fd = Connect(TSingleInstance(FData).SocketPath());
        QVERIFY(fd >= 0);
        const QByteArray chunk(64 * 1024, 'x');
        constexpr qint64 kGiB = qint64(1) << 30;
        qint64 sent = 0;
        int error = 0;
        while (sent < kGiB) {
            const ssize_t n = send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            if (n < 0) {
                error = errno;
                break;
            }
            sent += n;
        }
        close(fd);
        // Dropped (the send time-out would give EAGAIN), long before the gigabyte was through.
        QVERIFY2(error == EPIPE || error == ECONNRESET, qPrintable(QString::fromLocal8Bit(strerror(error))));
        QVERIFY2(sent < 64 * 1024 * 1024, qPrintable(QString::number(sent)));
        const qint64 after = ResidentKb(holder.Process.processId());
        QVERIFY2(after - before < 16 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(before).arg(after)));
        // And it goes on answering a real start.
        TChild second;
        QVERIFY(second.Start(kHolder, {FData}));
        QVERIFY(holder.Printed("shown\n"));
    }

    // Many connections that say nothing neither pile up nor stop the copy's timers or a real second start.
    void idleConnectionsAreCappedAndTimedOut() {
        constexpr int kIdle = 1100;
        rlimit files{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &files), 0);
        if (files.rlim_cur < kIdle + 200) {
            files.rlim_cur = std::min<rlim_t>(files.rlim_max, kIdle + 200);
            QCOMPARE(setrlimit(RLIMIT_NOFILE, &files), 0);
        }
        QVERIFY2(files.rlim_cur >= kIdle + 200, "too few open files allowed");
        TChild holder;
        QVERIFY(holder.Start(kHolder, {FData}));
        QVERIFY(holder.Printed("claimed\n"));
        const QString socket = TSingleInstance(FData).SocketPath();
        std::vector<int> idle;
        for (int i = 0; i < kIdle; ++i) {
            const int fd = Connect(socket);
            QVERIFY2(
                fd >= 0,
                qPrintable(QStringLiteral("connection %1: %2").arg(i).arg(QString::fromLocal8Bit(strerror(errno)))));
            idle.push_back(fd);
        }
        // The copy closed all but a few at once: their peers see the end.
        int closed = 0;
        QTRY_VERIFY_WITH_TIMEOUT((closed = ClosedByPeer(idle)) >= kIdle - TSingleInstance::kMaxConnections, 20000);
        const int ticks = holder.Count("tick\n");
        TChild second;
        QVERIFY(second.Start(kHolder, {FData}));
        QVERIFY(second.Process.waitForFinished(20000));
        QCOMPARE(second.Process.readAllStandardOutput(), QByteArray("refused\n"));
        QVERIFY(holder.Printed("shown\n"));
        QVERIFY(holder.Printed("tick\n", ticks + 5));
        // The few it kept are dropped after the time-out.
        QTRY_COMPARE_WITH_TIMEOUT(ClosedByPeer(idle), kIdle, 20000);
        for (const int fd : idle)
            close(fd);
    }

    void terminationSignalsQuitCleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void terminationSignalsQuitCleanly() {
        QFETCH(int, signal);
        TChild holder;
        QVERIFY(holder.Start(kHolder, {FData}));
        QVERIFY(holder.Printed("claimed\n"));
        const QString socket = TSingleInstance(FData).SocketPath();
        QVERIFY(QFileInfo::exists(socket) && QFileInfo::exists(FLock));
        QCOMPARE(kill(pid_t(holder.Process.processId()), signal), 0);
        QVERIFY(holder.Process.waitForFinished(20000));
        QCOMPARE(holder.Process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(holder.Process.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(socket));
        QVERIFY(!QFileInfo::exists(FLock));
    }

    void socketFolderIsPrivate_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::newRow("missing: made 0700") << "missing" << true;
        QTest::newRow("own, 0700") << "own" << true;
        QTest::newRow("own, open to the group") << "group" << false;
        QTest::newRow("a symbolic link to an own folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("another user's") << "other" << false;
    }

    void socketFolderIsPrivate() {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        const QString path = FDir->filePath(QStringLiteral("run"));
        const QByteArray native = QFile::encodeName(path);
        const mode_t oldMask = umask(0);
        if (kind == u"own" || kind == u"group" || kind == u"other")
            QCOMPARE(mkdir(native.constData(), kind == u"group" ? 0770 : 0700), 0);
        umask(oldMask);
        if (kind == u"link") {
            QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("real")));
            QVERIFY(QFile::link(FDir->filePath(QStringLiteral("real")), path));
        } else if (kind == u"file") {
            QVERIFY(TouchFile(path, {}));
        } else if (kind == u"other") {
            if (geteuid() != 0)
                QSKIP("needs root to give a folder to another user");
            QCOMPARE(chown(native.constData(), 65534, 65534), 0);
        }
        QString problem;
        QCOMPARE(TSingleInstance::MakePrivateFolder(path, problem), usable);
        QCOMPARE(problem.isEmpty(), usable);
        if (usable)
            QCOMPARE(Mode(path), mode_t(S_IFDIR | 0700) & 07777);
        else
            QVERIFY2(problem.contains(path), qPrintable(problem));
    }

    void runtimeFolderOpenToOthersIsNotUsed() {
        // XDG_RUNTIME_DIR open to others is not used; the program's own folder in /tmp is.
        QTemporaryDir shared;
        QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared.path()));
        QString problem;
        const QString folder = TSingleInstance::SocketFolder(problem);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime.path()));
        QCOMPARE(folder, QStringLiteral("/tmp/veltoTimingPlayMusic-%1").arg(geteuid()));
        QCOMPARE(Mode(folder), mode_t(0700));
    }

#ifdef VELTO_WITH_PROGRAM
    // The real program, started with a umask that takes nothing away: its Data folder and the files it makes there
    // are the user's alone; SIGTERM ends it with exit code 0, its lock and socket removed.
    void programQuitsOnSigtermAndKeepsItsDataPrivate() {
        const QString program = FDir->filePath(QStringLiteral("prog/veltoTimingPlayMusic"));
        QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("prog")));
        QVERIFY(QFile::copy(QStringLiteral(VELTO_BIN_DIR "/veltoTimingPlayMusic"), program));
        const QString data = FDir->filePath(QStringLiteral("prog/Data"));
        const QString lock = data + u'/' + kLockName;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Under the sanitizers the exit status asked for here is the signal's: what the libraries leave unfreed at
        // exit would otherwise turn it into the leak checker's.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        const mode_t oldMask = umask(0);
        process.start(program, {});
        umask(oldMask);
        QVERIFY(process.waitForStarted());
        const QString socket = FRuntime.path() + u'/' + TSingleInstance::ServerName(data);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket) && QFileInfo::exists(data + QStringLiteral("/Data.dll")),
                                 60000);
        QCOMPARE(Mode(data), mode_t(0700));
        QCOMPARE(Mode(lock), mode_t(0600));
        QCOMPARE(Mode(data + QStringLiteral("/Data.dll")), mode_t(0600));
        for (const QString& name : QDir(data).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(Mode(data + u'/' + name) == 0600, qPrintable(name));

        QCOMPARE(kill(pid_t(process.processId()), SIGTERM), 0);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(socket));
        QVERIFY(!QFileInfo::exists(lock));
    }
#endif

private:
    // A child process run as an unprivileged user when the test runs as root (the folder is given to that user
    // for the run and back to root after it); as itself otherwise.
    struct TUnprivilegedChild {
        QString Folder;
        QByteArray Out;
        int ExitCode = -1;
        uid_t Uid = geteuid();
        gid_t Gid = getegid();

        explicit TUnprivilegedChild(const QString& folder) : Folder(folder) {
            if (geteuid() == 0) {
                Uid = Gid = 65534;
                Chown(Uid, Gid);
            }
        }
        ~TUnprivilegedChild() {
            if (geteuid() == 0)
                Chown(0, 0);
        }
        void Chown(uid_t uid, gid_t gid) const {
            QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(uid).arg(gid), Folder});
        }
        bool Run(const QStringList& command) {
            QProcess process;
            const uid_t uid = Uid;
            const gid_t gid = Gid;
            process.setChildProcessModifier([uid, gid] {
                if (geteuid() == 0 &&
                    (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0))
                    _exit(99);
            });
            process.start(command.first(), command.mid(1));
            if (!process.waitForFinished(30000))
                return false;
            Out = process.readAllStandardOutput();
            ExitCode = process.exitCode();
            return process.exitStatus() == QProcess::NormalExit && ExitCode != 99;
        }
    };

    static bool TouchFile(const QString& path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // How many of the connections the other end has closed (reading gives end of file or an error at once).
    static int ClosedByPeer(const std::vector<int>& fds) {
        int closed = 0;
        for (const int fd : fds) {
            char byte;
            const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            closed += n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ? 1 : 0;
        }
        return closed;
    }

    QTemporaryDir FRuntime;
    std::optional<QTemporaryDir> FDir;
    QString FData;
    QString FLock;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
