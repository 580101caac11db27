#pragma once

#include "TSQLiteDatabase.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// The schema version this program reads and writes, kept in the file's header (PRAGMA user_version). A file
// made before versions were kept reads 0: the three tables of the first release, with or without tb_Workday.
inline constexpr int kSchemaVersion = 4;

// One step of the schema: Apply brings a database at Version - 1 to Version.
struct TMigration {
    int Version;
    std::function<void(TSQLiteDatabase&)> Apply;
};

// The program's migrations in order; the last one is at kSchemaVersion.
//  1: tb_Workday, the make-up workdays (a file of version 0 may have it already).
//  2: tb_Log.Reason, why a run did not sound to its end.
//  3: tb_Scheme and tb_Plan.SchemeID, the timetable schemes; every plan of an older file in 默认方案.
//  4: tb_Plan.FadeIn, FadeOut (seconds), Volume (percent of the file's level), Priority (1: 优先), Content (0: a
//     file, 1: a folder in name order, 2: a folder shuffled, 3: 语音播报) and SpeechText: how a plan's music
//     sounds and gives way.
const std::vector<TMigration>& Migrations();

enum class TUpgradeOutcome {
    Ready,      // at the latest version, now or before
    Unreadable, // the version could not be read (no database, another key) or the file was locked: left to the
                // first statement to say
    Refused,    // made by a newer version, or a migration failed: the program must not run on it
};

struct TUpgradeResult {
    TUpgradeOutcome Outcome = TUpgradeOutcome::Ready;
    QString Message; // what went wrong, for the user; empty when ready
};

// Brings db to the last version of migrations. Each migration runs in one transaction together with its version
// bump, so a failure half-way leaves the file at the version before it. A file of a newer version than the last
// migration is refused before anything is written, and stays byte for byte as it was.
TUpgradeResult UpgradeDatabase(TSQLiteDatabase& db, const std::vector<TMigration>& migrations = Migrations());
// The same for the database at path; a file that cannot be opened is Unreadable.
TUpgradeResult UpgradeDatabase(const QString& path, const QByteArray& key);
