#pragma once

class QComboBox;
class QString;

// The time part lists of the plan editors: "00".."23", "00".."59"; each selects its first item.
void FillHours(QComboBox* combo);
void FillMinutes(QComboBox* combo);
void FillSeconds(QComboBox* combo);
// Selects the first item whose text is exactly `text`; without one the selection stays as it was.
void SelectComboText(QComboBox* combo, const QString& text);
