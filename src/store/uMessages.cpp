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
