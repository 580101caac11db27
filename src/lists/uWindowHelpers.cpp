/*
 * Small widget helpers. These cover selecting the clicked section of date and time fields, loading
 * Qt's Chinese translation, choosing and remembering the music dialog's folder, placing and
 * raising windows, and a label that elides its text. The only shared state is the remembered music
 * folder, which is kept in memory for this run.
 */
#include "uWindowHelpers.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace {
// Empty until RememberMusicFolder sees a chosen file; it is never saved.
QString gLastMusicFolder;

class TSectionClick final : public QObject {
public:
    TSectionClick(QDateTimeEdit* edit, QLineEdit* line) : QObject(edit), FEdit(edit), FLine(line) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the field has placed its cursor; a drag that selected text is left as it is.
        if (event->type() == QEvent::MouseButtonRelease && !FLine->hasSelectedText())
            QTimer::singleShot(0, FEdit, [edit = FEdit] { edit->setSelectedSection(edit->currentSection()); });
        // Passes the event on, so the release still reaches the line edit and places its cursor.
        return QObject::eventFilter(watched, event);
    }

private:
    QDateTimeEdit* FEdit;
    QLineEdit* FLine;
};
} // namespace

void SelectSectionOnClick(QDateTimeEdit* edit) {
    if (auto* line = edit->findChild<QLineEdit*>())
        line->installEventFilter(new TSectionClick(edit, line));
}

bool LoadQtChinese() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    // QTranslator builds the file names from the base name, the "_" prefix and the locale's names,
    // and looks in Qt's translations folder.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The translator is deleted on failure, so nothing is left installed or parented to the
        // application.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QString MusicDialogFolder() {
    // A remembered folder that has been removed since it was chosen is passed over.
    if (!gLastMusicFolder.isEmpty() && QFileInfo(gLastMusicFolder).isDir())
        return gLastMusicFolder;
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // An empty or missing music location falls back to the home folder.
    return QFileInfo(music).isDir() ? music : QDir::homePath();
}

void RememberMusicFolder(const QString& file) {
    // An empty name keeps the folder remembered before.
    if (!file.isEmpty())
        gLastMusicFolder = QFileInfo(file).absolutePath();
}

void CenterOver(QWidget* window, const QRect& area) {
    // rect() starts at 0,0, so its centre is half the window's size. For an area centred at
    // (500,400) and a 200×100 window, that centre is (99,49) and the window moves to (401,351).
    window->move(area.center() - window->rect().center());
}

void BringToFront(QWidget* window) {
    // Clears only the minimised flag, so a maximised or full-screen window stays so.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The text never widens the label: it is shortened to the width it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TElidedLabel::SetFullText(const QString& text) {
    FFullText = text;
    Elide();
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::Elide() {
    const QString shown = fontMetrics().elidedText(FFullText, Qt::ElideRight, contentsRect().width());
    setText(shown);
    // The tooltip is cleared when the whole text fits.
    setToolTip(shown == FFullText ? QString() : FFullText);
}
