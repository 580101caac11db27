#pragma once

#include "TSQLiteDatabase.h"
#include "uRecords.h"

#include <QHash>
#include <QString>

#include <vector>

// Timetable schemes (作息方案): tb_Scheme, and the scheme column of tb_Plan (SchemeID, the scheme's ID as text).
// Every plan belongs to one scheme; schema version 3 made 默认方案 and put every plan there.

inline const QString kCreateSchemeTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS tb_Scheme (ID INTEGER PRIMARY KEY AUTOINCREMENT, SchemeName TEXT, "
                   "Status TEXT, BeginDate TEXT, EndDate TEXT)");

// Migration 3: tb_Scheme and tb_Plan.SchemeID where they are missing, 默认方案 (已启用, no range) where no scheme has
// that name, and every plan that belongs to no existing scheme put in it.
void AddSchemes(TSQLiteDatabase& db);

// The ID of the scheme named 默认方案, made (已启用, no range) when there is none.
QString DefaultSchemeId(TSQLiteDatabase& db);

// All schemes, by ID (the order they were made in).
std::vector<TSchemeRecord> ReadSchemes();
// The number of enabled and disabled plans of each scheme, by its ID (schemes without plans are missing).
QHash<QString, int> SchemePlanCounts();

// What is wrong with a scheme as typed, in the words of the scheme window; empty when it may be stored. The name is
// taken as it is (callers trim it); the range is both dates kNoLimit, or two dates with begin <= end.
QString SchemeProblem(const TSchemeRecord& scheme);

// The scheme commands. Each runs in one transaction on one connection and gives the reason it did nothing, for the
// person (a name taken, a scheme gone, a failing statement), or nothing when it was done.

// Adds the scheme (its ID is ignored); newId, when given, receives the ID it was stored under.
QString AddScheme(const TSchemeRecord& scheme, QString* newId = nullptr);
// Stores the name, status and range of the scheme with scheme.ID.
QString ChangeScheme(const TSchemeRecord& scheme);
// Deletes the scheme and every plan of it. The last scheme is kept: a plan must have one to belong to.
QString DeleteScheme(const QString& id);
// Copies the scheme under newName, disabled (so nothing rings twice by accident), with every enabled and disabled
// plan of it, all their columns but ID and SchemeID as they are.
QString CopyScheme(const QString& id, const QString& newName, QString* newId = nullptr);
// 设为唯一启用的方案: this scheme enabled, every other one disabled.
QString EnableOnlyScheme(const QString& id);
// Moves every plan of fromId into toId; refused whole when toId has a plan of the same kind and name (names are
// unique per kind within a scheme). moved, when given, receives the number of plans moved.
QString MoveSchemePlans(const QString& fromId, const QString& toId, int* moved = nullptr);
