#pragma once

#include <QTest>

// scripts/test.sh sets VELTO_REQUIRE_SERVERS=1: there the sound server, the X server and the tools it installs
// are part of the test, so a test that misses one fails instead of skipping and passing unnoticed. Run by hand
// without them, such a test still skips.
inline bool ServersRequired() {
    return qEnvironmentVariableIntValue("VELTO_REQUIRE_SERVERS") == 1;
}

// Skips the test function (fails it under scripts/test.sh) with `why`. Returns from the calling function.
#define VELTO_SKIP_UNLESS_REQUIRED(why)                                                                                \
    do {                                                                                                               \
        if (ServersRequired())                                                                                         \
            QFAIL(why);                                                                                                \
        QSKIP(why);                                                                                                    \
    } while (false)
