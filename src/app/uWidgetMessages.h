#pragma once

#include "uMessages.h"

// The program's message boxes: modal, owned by the application.
class TWidgetMessages final : public TMessages {
public:
    void ShowInfo(const QString& text) override;
    void ShowError(const QString& text) override;
    bool ShowConfirm(const QString& text) override;
    void ShowPlain(const QString& text) override;
};
