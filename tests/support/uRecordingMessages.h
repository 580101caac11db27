#pragma once

#include "uMessages.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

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
    // Answers at once from the script, so a test sees the outcome without an event loop.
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

// Installs a recording object for the lifetime of a scope; puts back whatever was installed before.
class TScopedRecordingMessages {
public:
    TScopedRecordingMessages() : FPrevious(SetMessages(&FMessages)) {}
    ~TScopedRecordingMessages() { SetMessages(FPrevious); }
    TScopedRecordingMessages(const TScopedRecordingMessages&) = delete;
    TScopedRecordingMessages& operator=(const TScopedRecordingMessages&) = delete;
    TRecordingMessages* operator->() { return &FMessages; }
    TRecordingMessages& Get() { return FMessages; }

private:
    TRecordingMessages FMessages;
    TMessages* FPrevious;
};
