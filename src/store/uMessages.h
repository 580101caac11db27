#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

// Every message box of the program goes through one object, so tests can answer them.
class TMessages {
public:
    virtual ~TMessages() = default;
    virtual void ShowInfo(const QString& text) = 0;    // caption "完成"
    virtual void ShowError(const QString& text) = 0;   // caption "错误"
    virtual bool ShowConfirm(const QString& text) = 0; // caption "确认", true only for 是
    virtual void ShowPlain(const QString& text) = 0;   // no icon, application title, OK
    // A question that must not hold up the caller: returns at once and calls answer(true) for 是 or
    // answer(false) for 否 when a person answers (never, if nobody does).
    virtual void AskLater(const QString& text, std::function<void(bool)> answer) = 0;
};

// True while a timer tick runs. Boxes raised then are shown without waiting for a person, so a box on an
// unattended machine never holds up the schedule.
bool InTick();
// Runs work inside the error guard, with InTick() true: for what the program does on its own, outside a
// person's command (the outcome of a command it started, say).
void RunUnattended(const std::function<void()>& work);
// Runs one timer tick inside the error guard, with InTick() true. A tick that would start while another one
// runs is skipped: ticks never nest.
void RunTick(const std::function<void()>& work);

// The object in use; never null. Until the application installs the widget boxes, texts are recorded.
TMessages& Messages();
// Installs `messages` (not owned); nullptr goes back to the recording default.
void SetMessages(TMessages* messages);

// Records what was shown and answers confirmations from a script (default answer: 否).
class TRecordingMessages final : public TMessages {
public:
    struct TShown {
        QString Kind; // "info", "error", "confirm", "plain"
        QString Text;
        bool Waited = true; // the box would have waited for a person before the caller went on
    };

    void ShowInfo(const QString& text) override { Record(QStringLiteral("info"), text, !InTick()); }
    void ShowError(const QString& text) override { Record(QStringLiteral("error"), text, !InTick()); }
    void ShowPlain(const QString& text) override { Record(QStringLiteral("plain"), text, !InTick()); }
    bool ShowConfirm(const QString& text) override {
        Record(QStringLiteral("confirm"), text, true);
        return NextAnswer();
    }
    void AskLater(const QString& text, std::function<void(bool)> answer) override {
        Record(QStringLiteral("confirm"), text, false);
        answer(NextAnswer());
    }

    void QueueAnswer(bool yes) { FAnswers.push_back(yes); }
    const std::deque<TShown>& Shown() const { return FShown; }
    QStringList Texts(const QString& kind) const {
        QStringList out;
        for (const auto& s : FShown)
            if (s.Kind == kind)
                out << s.Text;
        return out;
    }
    void Clear() { FShown.clear(); }

private:
    void Record(const QString& kind, const QString& text, bool waited) { FShown.push_back({kind, text, waited}); }
    bool NextAnswer() {
        if (FAnswers.empty())
            return false;
        const bool answer = FAnswers.front();
        FAnswers.pop_front();
        return answer;
    }

    std::deque<TShown> FShown;
    std::deque<bool> FAnswers;
};

// Installs a recording object for the lifetime of a scope (tests).
class TScopedRecordingMessages {
public:
    TScopedRecordingMessages() { SetMessages(&FMessages); }
    ~TScopedRecordingMessages() { SetMessages(nullptr); }
    TRecordingMessages* operator->() { return &FMessages; }
    TRecordingMessages& Get() { return FMessages; }

private:
    TRecordingMessages FMessages;
};

// Runs one entry point (timer tick, menu item, button): an error it raises is shown with ShowError and goes
// no further, so no exception crosses the event loop.
void RunGuarded(const std::function<void()>& work);
