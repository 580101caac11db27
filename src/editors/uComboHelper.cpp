/*
 * Fills the time-part combo boxes with zero-padded numbers and selects an item by exact text.
 */
#include "uComboHelper.h"

#include <QComboBox>
#include <QString>

namespace {

void FillTwoDigits(QComboBox* combo, int count) {
    combo->clear();
    // Width two, padded with '0': 7 becomes "07", 23 stays "23".
    for (int i = 0; i < count; ++i)
        combo->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    combo->setCurrentIndex(0);
}

} // namespace

void FillHours(QComboBox* combo) {
    FillTwoDigits(combo, 24);
}

void FillMinutes(QComboBox* combo) {
    FillTwoDigits(combo, 60);
}

void FillSeconds(QComboBox* combo) {
    FillTwoDigits(combo, 60);
}

void SelectComboText(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
}
