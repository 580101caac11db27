#pragma once

#include "uMessages.h"

#include <memory>

// The program's message boxes. Outside a tick they are modal and wait for a person; from a tick, and for
// AskLater, they are shown and the caller goes on.
class TWidgetMessages final : public TMessages {
public:
    TWidgetMessages();
    ~TWidgetMessages() override;

    void ShowInfo(const QString& text) override;
    void ShowError(const QString& text) override;
    bool ShowConfirm(const QString& text) override;
    void ShowPlain(const QString& text) override;
    void AskLater(const QString& text, std::function<void(bool)> answer) override;

private:
    struct TOpenBoxes;
    void Show(int icon, const QString& caption, const QString& text);

    std::unique_ptr<TOpenBoxes> FOpen;
};
