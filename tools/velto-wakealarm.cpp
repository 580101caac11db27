// velto-wakealarm set SECONDS | clear: sets the real-time clock's wake alarm to SECONDS since the epoch (UTC), or
// clears it. Runs as root through pkexec (polkit action cn.velto.veltoTimingPlayMusic.wakealarm), so it trusts
// nothing it is given: the only file it writes is the RTC's wake alarm, fixed when it is built, and the only value
// it writes is a time it has checked (digits alone, in the future, within a year). Plain C++, no Qt: the less runs
// as root, the better.
//
// Exit status: 0 done, 2 bad arguments or time, 3 no wake alarm on this machine, 4 the RTC refused the time.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The first RTC, which the firmware wakes the machine from.
constexpr const char* kWakeFile = "/sys/class/rtc/rtc0/wakealarm";
// A year and a day: as far as NextBell looks ahead. Most RTCs reach less (some a day, some a month); the kernel
// refuses what its RTC cannot hold, and that is reported.
constexpr long long kMaxAheadSeconds = 367LL * 24 * 60 * 60;

enum TExit { kDone = 0, kBadArguments = 2, kNoRtc = 3, kRefused = 4 };

const char* WakeFile() {
#ifdef VELTO_WAKEALARM_TEST_SEAM
    // Built into the test copy alone (never installed): tests point it at a temporary file.
    if (const char* file = std::getenv("VELTO_WAKEALARM_FILE"); file != nullptr && *file != '\0')
        return file;
#endif
    return kWakeFile;
}

int Usage() {
    std::fputs("用法：velto-wakealarm set 秒数（自1970-01-01 UTC起）| clear\n", stderr);
    return kBadArguments;
}

// Digits only, no sign, no blanks, at most 12 of them (far beyond any valid time, far below overflow).
bool ParseSeconds(const char* text, long long& seconds) {
    const size_t length = std::strlen(text);
    if (length == 0 || length > 12)
        return false;
    seconds = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        seconds = seconds * 10 + (text[i] - '0');
    }
    return true;
}

// One write of value to the wake file, as the kernel wants each value: opened, written whole, closed. Never
// creates a file and never follows a symbolic link at the last step.
int WriteWakeFile(const std::string& value) {
    const char* file = WakeFile();
    const int fd = ::open(file, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        std::fprintf(stderr, "本机没有可用的实时时钟唤醒功能（%s：%s）\n", file, std::strerror(error));
        return error == ENOENT || error == ENOTDIR ? kNoRtc : kRefused;
    }
    const ssize_t written = ::write(fd, value.data(), value.size());
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (written != static_cast<ssize_t>(value.size()) || !closed) {
        std::fprintf(stderr, "实时时钟不接受这个唤醒时间（%s：%s）\n", file, std::strerror(written < 0 ? error : EIO));
        return kRefused;
    }
    return kDone;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "clear") == 0)
        return WriteWakeFile("0");
    if (argc != 3 || std::strcmp(argv[1], "set") != 0)
        return Usage();
    long long seconds = 0;
    if (!ParseSeconds(argv[2], seconds)) {
        std::fprintf(stderr, "唤醒时间必须是自1970-01-01 UTC起的整秒数：%s\n", argv[2]);
        return kBadArguments;
    }
    const long long now = static_cast<long long>(std::time(nullptr));
    if (seconds <= now) {
        std::fprintf(stderr, "唤醒时间已过：%lld（现在是 %lld）\n", seconds, now);
        return kBadArguments;
    }
    if (seconds - now > kMaxAheadSeconds) {
        std::fprintf(stderr, "唤醒时间太远（超过一年）：%lld\n", seconds);
        return kBadArguments;
    }
    // A set alarm must be cleared before another can be set (the kernel answers EBUSY otherwise).
    if (const int cleared = WriteWakeFile("0"); cleared != kDone)
        return cleared;
    return WriteWakeFile(std::to_string(seconds));
}
