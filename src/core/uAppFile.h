#pragma once

#include <QString>

// The program's own folder for its Data folder, with a trailing "/", followed by fileName ("Data/Data.dll").
// Backslashes in fileName are taken as folder separators. The folder is the one DataRoot chose for this
// program, decided at the first call.
QString AppFile(const QString& fileName);

// Points AppFile at another folder (tests); an empty text goes back to the folder DataRoot chooses.
void SetAppFolder(const QString& folder);

// Where the Data folder of a program in programFolder lives (no trailing "/"). A portable copy or a build tree
// keeps it beside the program: when programFolder holds a Data folder, or may be written and is not
// installedFolder (the system folder the package installs into, where even root must not keep data). An
// installed program keeps it in the user's own data folder, UserDataRoot().
QString DataRoot(const QString& programFolder, const QString& installedFolder);

// $XDG_DATA_HOME/veltoTimingPlayMusic (~/.local/share/... when the variable is unset, empty or relative).
QString UserDataRoot();

// The folder the package installs the program into.
QString InstalledProgramFolder();

// Makes the Data folder (and the folders above it) when missing: 0700, whatever the umask, since it holds the
// database, its key's settings and the error log. An existing folder keeps its mode. False when it is not there
// afterwards.
bool MakeDataFolder(const QString& path);

// Opens (making it when missing) a file of the Data folder for writing, never through a symbolic link; a file it
// makes is 0600, whatever the umask. flags: O_APPEND, O_TRUNC and the like, added to O_WRONLY | O_CREAT. The
// descriptor, or -1 with errno set.
int OpenDataFile(const QString& path, int flags);
