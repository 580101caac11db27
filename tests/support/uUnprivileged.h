#pragma once

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

// Root may write read-only files, so a permission case run as root would pass without testing anything. While
// this lives, a process started as root acts as the unprivileged user "nobody": `folder` and everything in it
// are handed to that user first (as a normal user owns the program folder), and the real and effective ids
// change while root stays the saved id, so the destructor can switch back. Without root it does nothing.
class TUnprivileged {
public:
    explicit TUnprivileged(const QString& folder) {
        if (geteuid() != 0)
            return;
        const passwd* nobody = getpwnam("nobody");
        FUid = nobody ? nobody->pw_uid : 65534;
        FGid = nobody ? nobody->pw_gid : 65534;
        bool owned = Chown(folder);
        for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            owned = Chown(it.next()) && owned;
        // The group first: without root the group can no longer be changed.
        if (!owned || setresgid(FGid, FGid, 0) != 0)
            return;
        FSwitched = setresuid(FUid, FUid, 0) == 0;
        if (!FSwitched && setresgid(0, 0, 0) != 0)
            qFatal("cannot switch the group back to root");
    }
    ~TUnprivileged() {
        if (FSwitched && (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0))
            qFatal("cannot switch back to root");
    }
    TUnprivileged(const TUnprivileged&) = delete;
    TUnprivileged& operator=(const TUnprivileged&) = delete;

    // False when the process is root and could not become unprivileged: the case cannot be tested then.
    bool Ok() const { return FSwitched || geteuid() != 0; }

private:
    bool Chown(const QString& path) const { return lchown(QFile::encodeName(path).constData(), FUid, FGid) == 0; }

    uid_t FUid = 0;
    gid_t FGid = 0;
    bool FSwitched = false;
};
