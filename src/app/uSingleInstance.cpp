#include "uSingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");
// How long a second start keeps trying to reach the first one, which may still be starting up.
constexpr int kAskMs = 2000;

QString Canonical(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

TSingleInstance::TSingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent), FLock(Canonical(dataFolder) + QStringLiteral("/veltoTimingPlayMusic.lock")),
      FName(ServerName(dataFolder)) {
    // Never stale by age: only a lock whose process is gone is taken over.
    FLock.setStaleLockTime(0);
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&FServer, &QLocalServer::newConnection, this, &TSingleInstance::OnConnection);
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::ServerName(const QString& dataFolder) {
    // A path is no valid name and may be too long for one: its hash is.
    const QByteArray hash = QCryptographicHash::hash(Canonical(dataFolder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("veltoTimingPlayMusic-") + QString::fromLatin1(hash.toHex().left(24));
}

bool TSingleInstance::Claim() {
    if (!FLock.tryLock(0)) {
        if (FLock.error() == QLockFile::LockFailedError) {
            // Even when nobody answers (the other copy hangs), one copy is enough.
            AskToShow(kAskMs);
            return false;
        }
        // The folder is missing or read-only, so no lock can guard it: a copy that answers still counts;
        // otherwise this one runs, and the store reports what is wrong with the folder.
        if (AskToShow(0)) {
            return false;
        }
    }
    Listen();
    return true;
}

bool TSingleInstance::AskToShow(int patienceMs) const {
    const QDeadlineTimer deadline(patienceMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(FName);
        if (socket.waitForConnected(200)) {
            socket.write(kShow);
            const bool sent = socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            if (sent) {
                return true;
            }
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
}

void TSingleInstance::Listen() {
    if (FServer.listen(FName)) {
        return;
    }
    // A socket left behind by a copy that crashed; this copy holds the lock, so it is nobody's.
    if (FServer.serverError() == QAbstractSocket::AddressInUseError && QLocalServer::removeServer(FName)) {
        FServer.listen(FName);
    }
}

void TSingleInstance::OnConnection() {
    while (QLocalSocket* socket = FServer.nextPendingConnection()) {
        const auto read = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kShow) {
                    emit ShowRequested();
                }
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        read();
    }
}
