#include "uMessages.h"

#include "uErrorLog.h"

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
// Where the unattended work that runs now comes from.
QString gSource;

TMessages& Installed() {
    return gCurrent ? *gCurrent : gDefault;
}

// While nobody watches, an error box may be gone before anyone reads it: each one is kept in the error log too.
// Errors only; information and questions are not problems.
class TUnattendedMessages final : public TMessages {
public:
    void ShowInfo(const QString& text) override { Installed().ShowInfo(text); }
    void ShowError(const QString& text) override {
        LogError(gSource, text);
        Installed().ShowError(text);
    }
    void ShowPlain(const QString& text) override {
        LogError(gSource, text);
        Installed().ShowPlain(text);
    }
    bool ShowConfirm(const QString& text) override { return Installed().ShowConfirm(text); }
    void AskLater(const QString& text, std::function<void(bool)> answer) override {
        Installed().AskLater(text, std::move(answer));
    }
};

TUnattendedMessages gUnattended;
} // namespace

TMessages& Messages() {
    return gInTick ? gUnattended : Installed();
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

void RunUnattended(const QString& source, const std::function<void()>& work) {
    struct TFlag {
        bool OldInTick = gInTick;
        QString OldSource = gSource;
        explicit TFlag(const QString& source) {
            gInTick = true;
            gSource = source;
        }
        ~TFlag() {
            gInTick = OldInTick;
            gSource = OldSource;
        }
    } flag(source);
    RunGuarded(work);
}

void RunUnattended(const std::function<void()>& work) {
    RunUnattended(kUnattendedSource, work);
}

void RunTick(const QString& source, const std::function<void()>& work) {
    if (!gInTick)
        RunUnattended(source, work);
}

void RunTick(const std::function<void()>& work) {
    RunTick(kTickSource, work);
}
