#include "uMusicCheck.h"

#include "uMusicFolder.h"

#include <QFile>

#include <mpg123.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {
// A few frames: enough to tell an MP3 from a text or random bytes renamed .mp3, without reading the whole file.
constexpr int kFramesToDecode = 4;
} // namespace

QString MusicProblem(const QString& path) {
    if (path.trimmed().isEmpty())
        return QStringLiteral("找不到音乐文件");
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return errno == EACCES ? QStringLiteral("没有权限读取") : QStringLiteral("找不到音乐文件");
    // A folder plays when one of its MP3 files does.
    if (S_ISDIR(info.st_mode)) {
        TFolderState state = TFolderState::Readable;
        for (const QString& file : MusicFilesOf(path, false, state))
            if (MusicProblem(file).isEmpty())
                return {};
        return state == TFolderState::Unreadable ? QStringLiteral("没有权限读取")
                                                 : QStringLiteral("文件夹中没有可播放的MP3文件");
    }
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("不是普通文件");
    // Not blocking: a file that turned into a pipe meanwhile must not hold the check.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? QStringLiteral("没有权限读取") : QStringLiteral("找不到音乐文件");
    // A spoken announcement's sound file (RIFF WAVE, 16-bit PCM, as the player reads it).
    char head[36] = {};
    if (::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "WAVEfmt ", 8) == 0) {
        ::close(fd);
        const bool pcm16 = head[20] == 1 && head[21] == 0 && head[34] == 16 && head[35] == 0;
        return pcm16 && info.st_size > 44 ? QString() : QStringLiteral("不是有效的声音文件");
    }
    const std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> decoder(mpg123_new(nullptr, nullptr), mpg123_delete);
    if (!decoder) {
        ::close(fd);
        return QStringLiteral("不是有效的MP3文件");
    }
    mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    bool playable = mpg123_open_fd(decoder.get(), fd) == MPG123_OK;
    int frames = 0;
    while (playable && frames < kFramesToDecode) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int result = mpg123_decode_frame(decoder.get(), &number, &audio, &bytes);
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            frames += result == MPG123_OK ? 1 : 0;
            continue;
        }
        // A short file that ended after at least one good frame plays; anything else does not.
        playable = result == MPG123_DONE && frames > 0;
        break;
    }
    mpg123_close(decoder.get());
    ::close(fd);
    return playable ? QString() : QStringLiteral("不是有效的MP3文件");
}
