#include "IniHelper.h"

#include "uAppFile.h"

#include <QFile>
#include <QFileInfo>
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

bool SameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a key is, or where it would go: the first section of that name and its first such key.
struct TPlace {
    int SectionLine = -1;  // header line, -1 when the section is missing
    int KeyLine = -1;      // -1 when the key is missing
    int LastBodyLine = -1; // last non-blank line of the section (its header when the body is empty)
};

TPlace Find(const std::vector<TLine>& lines, const QByteArray& section, const QByteArray& ident) {
    TPlace place;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QByteArray content = Content(lines, i);
        if (const auto name = SectionName(content)) {
            if (place.SectionLine >= 0)
                break;
            if (SameName(*name, section))
                place.SectionLine = place.LastBodyLine = int(i);
            continue;
        }
        if (place.SectionLine < 0 || content.isEmpty())
            continue;
        place.LastBodyLine = int(i);
        if (const auto kv = KeyValue(content); kv && SameName(kv->Key, ident)) {
            place.KeyLine = int(i);
            break;
        }
    }
    return place;
}

// The key's value; nullopt when the file or key is missing. error is set when the file cannot be read.
std::optional<QString> ReadValue(const QString& section, const QString& ident, const QString& fileName, bool& error) {
    std::vector<TLine> lines;
    const TReadResult result = ReadLines(IniFilePath(fileName), lines);
    error = result == TReadResult::Error;
    if (result != TReadResult::Ok)
        return std::nullopt;
    const TPlace place = Find(lines, section.toUtf8(), ident.toUtf8());
    if (place.KeyLine < 0)
        return std::nullopt;
    QByteArray value = KeyValue(Content(lines, size_t(place.KeyLine)))->Value;
    // A value may stand in double quotes, as some editors write it; the quotes are not part of it.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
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

std::optional<QTime> ParseTime(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{1,2}):(\\d{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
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

} // namespace

QString IniFilePath(const QString& fileName) {
    return fileName == kConfigFile ? AppFile(fileName) : fileName;
}

QString IniReadString(const QString& section, const QString& ident, const QString& defaultValue,
                      const QString& fileName) {
    bool error = false;
    const std::optional<QString> value = ReadValue(section, ident, fileName, error);
    if (error)
        return {};
    return value.value_or(defaultValue);
}

bool IniReadBool(const QString& section, const QString& ident, bool defaultValue, const QString& fileName) {
    bool error = false;
    const std::optional<QString> value = ReadValue(section, ident, fileName, error);
    if (error)
        return false;
    const std::optional<int> number = value ? ParseInteger(*value) : std::nullopt;
    return number ? *number != 0 : defaultValue;
}

QTime IniReadTime(const QString& section, const QString& ident, const QTime& defaultValue, const QString& fileName) {
    bool error = false;
    const std::optional<QString> value = ReadValue(section, ident, fileName, error);
    if (error)
        return QTime(0, 0, 0);
    const std::optional<QTime> time = value ? ParseTime(*value) : std::nullopt;
    return time.value_or(defaultValue);
}

bool IniWriteString(const QString& section, const QString& ident, const QString& value, const QString& fileName) {
    const QString path = IniFilePath(fileName);
    std::vector<TLine> lines;
    const TReadResult result = ReadLines(path, lines);
    if (result == TReadResult::Error || (result == TReadResult::Ok && !QFileInfo(path).isWritable()))
        return false;

    const QByteArray sectionName = section.toUtf8();
    const QByteArray key = ident.toUtf8();
    const QByteArray eol = NewLineOf(lines);
    const TPlace place = Find(lines, sectionName, key);
    if (place.KeyLine >= 0) {
        // Keep the key as the file spells it; only the value changes.
        TLine& line = lines[size_t(place.KeyLine)];
        const qsizetype equal = line.Text.indexOf('=');
        line.Text = line.Text.left(equal).trimmed() + '=' + value.toUtf8();
    } else if (place.SectionLine >= 0) {
        InsertLine(lines, size_t(place.LastBodyLine) + 1, key + '=' + value.toUtf8(), eol);
    } else {
        InsertLine(lines, lines.size(), '[' + sectionName + ']', eol);
        InsertLine(lines, lines.size(), key + '=' + value.toUtf8(), eol);
    }

    QByteArray data;
    for (const TLine& line : lines)
        data += line.Text + line.Eol;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}
