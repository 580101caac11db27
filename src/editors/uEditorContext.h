#pragma once

#include <QString>

#include <functional>

class QObject;

class TClock;

// What the editors need from the main window: the clock for today's date, and the reload of the list
// that a stored change belongs to.
struct TEditorContext {
    const TClock& Clock;
    std::function<void(const QString& planType)> ReloadPlanList; // main window reloads that kind's list
    std::function<void()> ReloadHolidayList;
    std::function<void()> ReloadWorkdayList = {};
    // The scheme chosen in the main window's pick list (its ID), or nothing for 全部方案: a new plan goes there.
    std::function<QString()> ChosenScheme = {};
    // The schemes changed in the store (and with them, maybe, the plans): the main window reads both again.
    std::function<void()> ReloadSchemes = {};
    // Looks at a music file off the window's thread and answers, on it, why it cannot play (empty when it can).
    std::function<void(const QString& musicUrl, QObject* asker, std::function<void(const QString&)> answer)>
        CheckMusic = {};
    // 试听 beside the music field: plays the music at once with a running countdown. Refused while a plan's run
    // plays, which a person setting up plans must not cut short: the answer is then that plan's name.
    std::function<QString(const QString& musicUrl)> TestListen = {};
    std::function<void()> StopTestListen = {};
    // The countdown of the test listening of this music while it plays, else empty.
    std::function<QString(const QString& musicUrl)> TestCountdown = {};
};
