#include "uSingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");
// How long a second start keeps trying to reach the first one: longer than a running copy keeps an idle
// connection, so that a burst of idle connections cannot crowd a real request out.
constexpr int kAskMs = 5000;
constexpr int kLockAttempts = 4;

QString Canonical(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// The user at the other end of a connected local socket; -1 when it cannot be told.
qint64 PeerUid(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return credentials.uid;
}

// The process holding a flock on the file with this inode, from the kernel's list of locks; 0 when not found.
qint64 FlockHolder(ino_t inode) {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
    // Read whole: a /proc file tells no size, so it is at its end before the first read.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK")
            continue;
        const QList<QByteArray> device = fields.at(5).split(':');
        if (device.size() == 3 && device.at(2).toULongLong() == inode)
            return fields.at(4).toLongLong();
    }
    return 0;
}

// The program file of a process, without the mark the kernel adds once that file was replaced (an upgrade).
QString ProgramOf(const QString& pid) {
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return QFileInfo(target).fileName();
}

// Whether the process is a copy of this program (by its program file's name, which an upgrade keeps).
bool IsCopyOfThisProgram(qint64 pid) {
    const QString own = ProgramOf(QStringLiteral("self"));
    return pid > 0 && !own.isEmpty() && ProgramOf(QString::number(pid)) == own;
}

bool SameFile(int fd, const QString& path) {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && lstat(Native(path).constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// A folder that is this user's alone: not a link, owned by the user, no access for group or others.
QString PrivateFolderProblem(const QString& path) {
    struct stat info {};
    if (lstat(Native(path).constData(), &info) != 0)
        return ErrorText(errno);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("它不是文件夹");
    if (info.st_uid != geteuid())
        return QStringLiteral("它属于另一个用户");
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("其他用户也可以进入它");
    return {};
}

} // namespace

TSingleInstance::TSingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent), FLockPath(Canonical(dataFolder) + QStringLiteral("/veltoTimingPlayMusic.lock")) {
    QString problem;
    const QString folder = SocketFolder(problem);
    if (!folder.isEmpty())
        FSocketPath = folder + u'/' + ServerName(dataFolder);
    else
        qWarning("%s", qUtf8Printable(problem));
    // The folder is the user's alone: the socket needs no permissions of its own.
    FServer.setSocketOptions(QLocalServer::NoOptions);
    // Connections are handled as they come, so the pending queue never fills.
    FServer.setMaxPendingConnections(kMaxConnections);
    connect(&FServer, &QLocalServer::newConnection, this, &TSingleInstance::OnConnection);
}

TSingleInstance::~TSingleInstance() {
    // close() removes the socket file; the connections still open go with the server.
    FServer.close();
    qDeleteAll(FServer.findChildren<QLocalSocket*>());
    ReleaseLock();
}

QString TSingleInstance::ServerName(const QString& dataFolder) {
    // A path is no valid name and may be too long for one: its hash is.
    const QByteArray hash = QCryptographicHash::hash(Canonical(dataFolder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("veltoTimingPlayMusic-") + QString::fromLatin1(hash.toHex().left(24));
}

QString TSingleInstance::SocketFolder(QString& problem) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && PrivateFolderProblem(runtime).isEmpty())
        return QDir::cleanPath(runtime);
    const QString own = QStringLiteral("/tmp/veltoTimingPlayMusic-%1").arg(geteuid());
    return MakePrivateFolder(own, problem) ? own : QString();
}

bool TSingleInstance::MakePrivateFolder(const QString& path, QString& problem) {
    const QByteArray native = Native(path);
    if (mkdir(native.constData(), 0700) == 0) {
        // Whatever the umask took away, the owner needs all three.
        chmod(native.constData(), 0700);
    } else if (errno != EEXIST) {
        problem = QStringLiteral("无法创建文件夹 %1：%2").arg(path, ErrorText(errno));
        return false;
    }
    if (const QString wrong = PrivateFolderProblem(path); !wrong.isEmpty()) {
        problem =
            QStringLiteral("文件夹 %1 不能用来存放程序的通信文件（%2）。请删除它后重新启动程序。").arg(path, wrong);
        return false;
    }
    return true;
}

TSingleInstance::TClaim TSingleInstance::Claim() {
    switch (TakeLock()) {
    case TLock::Mine:
        return Listen();
    case TLock::Failed:
        // A copy that answers still counts, whatever is wrong with the lock file.
        if (AskToShow(0) == TAsked::Shown) {
            FProblem.clear();
            return TClaim::Shown;
        }
        return TClaim::Failed;
    case TLock::Held:
        break;
    }
    if (AskToShow(kAskMs) == TAsked::Shown)
        return TClaim::Shown;
    // Held, without an answer, by a process that is no copy of this program: its lock means nothing here. The
    // file is replaced; that process keeps its lock on the old one.
    if (FHolder > 0 && !IsCopyOfThisProgram(FHolder) && unlink(Native(FLockPath).constData()) == 0 &&
        TakeLock() == TLock::Mine)
        return Listen();
    FProblem = QStringLiteral("本程序的另一个副本（进程 %1）正在使用数据文件夹 %2，但它没有响应。\r"
                              "请结束该进程（或重新启动电脑）后再启动本程序。")
                   .arg(FHolder)
                   .arg(QDir::toNativeSeparators(QFileInfo(FLockPath).path()));
    return TClaim::Failed;
}

TSingleInstance::TLock TSingleInstance::TakeLock() {
    const QByteArray path = Native(FLockPath);
    const QString deleteIt = QStringLiteral("\r请删除这个文件后重新启动程序。");
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // Never through a link: the lock file is made here, 0600, whatever the umask.
        int fd = open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        int error = errno;
        if (fd < 0 && error == EACCES)
            fd = open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); // a lock needs no write access
        if (fd < 0) {
            struct stat info {};
            if (lstat(path.constData(), &info) != 0) {
                // Nothing there, and nothing can be made: the folder is missing or read-only.
                FProblem = QStringLiteral(
                               "无法在文件夹 %1 中创建锁文件：%2\r请确认这个文件夹存在并且可以写入，然后重新启动程序。")
                               .arg(QDir::toNativeSeparators(QFileInfo(FLockPath).path()), ErrorText(error));
                return TLock::Failed;
            }
            // A link, or a file this user cannot open: nobody can hold it, so it is replaced.
            if (unlink(path.constData()) != 0) {
                FProblem = QStringLiteral("无法使用锁文件 %1（%2），也无法删除它（%3）。")
                               .arg(QDir::toNativeSeparators(FLockPath), ErrorText(error), ErrorText(errno)) +
                           deleteIt;
                return TLock::Failed;
            }
            continue;
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            FProblem = QStringLiteral("锁文件 %1 不是普通文件。").arg(QDir::toNativeSeparators(FLockPath)) + deleteIt;
            return TLock::Failed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            close(fd);
            if (error != EWOULDBLOCK) {
                FProblem =
                    QStringLiteral("无法锁定锁文件 %1：%2").arg(QDir::toNativeSeparators(FLockPath), ErrorText(error)) +
                    deleteIt;
                return TLock::Failed;
            }
            FHolder = FlockHolder(info.st_ino);
            return TLock::Held;
        }
        // Another start may have replaced the file between the open and the lock: only the file the path names
        // guards the folder.
        if (!SameFile(fd, FLockPath)) {
            close(fd);
            continue;
        }
        FLockFd = fd;
        if (info.st_uid == geteuid())
            fchmod(fd, 0600);
        // Who holds it, for a person reading the file; nothing depends on the text.
        const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
        if (ftruncate(fd, 0) == 0 && write(fd, text.constData(), size_t(text.size())) != text.size())
            qWarning("cannot write %s", path.constData());
        return TLock::Mine;
    }
    FProblem = QStringLiteral("锁文件 %1 一直在被替换，无法锁定。").arg(QDir::toNativeSeparators(FLockPath)) + deleteIt;
    return TLock::Failed;
}

void TSingleInstance::ReleaseLock() {
    if (FLockFd < 0)
        return;
    // Removed while still held, so no other start locks the file that is about to go.
    if (SameFile(FLockFd, FLockPath))
        unlink(Native(FLockPath).constData());
    close(FLockFd);
    FLockFd = -1;
}

TSingleInstance::TAsked TSingleInstance::AskToShow(int patienceMs) const {
    if (FSocketPath.isEmpty())
        return TAsked::NoAnswer;
    const QDeadlineTimer deadline(patienceMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(FSocketPath);
        // Only a copy run by this user is told anything, or believed.
        if (socket.waitForConnected(200) && PeerUid(socket.socketDescriptor()) == qint64(geteuid())) {
            socket.write(kShow);
            QByteArray answer;
            const QDeadlineTimer answerBy(std::max<qint64>(deadline.remainingTime(), 500));
            while (!answer.contains('\n') && answer.size() < kMaxLineBytes &&
                   socket.waitForReadyRead(int(std::max<qint64>(answerBy.remainingTime(), 1))))
                answer += socket.readAll();
            socket.abort();
            if (answer == kShown)
                return TAsked::Shown;
        }
        if (deadline.hasExpired())
            return TAsked::NoAnswer;
        QThread::msleep(50);
    }
}

TSingleInstance::TClaim TSingleInstance::Listen() {
    if (FSocketPath.isEmpty())
        return TClaim::Mine; // no private folder: the lock alone keeps a second copy out (reported at start)
    if (FServer.listen(FSocketPath))
        return TClaim::Mine;
    if (FServer.serverError() == QAbstractSocket::AddressInUseError) {
        // A copy whose lock file was deleted still answers there; it stays the one copy.
        if (AskToShow(0) == TAsked::Shown) {
            ReleaseLock();
            return TClaim::Shown;
        }
        // Left behind by a copy that was killed, or put there by someone else: this copy holds the lock, and
        // the folder is the user's own, so it is nobody's.
        unlink(Native(FSocketPath).constData());
        if (FServer.listen(FSocketPath))
            return TClaim::Mine;
    }
    qWarning("cannot listen on %s: %s", qUtf8Printable(FSocketPath), qUtf8Printable(FServer.errorString()));
    return TClaim::Mine;
}

void TSingleInstance::OnConnection() {
    while (QLocalSocket* socket = FServer.nextPendingConnection()) {
        // Strangers and a crowd are closed at once, unread.
        if (FConnections >= kMaxConnections || PeerUid(socket->socketDescriptor()) != qint64(geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++FConnections;
        connect(socket, &QObject::destroyed, this, [this] { --FConnections; });
        // Nothing more than one short line is ever read into memory.
        socket->setReadBufferSize(kMaxLineBytes);
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        connect(timeout, &QTimer::timeout, socket, drop);
        timeout->start(kConnectionTimeoutMs);
        const auto read = [this, socket, drop] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kMaxLineBytes)
                    drop();
                return;
            }
            if (socket->readLine(kMaxLineBytes + 1) != kShow) {
                drop();
                return;
            }
            // Sent now: showing the window may keep the event loop busy for a while.
            socket->write(kShown);
            socket->flush();
            socket->disconnectFromServer();
            emit ShowRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        read();
    }
}
