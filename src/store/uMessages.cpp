/*
 * Keeps the process-wide message object and the tick flag. RunTick and RunUnattended set the flag
 * around RunGuarded, which shows any std::exception as an error box.
 */
#include "uMessages.h"

namespace {
TRecordingMessages gDefault;
TMessages* gCurrent = nullptr;
bool gInTick = false;
} // namespace

TMessages& Messages() {
    return gCurrent ? *gCurrent : gDefault;
}

void SetMessages(TMessages* messages) {
    gCurrent = messages;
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
        // Old is taken before the constructor sets the flag, so a nested call puts back true, not
        // false.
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
