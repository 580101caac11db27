#include "TPulseDeviceVolume.h"
#include "TPulseMediaPlayer.h"
#include "SqliteHelper.h"
#include "uAppFile.h"
#include "uCommandLine.h"
#include "uCreateDatabase.h"
#include "uClock.h"
#include "uErrorLog.h"
#include "uPowerControl.h"
#include "uQuitSignals.h"
#include "uSingleInstance.h"
#include "uWidgetMessages.h"
#include "uWindowHelpers.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[]) {
    {
        // --help and --version before the window system is opened: they work in a terminal without one.
        const QCoreApplication plain(argc, argv);
        const int status = AnswerCommandLine(QCoreApplication::arguments(), false);
        if (status >= 0)
            return status;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veltoTimingPlayMusic"));
    QApplication::setApplicationVersion(ProgramVersion());
    QApplication::setDesktopFileName(QStringLiteral("cn.velto.veltoTimingPlayMusic"));
    if (const int status = AnswerCommandLine(QApplication::arguments(), true); status >= 0)
        return status;
    // File dialogs and standard buttons in Chinese, as the rest of the program.
    LoadQtChinese();
    QApplication::setWindowIcon(TfrmMain::ProgramIcon());
    // The main window asks before it closes; closing other windows only hides them.
    QApplication::setQuitOnLastWindowClosed(false);

    // SIGTERM (a log-off, systemd, kill), SIGINT and SIGHUP leave exec() as a quit does: the lock and the socket
    // are removed on the way out.
    QuitOnTerminationSignals();

    TWidgetMessages messages;
    SetMessages(&messages);
    // An installed program keeps its Data folder in the user's home, where nothing has made it yet.
    MakeDataFolder(AppFile(QStringLiteral("Data")));
    // A second start on the same Data folder shows the running copy instead: two copies would ring every
    // bell twice.
    TSingleInstance instance(AppFile(QStringLiteral("Data")));
    switch (instance.Claim()) {
    case TSingleInstance::TClaim::Mine:
        break;
    case TSingleInstance::TClaim::Shown:
        SetMessages(nullptr);
        return 0;
    case TSingleInstance::TClaim::Failed:
        // Said on stderr as well: a start from a terminal or a unit leaves it in the journal.
        std::fprintf(stderr, "%s\n", qUtf8Printable(QString(instance.Problem()).replace(u'\r', u'\n')));
        messages.ShowError(instance.Problem());
        SetMessages(nullptr);
        return 1;
    }

    TSystemClock clock;
    SetErrorLogClock(&clock);
    SetErrorLogSecret(DatabaseKey());
    // A first start makes its own database; one that holds data is only brought to the latest schema. Running on a
    // newer file, or on one half upgraded, would write rows it does not know how to keep.
    if (!PrepareDatabaseAtStart(AppFile(kDataDll), DatabaseKey())) {
        SetMessages(nullptr);
        return 1;
    }
    TPulseMediaPlayer player;
    TPulseDeviceVolume volume;
    TProcessLauncher launcher;
    TfrmMain frmMain({clock, player, volume, launcher});
    // logind and timedated on the system bus: the sleep lock, the wake alarm before sleep, the clock line.
    frmMain.Desktop().Start();
    QObject::connect(&instance, &TSingleInstance::ShowRequested, &frmMain, [&frmMain] {
        // Restored to the state it had before it was minimised (maximised, as it starts).
        frmMain.show();
        BringToFront(&frmMain);
    });
    frmMain.showMaximized();
    const int result = QApplication::exec();
    SetMessages(nullptr);
    SetErrorLogClock(nullptr);
    return result;
}
