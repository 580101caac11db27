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
// person's command (start-up, the outcome of a command it started). Every error box raised meanwhile (ShowError,
// ShowPlain, or an error the guard catches) is also written to the error log (uErrorLog.h) under source, a short
// tag of where it came from (启动, 计划检查, 播放, 声音服务器).
void RunUnattended(const QString& source, const std::function<void()>& work);
// The same with the source kUnattendedSource.
void RunUnattended(const std::function<void()>& work);
// Runs one timer tick the same way. A tick that would start while another one runs is skipped: ticks never nest.
void RunTick(const QString& source, const std::function<void()>& work);
// The same with the source kTickSource.
void RunTick(const std::function<void()>& work);
// The sources of work that named none, and of the program's start.
inline const QString kTickSource = QStringLiteral("定时任务");
inline const QString kUnattendedSource = QStringLiteral("后台任务");
inline const QString kStartUpSource = QStringLiteral("启动");

// The object in use; never null. Until the application installs the widget boxes, each text goes to the log as
// a warning; nobody answers: ShowConfirm gives 否 and AskLater never calls back. While InTick() it is a stand-in
// that passes every call on to the installed object and writes the errors to the error log.
TMessages& Messages();
// Installs `messages` (not owned); nullptr goes back to the logging default. Returns what was installed before
// (nullptr for the default), so a caller can put it back.
TMessages* SetMessages(TMessages* messages);

// Runs one entry point (timer tick, menu item, button): an error it raises is shown with ShowError and goes
// no further, so no exception crosses the event loop.
void RunGuarded(const std::function<void()>& work);
