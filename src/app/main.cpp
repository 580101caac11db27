#include "TPulseDeviceVolume.h"
#include "TPulseMediaPlayer.h"
#include "uAppFile.h"
#include "uClock.h"
#include "uPowerControl.h"
#include "uSingleInstance.h"
#include "uWidgetMessages.h"
#include "uWindowHelpers.h"
#include "ufrmMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veltoTimingPlayMusic"));
    // The main window asks before it closes; closing other windows only hides them.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start on the same Data folder shows the running copy instead: two copies would ring every
    // bell twice.
    TSingleInstance instance(AppFile(QStringLiteral("Data")));
    if (!instance.Claim()) {
        return 0;
    }

    TWidgetMessages messages;
    SetMessages(&messages);
    TSystemClock clock;
    TPulseMediaPlayer player;
    TPulseDeviceVolume volume;
    TProcessLauncher launcher;
    TfrmMain frmMain({clock, player, volume, launcher});
    QObject::connect(&instance, &TSingleInstance::ShowRequested, &frmMain, [&frmMain] {
        // Restored to the state it had before it was minimised (maximised, as it starts).
        frmMain.show();
        BringToFront(&frmMain);
    });
    frmMain.showMaximized();
    const int result = QApplication::exec();
    SetMessages(nullptr);
    return result;
}
