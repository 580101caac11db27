#include "IniHelper.h"

#include "uAppFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

#include <optional>
#include <vector>

// The file is handled as bytes, line by line, so that a rewrite gives back every line it did not
// change byte for byte, whatever its encoding or line ending. Names are ASCII in practice and are
// compared without regard to case; values are taken as UTF-8.

namespace {

struct TLine {
    QByteArray Text; // without its line ending
    QByteArray Eol;  // "\r\n", "\n", or empty for a last line without one
};

enum class TReadResult { Ok, Missing, Error };

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

TReadResult ReadLines(const QString& path, std::vector<TLine>& lines) {
    lines.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return TReadResult::Missing;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return TReadResult::Error;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return TReadResult::Error;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype lf = data.indexOf('\n', start);
        if (lf < 0) {
            lines.push_back({data.mid(start), {}});
            break;
        }
        const bool crlf = lf > start && data.at(lf - 1) == '\r';
        const qsizetype end = crlf ? lf - 1 : lf;
        lines.push_back({data.mid(start, end - start), crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n")});
        start = lf + 1;
    }
    return TReadResult::Ok;
}

// The text of a line as the parser sees it: trimmed, and without a byte-order mark on the first line.
QByteArray Content(const std::vector<TLine>& lines, size_t index) {
    const QByteArray& text = lines[index].Text;
    if (index == 0 && text.startsWith(kBom))
        return text.mid(kBom.size()).trimmed();
    return text.trimmed();
}

std::optional<QByteArray> SectionName(const QByteArray& content) {
    if (!content.startsWith('['))
        return std::nullopt;
    const qsizetype close = content.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return content.mid(1, close - 1).trimmed();
}

struct TKeyValue {
    QByteArray Key;
    QByteArray Value;
};

std::optional<TKeyValue> KeyValue(const QByteArray& content) {
    if (content.isEmpty() || content.startsWith(';') || content.startsWith('#') || content.startsWith('['))
        return std::nullopt;
    const qsizetype equal = content.indexOf('=');
    if (equal <= 0)
        return std::nullopt;
    return TKeyValue{content.left(equal).trimmed(), content.mid(equal + 1).trimmed()};
}

std::optional<int> ParseInteger(const QString& text) {
    bool ok = false;
    int value = 0;
    if (text.startsWith(u'$'))
        value = int(text.mid(1).toUInt(&ok, 16));
    else if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X'))
        value = int(text.mid(2).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QByteArray NewLineOf(const std::vector<TLine>& lines) {
    for (const TLine& line : lines)
        if (!line.Eol.isEmpty())
            return line.Eol;
    return QByteArrayLiteral("\n");
}

void InsertLine(std::vector<TLine>& lines, size_t at, const QByteArray& text, const QByteArray& eol) {
    if (at > 0 && lines[at - 1].Eol.isEmpty())
        lines[at - 1].Eol = eol;
    lines.insert(lines.begin() + qsizetype(at), TLine{text, eol});
}

// A value may stand in double quotes, as some editors write it; the quotes are not part of it.
QString Unquoted(QByteArray value) {
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
}

QByteArray Folded(const QByteArray& name) {
    return name.toLower();
}

} // namespace

struct TIniFile::TData {
    // Where a section is: its last non-blank line (its header when the body is empty), and the line of each of its
    // keys (the first of a name). Only the first section of a name counts, as only its first key does.
    struct TSection {
        int LastBody = -1;
        QHash<QByteArray, int> Keys;
    };

    QString Path;
    TReadResult State = TReadResult::Missing;
    std::vector<TLine> Lines;
    QHash<QByteArray, TSection> Sections; // by folded name

    void Index() {
        Sections.clear();
        QByteArray current; // folded name of the section being read; empty outside a section that counts
        for (size_t i = 0; i < Lines.size(); ++i) {
            const QByteArray content = Content(Lines, i);
            if (const auto name = SectionName(content)) {
                current = Sections.contains(Folded(*name)) ? QByteArray() : Folded(*name);
                if (!current.isEmpty())
                    Sections.insert(current, TSection{int(i), {}});
                continue;
            }
            if (current.isEmpty() || content.isEmpty())
                continue;
            TSection& section = Sections[current];
            section.LastBody = int(i);
            if (const auto kv = KeyValue(content); kv && !section.Keys.contains(Folded(kv->Key)))
                section.Keys.insert(Folded(kv->Key), int(i));
        }
    }

    // The raw value of a key; nullopt when the file or the key is missing.
    std::optional<QByteArray> Value(const QString& section, const QString& ident) const {
        const auto found = Sections.constFind(Folded(section.toUtf8()));
        if (found == Sections.constEnd())
            return std::nullopt;
        const auto key = found->Keys.constFind(Folded(ident.toUtf8()));
        if (key == found->Keys.constEnd())
            return std::nullopt;
        return KeyValue(Content(Lines, size_t(key.value())))->Value;
    }
};

TIniFile::TIniFile(const QString& fileName) : FData(std::make_unique<TData>()) {
    FData->Path = IniFilePath(fileName);
    FData->State = ReadLines(FData->Path, FData->Lines);
    FData->Index();
}

TIniFile::~TIniFile() = default;
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

bool TIniFile::Failed() const {
    return FData->State == TReadResult::Error;
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const {
    if (Failed())
        return {};
    const std::optional<QByteArray> value = FData->Value(section, ident);
    return value ? Unquoted(*value) : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const {
    if (Failed())
        return false;
    const std::optional<QByteArray> value = FData->Value(section, ident);
    const std::optional<int> number = value ? ParseInteger(Unquoted(*value)) : std::nullopt;
    return number ? *number != 0 : defaultValue;
}

QTime TIniFile::ReadTime(const QString& section, const QString& ident, const QTime& defaultValue) const {
    if (Failed())
        return QTime(0, 0, 0);
    const std::optional<QByteArray> value = FData->Value(section, ident);
    const std::optional<QTime> time = value ? IniTime(Unquoted(*value)) : std::nullopt;
    return time.value_or(defaultValue);
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    std::vector<TLine>& lines = FData->Lines;
    const QByteArray key = ident.toUtf8();
    const QByteArray eol = NewLineOf(lines);
    const auto found = FData->Sections.constFind(Folded(section.toUtf8()));
    if (found != FData->Sections.constEnd()) {
        if (const auto line = found->Keys.constFind(Folded(key)); line != found->Keys.constEnd()) {
            // Keep the key as the file spells it; only the value changes.
            TLine& text = lines[size_t(line.value())];
            const qsizetype equal = text.Text.indexOf('=');
            text.Text = text.Text.left(equal).trimmed() + '=' + value.toUtf8();
            return;
        }
        InsertLine(lines, size_t(found->LastBody) + 1, key + '=' + value.toUtf8(), eol);
    } else {
        InsertLine(lines, lines.size(), '[' + section.toUtf8() + ']', eol);
        InsertLine(lines, lines.size(), key + '=' + value.toUtf8(), eol);
    }
    FData->Index();
}

bool TIniFile::Save() {
    const QString& path = FData->Path;
    if (FData->State == TReadResult::Error || (FData->State == TReadResult::Ok && !QFileInfo(path).isWritable()))
        return false;
    QByteArray data;
    for (const TLine& line : FData->Lines)
        data += line.Text + line.Eol;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The settings are the user's alone, whatever the umask or an earlier file allowed.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(data);
    return file.commit();
}

std::optional<QTime> IniTime(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{1,2}):(\\d{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

QString IniFilePath(const QString& fileName) {
    return fileName == kConfigFile ? AppFile(fileName) : fileName;
}

QString IniReadString(const QString& section, const QString& ident, const QString& defaultValue,
                      const QString& fileName) {
    return TIniFile(fileName).ReadString(section, ident, defaultValue);
}

bool IniReadBool(const QString& section, const QString& ident, bool defaultValue, const QString& fileName) {
    return TIniFile(fileName).ReadBool(section, ident, defaultValue);
}

QTime IniReadTime(const QString& section, const QString& ident, const QTime& defaultValue, const QString& fileName) {
    return TIniFile(fileName).ReadTime(section, ident, defaultValue);
}

bool IniWriteString(const QString& section, const QString& ident, const QString& value, const QString& fileName) {
    TIniFile file(fileName);
    if (file.Failed())
        return false;
    file.WriteString(section, ident, value);
    return file.Save();
}
