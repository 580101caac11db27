#pragma once

#include <QLocalServer>
#include <QObject>

// One running copy per Data folder. The first copy holds a lock on a file in the folder (flock: the kernel lets
// it go when the process dies, whatever the file says) and listens on a local socket in the user's private
// runtime folder; a later start finds the lock held, asks that copy to show its window, and goes.
// A lock file nobody holds (left by a killed copy, empty, unreadable, a symbolic link, naming some other
// process) is taken over; one that cannot be taken over is reported with the path to delete.
class TSingleInstance : public QObject {
    Q_OBJECT

public:
    enum class TClaim {
        Mine,  // this is the only copy: it holds the folder and answers show requests
        Shown, // another copy holds the folder and has been asked to show itself
        Failed // neither: Problem() says what the person must do
    };

    explicit TSingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    // Removes the socket and the lock file this copy made.
    ~TSingleInstance() override;
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    TClaim Claim();
    // Why Claim failed, for a person: what is wrong and which file or folder to delete or fix.
    QString Problem() const { return FProblem; }

    QString LockPath() const { return FLockPath; }
    // The full path of the socket; empty when no private folder could hold it.
    QString SocketPath() const { return FSocketPath; }

    // The socket's file name for a Data folder: the same for every path that leads to the folder.
    static QString ServerName(const QString& dataFolder);
    // The folder the socket lives in: $XDG_RUNTIME_DIR when it is private to the user, otherwise
    // /tmp/veltoTimingPlayMusic-<uid>, made when missing. Empty (problem set) when neither can be used.
    static QString SocketFolder(QString& problem);
    // Makes path a folder only this user may enter (0700), or checks that the one there is: a folder, not a
    // link, owned by the user, open to nobody else. False with the reason otherwise; an existing folder is
    // never changed.
    static bool MakePrivateFolder(const QString& path, QString& problem);

    // Limits on what a connecting copy may do.
    static constexpr int kMaxLineBytes = 64;
    static constexpr int kMaxConnections = 8;
    static constexpr int kConnectionTimeoutMs = 2000;

signals:
    // Another start of the program asked this copy to show its window.
    void ShowRequested();

private:
    enum class TAsked { Shown, NoAnswer };
    enum class TLock { Mine, Held, Failed };

    TLock TakeLock();
    // Tries for up to patienceMs (at least once) to hand the show request to a copy run by this user.
    TAsked AskToShow(int patienceMs) const;
    TClaim Listen();
    void OnConnection();
    void ReleaseLock();

    QString FLockPath;
    QString FSocketPath;
    QString FProblem;
    int FLockFd = -1;
    qint64 FHolder = 0; // the process holding the lock, when TakeLock found it held
    int FConnections = 0;
    QLocalServer FServer;
};
