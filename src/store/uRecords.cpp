/*
 * Converts between stored plan texts and values: weekly and monthly PlayDate texts, "HH:mm:ss"
 * times, plan kinds and sound settings. PlanSoundOf and PlanSoundTexts mirror each other in
 * kPlanSoundColumns' order. PlanKindText and PlanKindOf map kinds to and from the stored kind
 * constants.
 */
#include "uRecords.h"

QString JoinSql(const QStringList& lines) {
    QString out;
    for (const QString& line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

QString TextBetween(const QString& text, const QString& startMark, const QString& endMark) {
    const qsizetype start = text.indexOf(startMark);
    // Both marks are searched from the start of the text, so an end mark found before the start
    // mark's end gives empty text. For "每月 5 号" the result is " 5 ", which ReadMonthPlayDate then
    // trims.
    const qsizetype end = text.indexOf(endMark);
    if (start < 0 || end < 0)
        return {};
    const qsizetype from = start + startMark.size();
    return end > from ? text.mid(from, end - from) : QString();
}

std::optional<QString> BuildWeekPlayDate(const TWeekDays& days) {
    QString text;
    for (size_t i = 0; i < days.size(); ++i)
        if (days[i])
            text += kWeekDayMarks[i] + QStringLiteral("、");
    if (text.isEmpty())
        return std::nullopt;
    // Drops the last separator: Monday and Wednesday give "周一、三".
    text.chop(1);
    return QStringLiteral("周") + text;
}

TWeekDays ReadWeekPlayDate(const QString& playDate) {
    TWeekDays days{};
    for (size_t i = 0; i < days.size(); ++i)
        days[i] = playDate.contains(kWeekDayMarks[i]);
    return days;
}

QString BuildMonthPlayDate(int day) {
    return QStringLiteral("每月 %1 号").arg(day);
}

QString ReadMonthPlayDate(const QString& playDate) {
    return TextBetween(playDate, QStringLiteral("每月"), QStringLiteral("号")).trimmed();
}

TTimeParts SplitTime(const QString& time) {
    return {time.mid(0, 2), time.mid(3, 2), time.mid(6, 2)};
}

QString MsToTimeText(qint64 ms) {
    // Each part is taken modulo 60 and padded to two digits. For example, 3,725,000 ms gives
    // "01:02:05", and 61 hours give "01:00:00".
    return QString::asprintf("%.2lld:%.2lld:%.2lld", (ms / 3600000) % 60, (ms / 60000) % 60, (ms / 1000) % 60);
}

const QString& PlanKindText(TPlanKind kind) {
    static const std::array<const QString*, 4> kTexts = {&kPlanTypeOnce, &kPlanTypeDay, &kPlanTypeWeek,
                                                         &kPlanTypeMonth};
    // Indexed by the enum's numeric value, so the array's order must follow TPlanKind's.
    return *kTexts[static_cast<size_t>(kind)];
}

std::optional<TPlanKind> PlanKindOf(const QString& planType) {
    for (TPlanKind kind : kPlanKinds)
        if (PlanKindText(kind) == planType)
            return kind;
    return std::nullopt;
}

namespace {
int NumberIn(const QStringList& texts, qsizetype at, int low, int high, int fallback) {
    bool ok = false;
    // A missing, non-numeric or out-of-range text gives the fallback. For example, a stored volume
    // of "150" reads as 100.
    const int value = at < texts.size() ? texts[at].trimmed().toInt(&ok) : 0;
    return ok && value >= low && value <= high ? value : fallback;
}
} // namespace

TPlanSound PlanSoundOf(const QStringList& texts) {
    const TPlanSound none;
    return {NumberIn(texts, 0, 0, kMaxFadeSeconds, none.FadeInSeconds),
            NumberIn(texts, 1, 0, kMaxFadeSeconds, none.FadeOutSeconds),
            NumberIn(texts, 2, 0, 100, none.VolumePercent),
            NumberIn(texts, 3, 0, 1, 0) == 1,
            static_cast<TPlanContent>(NumberIn(texts, 4, 0, 3, static_cast<int>(none.Content))),
            texts.size() > 5 ? texts[5] : QString()};
}

QStringList PlanSoundTexts(const TPlanSound& sound) {
    return {QString::number(sound.FadeInSeconds),
            QString::number(sound.FadeOutSeconds),
            QString::number(sound.VolumePercent),
            QString::number(sound.Priority ? 1 : 0),
            QString::number(static_cast<int>(sound.Content)),
            sound.SpeechText};
}
