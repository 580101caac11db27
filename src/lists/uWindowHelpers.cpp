#include "uWindowHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace {
QString gLastMusicFolder;
} // namespace

bool LoadQtChinese() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QString MusicDialogFolder() {
    if (!gLastMusicFolder.isEmpty() && QFileInfo(gLastMusicFolder).isDir())
        return gLastMusicFolder;
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return QFileInfo(music).isDir() ? music : QDir::homePath();
}

void RememberMusicFolder(const QString& file) {
    if (!file.isEmpty())
        gLastMusicFolder = QFileInfo(file).absolutePath();
}

void CenterOver(QWidget* window, const QRect& area) {
    window->move(area.center() - window->rect().center());
}

void BringToFront(QWidget* window) {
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
    setToolTip(shown == FFullText ? QString() : FFullText);
}
