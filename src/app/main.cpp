#include "TPulseDeviceVolume.h"
#include "TPulseMediaPlayer.h"
#include "uClock.h"
#include "uPowerControl.h"
#include "uWidgetMessages.h"
#include "ufrmMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veltoTimingPlayMusic"));
    // The main window asks before it closes; closing other windows only hides them.
    QApplication::setQuitOnLastWindowClosed(false);

    TWidgetMessages messages;
    SetMessages(&messages);
    TSystemClock clock;
    TPulseMediaPlayer player;
    TPulseDeviceVolume volume;
    TProcessLauncher launcher;
    TfrmMain frmMain({clock, player, volume, launcher});
    frmMain.showMaximized();
    const int result = QApplication::exec();
    SetMessages(nullptr);
    return result;
}
