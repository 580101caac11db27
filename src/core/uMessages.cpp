#include "uMessages.h"

#include <QDebug>

#include <utility>

namespace {
// Before the widget boxes are installed (or in a tool without them) a text must not vanish: it goes to the log.
class TLogMessages final : public TMessages {
public:
    void ShowInfo(const QString& text) override { Log("info", text); }
    void ShowError(const QString& text) override { Log("error", text); }
    void ShowPlain(const QString& text) override { Log("plain", text); }
    bool ShowConfirm(const QString& text) override {
        Log("confirm", text);
        return false;
    }
    void AskLater(const QString& text, std::function<void(bool)>) override { Log("confirm", text); }

private:
    static void Log(const char* kind, const QString& text) { qWarning().noquote() << kind << text; }
};

TLogMessages gDefault;
TMessages* gCurrent = nullptr;
bool gInTick = false;
} // namespace

TMessages& Messages() {
    return gCurrent ? *gCurrent : gDefault;
}

TMessages* SetMessages(TMessages* messages) {
    return std::exchange(gCurrent, messages);
}

void RunGuarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        Messages().ShowError(QString::fromUtf8(e.what()));
    }
}

bool InTick() {
    return gInTick;
}

void RunUnattended(const std::function<void()>& work) {
    struct TFlag {
        bool Old = gInTick;
        TFlag() { gInTick = true; }
        ~TFlag() { gInTick = Old; }
    } flag;
    RunGuarded(work);
}

void RunTick(const std::function<void()>& work) {
    if (!gInTick)
        RunUnattended(work);
}
