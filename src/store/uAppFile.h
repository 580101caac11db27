#pragma once

#include <QString>

// The folder of the program file with a trailing "/", followed by fileName ("Data/Data.dll").
// Backslashes in fileName are taken as folder separators.
QString AppFile(const QString& fileName);

// Points AppFile at another folder (tests); an empty text goes back to the program's folder.
void SetAppFolder(const QString& folder);
