#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// A folder served read-only through FUSE by tests/support/stallfs.py, whose files hang on demand as those of a
// file share that stopped answering do: stat, open and read then block the caller in the kernel until released.
// Whatever happens in the test, the destructor releases what hangs and unmounts it; should the test process die,
// the file system unmounts itself. Needs /dev/fuse, python3-fusepy and fusermount3 (scripts/install-deps.sh --test).
class TStallFs {
public:
    explicit TStallFs(const QString& source) {
        if (!FDir.isValid() || !QDir(FDir.path()).mkdir(QStringLiteral("mnt")) || !QFile::exists("/dev/fuse"))
            return;
        FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        FProcess.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(VELTO_TEST_DATA_DIR "/../support/stallfs.py"), source, MountPoint(), Control()});
        FMounted = FProcess.waitForStarted(5000) &&
                   QTest::qWaitFor([this] { return IsMounted() || FProcess.state() == QProcess::NotRunning; }, 10000) &&
                   IsMounted();
    }
    ~TStallFs() {
        Release();
        if (IsMounted() && QProcess::execute(QStringLiteral("fusermount3"), {"-u", "-z", MountPoint()}) != 0)
            QProcess::execute(QStringLiteral("umount"), {"-l", MountPoint()});
        // Ends once nothing has its files open any more; a reader the test left hanging got its answer above.
        if (FProcess.state() != QProcess::NotRunning && !FProcess.waitForFinished(10000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    TStallFs(const TStallFs&) = delete;
    TStallFs& operator=(const TStallFs&) = delete;

    bool Mounted() const { return FMounted; }
    QString MountPoint() const { return FDir.filePath(QStringLiteral("mnt")); }
    QString Path(const QString& name) const { return MountPoint() + QLatin1Char('/') + name; }
    // From now on these operations hang: "stat", "open", "read", "read@N" (reads reaching byte N or beyond).
    bool Stall(const QString& operations) {
        QFile control(Control());
        return control.open(QIODevice::WriteOnly | QIODevice::Truncate) && control.write(operations.toUtf8()) > 0;
    }
    // Everything is answered again, also what hangs now.
    void Release() { QFile::remove(Control()); }

private:
    QString Control() const { return FDir.filePath(QStringLiteral("control")); }
    bool IsMounted() const {
        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        if (!mounts.open(QIODevice::ReadOnly))
            return false;
        const QByteArray needle = ' ' + QFile::encodeName(MountPoint()) + ' ';
        return mounts.readAll().contains(needle);
    }

    QTemporaryDir FDir;
    QProcess FProcess;
    bool FMounted = false;
};
