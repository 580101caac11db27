#include "uWidgetMessages.h"

#include "ufrmMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <map>

namespace {
// Texts may separate lines with "\r" or "\r\n"; a box shows each as one line break.
QString BoxText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

QMessageBox* MakeBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    auto* box = new QMessageBox(icon, caption, BoxText(text), QMessageBox::Ok, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    return box;
}

QMessageBox* MakeQuestion(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("确认"), BoxText(text),
                                QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box->button(QMessageBox::No)->setText(QStringLiteral("否"));
    box->setEscapeButton(QMessageBox::No);
    return box;
}

// Shows a box that the caller does not wait for; it deletes itself when closed.
void ShowOpen(QMessageBox* box) {
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    box->raise();
}
} // namespace

struct TWidgetMessages::TOpenBoxes {
    // Boxes raised in ticks that are still open, by caption and text.
    std::map<QString, QPointer<QMessageBox>> Boxes;
};

TWidgetMessages::TWidgetMessages() : FOpen(std::make_unique<TOpenBoxes>()) {}

TWidgetMessages::~TWidgetMessages() {
    for (auto& [key, box] : FOpen->Boxes)
        delete box.data();
}

void TWidgetMessages::Show(int icon, const QString& caption, const QString& text) {
    QMessageBox* box = MakeBox(static_cast<QMessageBox::Icon>(icon), caption, text);
    if (!InTick()) {
        box->exec();
        delete box;
        return;
    }
    // From a tick: the tick goes on at once, and a text that is still on screen is not shown again, so an
    // error that repeats while nobody is there does not pile up boxes.
    QPointer<QMessageBox>& open = FOpen->Boxes[caption + QLatin1Char('\n') + text];
    if (open && open->isVisible()) {
        delete box;
        return;
    }
    open = box;
    ShowOpen(box);
}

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
    std::unique_ptr<QMessageBox> box(MakeQuestion(text));
    return box->exec() == QMessageBox::Yes;
}

void TWidgetMessages::AskLater(const QString& text, std::function<void(bool)> answer) {
    QMessageBox* box = MakeQuestion(text);
    QObject::connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)] {
        answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    ShowOpen(box);
}
