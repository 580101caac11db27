#pragma once

#include <QString>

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

// The object in use; never null. Until the application installs the widget boxes, each text goes to the log as
// a warning; nobody answers: ShowConfirm gives 否 and AskLater never calls back.
TMessages& Messages();
// Installs `messages` (not owned); nullptr goes back to the logging default. Returns what was installed before
// (nullptr for the default), so a caller can put it back.
TMessages* SetMessages(TMessages* messages);

// Runs one entry point (timer tick, menu item, button): an error it raises is shown with ShowError and goes
// no further, so no exception crosses the event loop.
void RunGuarded(const std::function<void()>& work);
