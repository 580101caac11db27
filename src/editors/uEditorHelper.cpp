/*
 * Shared building blocks of the plan editors: they make a window a fixed-size dialog over the main
 * window, show it or raise it, build the date box and hint line, and check stored date and ID
 * texts before use.
 */
#include "uEditorHelper.h"

#include "uMessages.h"
#include "uProgramFont.h"
#include "uRecords.h"

#include <QDateEdit>
#include <QLabel>

void SetupEditorWindow(QWidget* window, QWidget* mainWindow, const QString& name, const QString& caption, int width,
                       int height) {
    // A dialog, so that it stays on top of the main window it belongs to.
    window->setParent(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setObjectName(name);
    window->setWindowTitle(caption);
    window->setFixedSize(width, height);
    window->setFont(ProgramFont(13));
}

void ShowEditorWindow(QWidget* window) {
    // Centred only when it is first shown; a window that is already open keeps the place the user
    // moved it to.
    if (!window->isVisible()) {
        if (QWidget* owner = window->parentWidget())
            CenterOver(window, owner->window()->frameGeometry());
        window->show();
        window->activateWindow();
        return;
    }
    BringToFront(window);
}

QDateEdit* MakeDateBox(QWidget* parent, const QString& name, int left, int top, QDate date) {
    auto* box = MakeControl<QDateEdit>(parent, name, left, top, 120, 24);
    box->setDisplayFormat(kDateFormat);
    box->setCalendarPopup(true);
    box->setDate(date);
    SelectSectionOnClick(box);
    return box;
}

QLabel* MakeHintLine(QWidget* parent, int left, int top, int width) {
    auto* label = MakeControl<QLabel>(parent, QStringLiteral("lblMsg"), left, top, width, 22);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setText(QStringLiteral("提示:-"));
    return label;
}

std::optional<QDate> ReadStoredDate(const QString& text) {
    // The same kDateFormat the date box shows, so a date written from a box reads back; a bad text
    // gives an error dialog and nullopt.
    const QDate date = QDate::fromString(text, kDateFormat);
    if (date.isValid())
        return date;
    Messages().ShowError(QStringLiteral("无法读取日期“%1”：日期应为 yyyy-MM-dd 格式。").arg(text));
    return std::nullopt;
}

QString StoredIdText(const QString& id) {
    bool ok = false;
    // Trimmed, then read as a 64-bit number: " 0042 " gives "42", while "12a" or an empty text
    // gives an empty result, which callers must treat as no ID.
    const qlonglong value = id.trimmed().toLongLong(&ok);
    return ok ? QString::number(value) : QString();
}
