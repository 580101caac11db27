/*
 * Drives a copy of the program on the X display named by VELTO_TEST_DISPLAY by running xdotool,
 * xprop and ImageMagick's import as subprocesses and parsing their text output. Start copies the
 * program and its holiday data into FFolder, launches it, takes its first visible window as the
 * main window and focuses it. The other methods find the program's windows by its pid, read titles
 * and geometry, send pointer and key input, and take screenshots. Problems are recorded in
 * FProblem. FindStatusRows separately scans a screenshot for green or red rows.
 */
#include "TPersonSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

namespace {

struct TToolResult {
    // -1 marks a tool that timed out or crashed, as well as the default result.
    int Exit = -1;
    QString Out;
};

// Runs an X tool against the test display.
TToolResult RunTool(const QString& tool, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), TPersonSession::Display());
    // Output is parsed as text and decoded as UTF-8, so the tools run under a UTF-8 C locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(tool, args);
    // After 10 s the default result is returned, with exit -1 and empty output.
    if (!process.waitForFinished(10000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
}

void Xdotool(const QStringList& args) {
    RunTool(QStringLiteral("xdotool"), args);
}

QString At(QPoint p, const char* what) {
    // 'x' picks the x coordinate, and any other first letter picks y.
    return QString::number(what[0] == 'x' ? p.x() : p.y());
}

} // namespace

TPersonSession::TPersonSession() = default;

TPersonSession::~TPersonSession() {
    Stop();
}

QString TPersonSession::Display() {
    return qEnvironmentVariable("VELTO_TEST_DISPLAY");
}

QString TPersonSession::CheckDisplay() {
    // An xprop query on the root window only succeeds when the X server answers, so it is checked
    // before the other tools.
    const TToolResult root =
        RunTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-len"), QStringLiteral("1")});
    if (root.Exit != 0)
        return QStringLiteral("the X server %1 does not answer (xprop from x11-utils)").arg(Display());
    if (RunTool(QStringLiteral("xdotool"), {QStringLiteral("version")}).Exit != 0)
        return QStringLiteral("xdotool is not installed");
    if (RunTool(QStringLiteral("import"), {QStringLiteral("-version")}).Exit != 0)
        return QStringLiteral("import (imagemagick) is not installed");
    return {};
}

bool TPersonSession::Start() {
    const QString program = FFolder.Path() + QStringLiteral("/veltoTimingPlayMusic");
    if (!QFile::copy(QStringLiteral(VELTO_BIN_DIR "/veltoTimingPlayMusic"), program)) {
        FProblem = QStringLiteral("cannot copy the program");
        return false;
    }
    // The holiday data it ships lies beside it, as in the build folder.
    QDir().mkpath(FFolder.Path() + QStringLiteral("/chinese-days"));
    for (const QString& file : {QStringLiteral("chinese-days.json"), QStringLiteral("VERSION")})
        if (!QFile::copy(QStringLiteral(VELTO_BIN_DIR "/chinese-days/") + file,
                         FFolder.Path() + QStringLiteral("/chinese-days/") + file)) {
            FProblem = QStringLiteral("cannot copy the holiday data");
            return false;
        }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), Display());
    // The xcb platform is forced, so the program draws on the X display the tools talk to.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess.start(program, {});
    if (!FProcess.waitForStarted()) {
        FProblem = QStringLiteral("the program did not start: ") + FProcess.errorString();
        return false;
    }
    // The first window the program shows is its main window; its title is a test of its own.
    QElapsedTimer clock;
    clock.start();
    // Windows stays empty until the program maps a visible window. The loop polls every 50 ms for
    // up to 10 s.
    while (FMainWindow == 0 && clock.elapsed() < 10000) {
        const QList<quint64> windows = Windows();
        FMainWindow = windows.isEmpty() ? 0 : windows.first();
        QThread::msleep(50);
    }
    if (FMainWindow == 0) {
        FProblem = QStringLiteral("the program showed no window");
        return false;
    }
    // A window manager gives a new window the keyboard; Xvfb runs none, so the session does.
    Focus(FMainWindow);
    // The pointer rests away from the lists, so that no row starts hot.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("790")});
    return true;
}

void TPersonSession::Stop() {
    // Stop does nothing when the program is not running, so the destructor can call it after an
    // explicit Stop.
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill();
    FProcess.waitForFinished();
}

QList<quint64> TPersonSession::Windows() const {
    QList<quint64> windows;
    // Without a running process there is no pid to search by, so no tool is run.
    if (FProcess.state() != QProcess::Running)
        return windows;
    const TToolResult found =
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(FProcess.processId())});
    // xdotool prints one decimal window id per line.
    for (const QString& line : found.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        windows << line.toULongLong();
    return windows;
}

QString TPersonSession::Title(quint64 window) {
    const TToolResult name =
        RunTool(QStringLiteral("xprop"), {QStringLiteral("-notype"), QStringLiteral("-id"), QString::number(window),
                                          QStringLiteral("_NET_WM_NAME")});
    // _NET_WM_NAME = "text"
    const qsizetype first = name.Out.indexOf(QLatin1Char('"'));
    const qsizetype last = name.Out.lastIndexOf(QLatin1Char('"'));
    // The text between the first and last quote, so inner quotes stay. The result is empty when
    // xprop fails or finds no quoted value.
    return name.Exit == 0 && first >= 0 && last > first ? name.Out.mid(first + 1, last - first - 1) : QString();
}

quint64 TPersonSession::TransientFor(quint64 window) {
    const TToolResult prop = RunTool(
        QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_TRANSIENT_FOR")});
    // WM_TRANSIENT_FOR(WINDOW): window id # 0x400006
    const qsizetype hash = prop.Out.indexOf(QLatin1Char('#'));
    // The id after '#' is read as hex, so "# 0x400006" gives 4194310. The result is 0 when xprop
    // fails or prints no '#'.
    return prop.Exit == 0 && hash >= 0 ? prop.Out.mid(hash + 1).trimmed().toULongLong(nullptr, 16) : 0;
}

QRect TPersonSession::Geometry(quint64 window) {
    const TToolResult shell = RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                                  QStringLiteral("--shell"), QString::number(window)});
    QHash<QString, int> values;
    for (const QString& line : shell.Out.split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return {values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
            values.value(QStringLiteral("HEIGHT"))};
}

quint64 TPersonSession::WaitForWindow(const QString& title, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    // The body runs at least once, so a timeout of 0 still checks once.
    do {
        for (const quint64 w : Windows())
            if (Title(w) == title)
                return w;
        QThread::msleep(50);
    } while (clock.elapsed() < timeoutMs);
    return 0;
}

bool TPersonSession::WaitForWindowCount(int count, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    do {
        // The count must match exactly; more windows than expected keep waiting.
        if (Windows().size() == count)
            return true;
        QThread::msleep(50);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

void TPersonSession::Click(QPoint at, int button) {
    // Button 1 is the left button and 3 the right one; OpenMenu uses 3.
    Xdotool({QStringLiteral("mousemove"), At(at, "x"), At(at, "y"), QStringLiteral("click"), QString::number(button)});
}

void TPersonSession::MoveTo(QPoint at) {
    Xdotool({QStringLiteral("mousemove"), At(at, "x"), At(at, "y")});
}

void TPersonSession::DoubleClick(QPoint at) {
    // Two left clicks 80 ms apart, so they read as one double click.
    Xdotool({QStringLiteral("mousemove"), At(at, "x"), At(at, "y"), QStringLiteral("click"), QStringLiteral("--repeat"),
             QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

void TPersonSession::Keys(const QStringList& keys) {
    Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + keys);
}

void TPersonSession::Focus(quint64 window) {
    // --sync makes xdotool wait until the window has the focus.
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
}

void TPersonSession::Type(const QString& text) {
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

quint64 TPersonSession::OpenMenu(QPoint at) {
    // A window that was not in before counts as the popup. If several appear, the last one found
    // wins.
    const QList<quint64> before = Windows();
    Click(at, 3);
    quint64 popup = 0;
    QElapsedTimer clock;
    clock.start();
    while (popup == 0 && clock.elapsed() < 5000) {
        for (const quint64 w : Windows())
            if (!before.contains(w))
                popup = w;
        QThread::msleep(30);
    }
    if (popup == 0)
        FProblem = QStringLiteral("no popup menu opened at %1,%2").arg(at.x()).arg(at.y());
    return popup;
}

bool TPersonSession::ChooseFromMenu(QPoint at, int index) {
    const quint64 popup = OpenMenu(at);
    if (popup == 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    QStringList keys;
    // index 0 sends one Down, so the first Down is taken to reach the first item.
    for (int i = 0; i <= index; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    Keys(keys);
    // Success means the popup has closed, which is waited for for up to 10 s.
    while (Windows().contains(popup)) {
        if (clock.elapsed() > 10000) {
            FProblem = QStringLiteral("the popup menu did not close");
            return false;
        }
        QThread::msleep(30);
    }
    return true;
}

void TPersonSession::Settle(int ms) {
    // qWait keeps processing events while it waits.
    QTest::qWait(ms);
}

QImage TPersonSession::Shoot(quint64 window, const QString& name) {
    const QString folder = QStringLiteral(VELTO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // The old file is removed first, so a failed import gives a null image instead of an earlier
    // shot.
    QFile::remove(file);
    RunTool(QStringLiteral("import"), {QStringLiteral("-window"), QString::number(window), file});
    return QImage(file);
}

TStatusRows FindStatusRows(const QImage& shot) {
    const auto statusColour = [](QRgb c) {
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        // Green must be dark and red bright, each with the other channels below 40.
        const bool green = r < 40 && g > 100 && g < 160 && b < 40;
        const bool red = r > 215 && g < 40 && b < 40;
        return green || red;
    };
    TStatusRows rows;
    int runStart = -1;
    // Starting at -10 makes the first hit start a run, since y - (-10) > 4 for any y >= 0.
    int lastHit = -10;
    for (int y = 0; y < shot.height(); ++y) {
        bool hit = false;
        // Only the leftmost 400 columns are searched. Left keeps the smallest x of any hit.
        for (int x = 0; x < std::min(shot.width(), 400); ++x) {
            if (statusColour(shot.pixel(x, y))) {
                hit = true;
                rows.Left = rows.Left < 0 ? x : std::min(rows.Left, x);
            }
        }
        if (hit) {
            // Hits more than 4 rows apart start a new run. Hits on rows 10–20 and 23–30 form one
            // run centred at 20, while 10–20 and 30–40 give centres 15 and 35.
            if (y - lastHit > 4) {
                if (runStart >= 0)
                    rows.Centres << (runStart + lastHit) / 2;
                runStart = y;
            }
            lastHit = y;
        }
    }
    // The last run has no later gap to close it, so its centre is added here.
    if (runStart >= 0)
        rows.Centres << (runStart + lastHit) / 2;
    return rows;
}
