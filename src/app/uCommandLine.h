#pragma once

#include <QStringList>

// The program's own options, --help and --version, answered in Chinese. The program takes nothing else.
// Returns the exit status when the program should stop here (help or version shown, or a wrong argument
// reported on stderr), or -1 when it should start.
// `final` is false for the first look, made before the window system is opened so that --help and --version
// work in any terminal; arguments the window system takes (-platform and the like) are not known then, so only
// help and version are answered. With `final` true, after QApplication has taken its own arguments, anything
// left over is an error.
int AnswerCommandLine(const QStringList& arguments, bool final);

// The version from the build, as --version prints it.
QString ProgramVersion();
