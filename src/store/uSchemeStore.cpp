/*
 * Keeps the timetable schemes in tb_Scheme and the scheme of each plan in tb_Plan.SchemeID. The
 * helpers at the top look a scheme up by name or ID through FirstValue, where an empty answer
 * means no such row. Each command checks the typed fields with SchemeProblem before any
 * transaction, then does its lookups and writes inside Run. Every lookup comes before the first
 * write, so a refusal leaves nothing written. AddSchemes and DefaultSchemeId work on the
 * connection they are given; the other functions use the ForEachRow and RunInTransaction helpers
 * instead.
 */
#include "uSchemeStore.h"

#include "SqliteHelper.h"

#include <QDate>

#include <optional>

namespace {

bool HasColumn(TSQLiteDatabase& db, const QString& table, const QString& column) {
    bool found = false;
    db.ForEachRow(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')'), {},
                  [&](const TSQLiteRow& row) { found = found || row.FieldValByIndexAsString(1) == column; });
    return found;
}

// The first column of the first row of sql, or nothing when it gives no row.
QString FirstValue(TSQLiteDatabase& db, const QString& sql, const TSqlParams& params) {
    QString value;
    // ForEachRow visits every row, so this flag keeps the first one. No row gives an empty string,
    // which looks the same as a first value that is empty text.
    bool first = true;
    db.ForEachRow(sql, params, [&](const TSQLiteRow& row) {
        if (first)
            value = row.FieldValByIndexAsString(0);
        first = false;
    });
    return value;
}

// Gives the lowest ID among schemes with that name, other than exceptId. With no exception, -1
// stands in its place and matches no ID. For example, saving scheme 3 under its own name looks for
// ID <> 3, finds nothing and reports no clash.
QString SchemeNamed(TSQLiteDatabase& db, const QString& name, const QString& exceptId = {}) {
    return FirstValue(db, QStringLiteral("select ID from tb_Scheme where SchemeName = ? and ID <> ? order by ID"),
                      {name, exceptId.isEmpty() ? QStringLiteral("-1") : exceptId});
}

// An empty answer is the test that the scheme is gone. A real scheme never answers empty because
// SchemeProblem refuses empty names.
QString SchemeName(TSQLiteDatabase& db, const QString& id) {
    return FirstValue(db, QStringLiteral("select SchemeName from tb_Scheme where ID = ?"), {id});
}

bool IsDate(const QString& text) {
    return QDate::fromString(text, kDateFormat).isValid();
}

const QString kSchemeGone = QStringLiteral("方案已不存在，可能已被删除。");

QString NameTaken(const QString& name) {
    return QStringLiteral("此方案名称已存在: ") + name;
}

// Runs work in one transaction; a reason it gives is the answer, as is a failing statement's text.
QString Run(const std::function<QString(TSQLiteDatabase&)>& work) {
    // A failing statement's error takes precedence over the reason the work returned; the reason
    // is given only when the transaction reported nothing.
    QString reason;
    const QString error = RunInTransaction([&](TSQLiteDatabase& db) { reason = work(db); });
    return error.isEmpty() ? reason : error;
}

} // namespace

// After inserting, the new ID is read back by name. Where several schemes share the name, the
// lowest ID wins.
QString DefaultSchemeId(TSQLiteDatabase& db) {
    if (const QString id = SchemeNamed(db, kDefaultSchemeName); !id.isEmpty())
        return id;
    db.ExecSQL(QStringLiteral("insert into tb_Scheme (SchemeName, Status, BeginDate, EndDate) values (?, ?, ?, ?)"),
               {kDefaultSchemeName, kStatusEnabled, kNoLimit, kNoLimit});
    return SchemeNamed(db, kDefaultSchemeName);
}

void AddSchemes(TSQLiteDatabase& db) {
    // The order matters: the table must exist before DefaultSchemeId can look in it, and the
    // column must exist before the update below fills it.
    db.ExecSQL(kCreateSchemeTable);
    // A file that has the column already (made by a copy that knew it) keeps it and the schemes of its plans.
    if (!HasColumn(db, QStringLiteral("tb_Plan"), QStringLiteral("SchemeID")))
        db.ExecSQL(QStringLiteral("ALTER TABLE tb_Plan ADD COLUMN SchemeID TEXT"));
    const QString defaultId = DefaultSchemeId(db);
    // IDs are cast to text because SchemeID is TEXT. A plan whose SchemeID names no existing
    // scheme also moves to the default: for example, '7' when there is no scheme 7.
    db.ExecSQL(QStringLiteral("update tb_Plan set SchemeID = ? where SchemeID is null or SchemeID not in "
                              "(select cast(ID as text) from tb_Scheme)"),
               {defaultId});
}

std::vector<TSchemeRecord> ReadSchemes() {
    std::vector<TSchemeRecord> schemes;
    ForEachRow(QStringLiteral("select ID, SchemeName, Status, BeginDate, EndDate from tb_Scheme order by ID"), {},
               [&](const TSQLiteRow& r) {
                   const auto c = [&](int column) { return r.FieldValByIndexAsString(column); };
                   // Columns are taken in TSchemeRecord's order: ID, name, status, begin date, end
                   // date.
                   schemes.push_back({c(0), c(1), c(2), c(3), c(4)});
               });
    return schemes;
}

QHash<QString, int> SchemePlanCounts() {
    QHash<QString, int> counts;
    // Plans of any other status are not counted. A scheme whose plans all have other statuses has
    // no entry at all.
    ForEachRow(QStringLiteral("select SchemeID, count(*) from tb_Plan where Status in (?, ?) group by SchemeID"),
               {kStatusEnabled, kStatusDisabled}, [&](const TSQLiteRow& r) {
                   counts.insert(r.FieldValByIndexAsString(0), r.FieldValByIndexAsString(1).toInt());
               });
    return counts;
}

QString SchemeProblem(const TSchemeRecord& scheme) {
    if (scheme.SchemeName.isEmpty())
        return QStringLiteral("请填写方案名称！");
    if (scheme.Status != kStatusEnabled && scheme.Status != kStatusDisabled)
        return QStringLiteral("未知的状态");
    // A range where only one side is kNoLimit is not noRange, so it falls through to the date
    // checks. The end and begin dates are compared as strings.
    const bool noRange = scheme.BeginDate == kNoLimit && scheme.EndDate == kNoLimit;
    if (!noRange && (!IsDate(scheme.BeginDate) || !IsDate(scheme.EndDate) || scheme.EndDate < scheme.BeginDate))
        return QStringLiteral("必须【开始日期】<=【结束日期】！");
    return {};
}

QString AddScheme(const TSchemeRecord& scheme, QString* newId) {
    // The fields are checked before the transaction opens. The name clash is checked inside it, so
    // the check and the insert see the same table.
    if (const QString problem = SchemeProblem(scheme); !problem.isEmpty())
        return problem;
    return Run([&](TSQLiteDatabase& db) -> QString {
        if (!SchemeNamed(db, scheme.SchemeName).isEmpty())
            return NameTaken(scheme.SchemeName);
        db.ExecSQL(QStringLiteral("insert into tb_Scheme (SchemeName, Status, BeginDate, EndDate) values (?, ?, ?, ?)"),
                   {scheme.SchemeName, scheme.Status, scheme.BeginDate, scheme.EndDate});
        if (newId)
            *newId = SchemeNamed(db, scheme.SchemeName);
        return {};
    });
}

QString ChangeScheme(const TSchemeRecord& scheme) {
    if (const QString problem = SchemeProblem(scheme); !problem.isEmpty())
        return problem;
    return Run([&](TSQLiteDatabase& db) -> QString {
        if (SchemeName(db, scheme.ID).isEmpty())
            return kSchemeGone;
        // The scheme's own ID is excluded, so keeping its name is not a clash.
        if (!SchemeNamed(db, scheme.SchemeName, scheme.ID).isEmpty())
            return NameTaken(scheme.SchemeName);
        db.ExecSQL(QStringLiteral("update tb_Scheme set SchemeName = ?, Status = ?, BeginDate = ?, EndDate = ? "
                                  "where ID = ?"),
                   {scheme.SchemeName, scheme.Status, scheme.BeginDate, scheme.EndDate, scheme.ID});
        return {};
    });
}

QString DeleteScheme(const QString& id) {
    return Run([&](TSQLiteDatabase& db) -> QString {
        if (SchemeName(db, id).isEmpty())
            return kSchemeGone;
        // Refuses when this is the only scheme left. The plans go first and then the scheme, both
        // in the same transaction, and plans of every status are deleted.
        if (FirstValue(db, QStringLiteral("select count(*) from tb_Scheme"), {}).toInt() <= 1)
            return QStringLiteral("至少要保留一个方案：计划都属于某个方案。");
        db.ExecSQL(QStringLiteral("delete from tb_Plan where SchemeID = ?"), {id});
        db.ExecSQL(QStringLiteral("delete from tb_Scheme where ID = ?"), {id});
        return {};
    });
}

QString CopyScheme(const QString& id, const QString& newName, QString* newId) {
    return Run([&](TSQLiteDatabase& db) -> QString {
        const auto source = [&]() -> std::optional<TSchemeRecord> {
            std::optional<TSchemeRecord> found;
            db.ForEachRow(QStringLiteral("select SchemeName, BeginDate, EndDate from tb_Scheme where ID = ?"), {id},
                          [&](const TSQLiteRow& r) {
                              // The copy's status is forced to disabled, whatever the source's
                              // status was.
                              found = TSchemeRecord{{},
                                                    r.FieldValByIndexAsString(0),
                                                    kStatusDisabled,
                                                    r.FieldValByIndexAsString(1),
                                                    r.FieldValByIndexAsString(2)};
                          });
            return found;
        }();
        if (!source)
            return kSchemeGone;
        TSchemeRecord copy = *source;
        copy.SchemeName = newName;
        // The copy is checked only after the new name is set. A source whose stored range fails
        // the check also refuses the copy.
        if (const QString problem = SchemeProblem(copy); !problem.isEmpty())
            return problem;
        if (!SchemeNamed(db, newName).isEmpty())
            return NameTaken(newName);
        db.ExecSQL(QStringLiteral("insert into tb_Scheme (SchemeName, Status, BeginDate, EndDate) values (?, ?, ?, ?)"),
                   {copy.SchemeName, copy.Status, copy.BeginDate, copy.EndDate});
        const QString copyId = SchemeNamed(db, newName);
        // Every column of a plan is copied, whatever later versions add; only its ID and scheme are new.
        QStringList columns;
        db.ForEachRow(QStringLiteral("PRAGMA table_info(tb_Plan)"), {}, [&](const TSQLiteRow& row) {
            const QString name = row.FieldValByIndexAsString(1);
            if (name != QLatin1String("ID") && name != QLatin1String("SchemeID"))
                columns << QLatin1Char('"') + name + QLatin1Char('"');
        });
        const QString list = columns.join(QLatin1Char(','));
        db.ExecSQL(QStringLiteral("insert into tb_Plan (") + list + QStringLiteral(", SchemeID) select ") + list +
                       QStringLiteral(", ? from tb_Plan where SchemeID = ? and Status in (?, ?) order by ID"),
                   {copyId, id, kStatusEnabled, kStatusDisabled});
        if (newId)
            *newId = copyId;
        return {};
    });
}

QString EnableOnlyScheme(const QString& id) {
    return Run([&](TSQLiteDatabase& db) -> QString {
        if (SchemeName(db, id).isEmpty())
            return kSchemeGone;
        // One statement sets every row: the chosen ID becomes enabled and every other scheme
        // disabled.
        db.ExecSQL(QStringLiteral("update tb_Scheme set Status = case when ID = ? then ? else ? end"),
                   {id, kStatusEnabled, kStatusDisabled});
        return {};
    });
}

QString MoveSchemePlans(const QString& fromId, const QString& toId, int* moved) {
    return Run([&](TSQLiteDatabase& db) -> QString {
        // Existence is checked before sameness, so a missing scheme reports as gone even when both
        // IDs are equal.
        if (SchemeName(db, fromId).isEmpty() || SchemeName(db, toId).isEmpty())
            return kSchemeGone;
        if (fromId == toId)
            return QStringLiteral("请选择另一个方案。");
        QStringList clashes;
        // Pairs each plan of fromId with a plan of toId that has the same type and name; any pair
        // blocks the whole move. Only enabled and disabled plans are compared.
        db.ForEachRow(QStringLiteral("select a.PlanName from tb_Plan a join tb_Plan b on a.PlanType = b.PlanType "
                                     "and a.PlanName = b.PlanName where a.SchemeID = ? and b.SchemeID = ? "
                                     "and a.Status in (?, ?) and b.Status in (?, ?) order by a.ID"),
                      {fromId, toId, kStatusEnabled, kStatusDisabled, kStatusEnabled, kStatusDisabled},
                      [&](const TSQLiteRow& row) { clashes << row.FieldValByIndexAsString(0); });
        if (!clashes.isEmpty())
            return QStringLiteral("目标方案已有同名计划，未移动任何计划: ") +
                   clashes.mid(0, 10).join(QStringLiteral("、")) +
                   (clashes.size() > 10 ? QStringLiteral(" …") : QString());
        // Moves plans of every status, not only those the clash query compared. Changes gives the
        // number of rows this update touched.
        db.ExecSQL(QStringLiteral("update tb_Plan set SchemeID = ? where SchemeID = ?"), {toId, fromId});
        if (moved)
            *moved = db.Changes();
        return {};
    });
}
