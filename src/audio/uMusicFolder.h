#pragma once

#include <QString>
#include <QStringList>

enum class TFolderState { Readable, Missing, Unreadable };

// The MP3 files directly in `folder` (".mp3" in any case, readable regular files, hidden ones left out), in name
// order (as a person reads them: "2" before "10") or shuffled. Reads the folder: run it where a hung share may
// wait. Empty when `state` says the folder cannot be read, or when it holds no MP3.
QStringList MusicFilesOf(const QString& folder, bool shuffled, TFolderState& state);
