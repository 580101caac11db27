#pragma once

#include <QString>

// Why the music at path cannot play, in a few words for a list's tooltip ("找不到音乐文件", "没有权限读取",
// "不是普通文件", "不是有效的MP3文件"); empty when it can. Looked at as the player opens it: the file, then its
// first frames decoded; a folder, by its MP3 files, one of which must play. It reads the file, which may hang on a file
// share that does: never call it on the window's thread.
QString MusicProblem(const QString& path);
