/*
 * Gives fonts the program's list of families, trying Tahoma first and then Liberation Sans.
 */
#include "uProgramFont.h"

#include <QStringList>

void UseProgramFontFamilies(QFont& font) {
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
}

QFont ProgramFont(int pixelSize) {
    QFont font;
    UseProgramFontFamilies(font);
    font.setPixelSize(pixelSize);
    return font;
}
