#pragma once

#include <QFont>

// The windows' font: Tahoma where it is installed, else Liberation Sans (installed with the program), whose
// digits are about as wide as Tahoma's. The usual substitute, DejaVu Sans, is a tenth wider: times and dates
// would not fit their boxes and columns.
QFont ProgramFont(int pixelSize);
// The same families on a font of any size.
void UseProgramFontFamilies(QFont& font);
