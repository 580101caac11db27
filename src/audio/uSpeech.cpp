/*
 * Turns a text into a cached mono WAVE file. SpeechFile names the file by the SHA-1 hex of the
 * text's UTF-8. MakeSpeechFile synthesises under gSpeechLock in espeak-ng's synchronous mode:
 * OnSynth appends each chunk to the vector that gSamples points to, and WaveFile then puts a
 * 44-byte header before the samples.
 */
#include "uSpeech.h"

#include "uAppFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <espeak-ng/speak_lib.h>

#include <mutex>
#include <vector>

namespace {

std::mutex gSpeechLock;
// The samples of the text being spoken; under gSpeechLock.
std::vector<short>* gSamples = nullptr;

// Returning 0 tells espeak-ng to go on synthesising.
int OnSynth(short* samples, int count, espeak_EVENT*) {
    if (samples != nullptr && count > 0 && gSamples != nullptr)
        gSamples->insert(gSamples->end(), samples, samples + count);
    return 0;
}

// espeak-ng's sample rate once it is set up with the Mandarin voice, or 0.
int Voice() {
    // Runs once per process. A failed set-up is remembered as 0, and later calls report it without
    // trying again.
    static int rate = [] {
        const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (r <= 0 || espeak_SetVoiceByName("cmn") != EE_OK)
            return 0;
        espeak_SetSynthCallback(OnSynth);
        return r;
    }();
    return rate;
}

// Little-endian, as RIFF requires.
void Put16(QByteArray& out, quint16 value) {
    out.append(static_cast<char>(value & 0xFF)).append(static_cast<char>(value >> 8));
}

void Put32(QByteArray& out, quint32 value) {
    Put16(out, static_cast<quint16>(value & 0xFFFF));
    Put16(out, static_cast<quint16>(value >> 16));
}

// A mono 16-bit PCM RIFF WAVE file of the samples.
QByteArray WaveFile(const std::vector<short>& samples, int rate) {
    // Two bytes per sample: 1000 samples give 2000 data bytes and a RIFF size of 2036, the 36
    // being the header bytes that follow the size field.
    const auto dataBytes = static_cast<quint32>(samples.size() * 2);
    QByteArray out("RIFF");
    Put32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, static_cast<quint32>(rate));
    // Byte rate and block align for one channel of 16 bits: rate × 2 and 2.
    Put32(out, static_cast<quint32>(rate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.append("data");
    Put32(out, dataBytes);
    for (const short sample : samples)
        Put16(out, static_cast<quint16>(sample));
    return out;
}

} // namespace

QString SpeechFile(const QString& text) {
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex();
    return AppFile(QStringLiteral("Data/Speech/") + QString::fromLatin1(hash) + QStringLiteral(".wav"));
}

QString MakeSpeechFile(const QString& text) {
    const QString path = SpeechFile(text);
    // A file larger than the 44-byte header holds at least one sample, so it counts as already
    // spoken and espeak-ng is not called.
    if (QFileInfo(path).isFile() && QFileInfo(path).size() > 44)
        return {};
    if (text.trimmed().isEmpty())
        return QStringLiteral("语音播报的文字为空");
    std::vector<short> samples;
    int rate = 0;
    {
        std::lock_guard<std::mutex> lock(gSpeechLock);
        rate = Voice();
        if (rate <= 0)
            return QStringLiteral("无法使用语音合成（espeak-ng 的普通话语音 cmn 不可用）");
        // gSamples is set only while the lock is held and is cleared before it is released, so
        // OnSynth never writes into another call's vector or one that has gone.
        gSamples = &samples;
        const QByteArray utf8 = text.toUtf8();
        // The length passed includes the terminating NUL.
        const espeak_ERROR result = espeak_Synth(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0,
                                                 POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        gSamples = nullptr;
        if (result != EE_OK || samples.empty())
            return QStringLiteral("语音合成失败：") + text;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("无法创建文件夹：") + QFileInfo(path).absolutePath();
    // Written whole or not at all: a file half written would be played as a cut announcement.
    QSaveFile file(path);
    const QByteArray bytes = WaveFile(samples, rate);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("无法写入语音文件：") + path + QStringLiteral("\r") + file.errorString();
    return {};
}
