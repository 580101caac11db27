#include "uMessages.h"

namespace {
TRecordingMessages gDefault;
TMessages* gCurrent = nullptr;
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
