#include "uWidgetMessages.h"

#include "ufrmMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Windows line breaks in message texts show as one break each.
QString BoxText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

void Show(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, BoxText(text), QMessageBox::Ok, QApplication::activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}
} // namespace

void TWidgetMessages::ShowInfo(const QString& text) {
    Show(QMessageBox::Information, QStringLiteral("完成"), text);
}

void TWidgetMessages::ShowError(const QString& text) {
    Show(QMessageBox::Critical, QStringLiteral("错误"), text);
}

void TWidgetMessages::ShowPlain(const QString& text) {
    Show(QMessageBox::NoIcon, TfrmMain::kCaption, text);
}

bool TWidgetMessages::ShowConfirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("确认"), BoxText(text), QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
