#pragma once

#include "uTestFolder.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// The real program, copied with a fresh encrypted database into a temporary folder, running on the test's X
// server with the xcb platform, and the real input a person gives it (xdotool sends it through XTEST). Window
// titles and sizes are read from the X server, as a window manager reads them.
class TPersonSession {
public:
    TPersonSession();
    ~TPersonSession();
    TPersonSession(const TPersonSession&) = delete;
    TPersonSession& operator=(const TPersonSession&) = delete;

    // The X server that scripts/test.sh started, or empty when the test runs without it.
    static QString Display();
    // Empty when the display answers, else why not.
    static QString CheckDisplay();

    TTestFolder& Folder() { return FFolder; }
    // Starts the program and waits for its main window; false (with Problem()) when it does not come.
    bool Start();
    void Stop();
    QString Problem() const { return FProblem; }
    quint64 MainWindow() const { return FMainWindow; }

    // The program's mapped windows (its popup menus included), as the X server lists them.
    QList<quint64> Windows() const;
    // _NET_WM_NAME of a window, as UTF-8 text.
    static QString Title(quint64 window);
    static QRect Geometry(quint64 window);
    // WM_TRANSIENT_FOR of a window: the window it stays on top of; 0 for none.
    static quint64 TransientFor(quint64 window);
    // Waits for a mapped window of the program with exactly this title; 0 after `timeoutMs`.
    quint64 WaitForWindow(const QString& title, int timeoutMs = 5000) const;
    // Waits until the program shows exactly `count` windows.
    bool WaitForWindowCount(int count, int timeoutMs = 5000) const;

    // Real input at screen coordinates.
    static void Click(QPoint at, int button = 1);
    static void DoubleClick(QPoint at);
    static void MoveTo(QPoint at);
    static void Keys(const QStringList& keys);
    static void Type(const QString& text);
    // Gives a window the keyboard, as a window manager gives it to a window the user clicks; Xvfb runs none.
    static void Focus(quint64 window);
    // Opens a list's context menu with a real right-click and leaves it open; its window, or 0 (with Problem()).
    quint64 OpenMenu(QPoint at);
    // Opens a list's context menu with a real right-click and picks the item `index` places from the top
    // (separators and greyed entries not counted: the arrow keys pass them by) with the arrow keys and Enter, as
    // a person using the keyboard in a menu does; returns when the menu has gone.
    bool ChooseFromMenu(QPoint at, int index);
    // Lets the program handle what was sent; X input is queued, so this is a short settle, not a check.
    static void Settle(int ms = 300);

    // Screenshot of one window, kept under the build folder's screenshots/ for a reviewer.
    static QImage Shoot(quint64 window, const QString& name);

private:
    TTestFolder FFolder;
    QProcess FProcess;
    quint64 FMainWindow = 0;
    QString FProblem;
};

// Vertical centres of the list rows whose status text shows in a status colour (green or red), top to bottom,
// and the left edge of that text, found in a screenshot of the main window.
struct TStatusRows {
    QList<int> Centres;
    int Left = -1;
};
TStatusRows FindStatusRows(const QImage& shot);
