#pragma once

#include <QString>
#include <QStringList>

#include <deque>

// Every message box of the program goes through one object, so tests can answer them.
class TMessages {
public:
    virtual ~TMessages() = default;
    virtual void ShowInfo(const QString& text) = 0;    // caption "完成"
    virtual void ShowError(const QString& text) = 0;   // caption "错误"
    virtual bool ShowConfirm(const QString& text) = 0; // caption "确认", true only for 是
    virtual void ShowPlain(const QString& text) = 0;   // no icon, application title, OK
};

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
    };

    void ShowInfo(const QString& text) override { FShown.push_back({QStringLiteral("info"), text}); }
    void ShowError(const QString& text) override { FShown.push_back({QStringLiteral("error"), text}); }
    void ShowPlain(const QString& text) override { FShown.push_back({QStringLiteral("plain"), text}); }
    bool ShowConfirm(const QString& text) override {
        FShown.push_back({QStringLiteral("confirm"), text});
        if (FAnswers.empty())
            return false;
        const bool answer = FAnswers.front();
        FAnswers.pop_front();
        return answer;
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

#include <functional>

// Runs one entry point (timer tick, menu item, button): an error it raises is shown with ShowError and goes
// no further, so no exception crosses the event loop.
void RunGuarded(const std::function<void()>& work);
