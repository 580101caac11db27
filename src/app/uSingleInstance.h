#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

// One running copy per Data folder. The first copy holds a lock file in the folder and listens on a local
// socket named after it; a later start finds the lock held, asks that copy to show its window, and goes.
// A lock left by a copy that crashed is taken over (its process is gone).
class TSingleInstance : public QObject {
    Q_OBJECT

public:
    explicit TSingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when this is the only copy: it now holds the folder and answers show requests. False when another
    // copy holds it; that copy has been asked to show itself.
    bool Claim();

    // The socket name for a Data folder: the same for every path that leads to the folder.
    static QString ServerName(const QString& dataFolder);

signals:
    // Another start of the program asked this copy to show its window.
    void ShowRequested();

private:
    // Tries for up to patienceMs (at least once); true when a copy got the request.
    bool AskToShow(int patienceMs) const;
    void Listen();
    void OnConnection();

    QLockFile FLock;
    QString FName;
    QLocalServer FServer;
};
