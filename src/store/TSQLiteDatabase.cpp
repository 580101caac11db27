/*
 * Wraps the SQLite engine and its encrypting codec: the constructor opens and keys the file,
 * Prepare compiles one statement and binds its parameters, and Step drives it row by row. GetTable
 * copies every row into a TSQLiteTable, while ForEachRow lends one TSQLiteRow that reads the
 * current row straight from the statement. Both paths fix each column's kind from the first row,
 * and every failure leaves as an ESQLiteException. TSQLiteTransaction brackets work between begin
 * immediate and commit, and TBusyWait sets how long connections opened on this thread wait for a
 * lock.
 */
#include "TSQLiteDatabase.h"

#include "ESQLiteException.h"

#include <sqlite3.h>

#include <optional>

namespace {

// The codec's default key derivation takes tens of milliseconds per connection; with one connection per
// statement that made every store call slow. The file format is ours, so every connection (and the
// creation tool) uses a lighter derivation, and pages of 4 KiB, which halve the cost of reading a long list.
constexpr const char* kCipherSettings = "PRAGMA kdf_iter = 4000; PRAGMA cipher_page_size = 4096;";
// Another program (a backup, the sqlcipher shell) may hold the file's lock for a moment; waiting that out
// beats losing a bell's status or log row. A late tick catches up on the seconds it missed.
constexpr int kBusyTimeoutMs = 5000;
// What connections opened on this thread wait for a lock; see TBusyWait.
thread_local int tBusyTimeoutMs = kBusyTimeoutMs;

} // namespace

// Saves the thread's wait and replaces it. Only connections opened while this object lives take
// the new value, because the constructor reads it once at open. The destructor restores the saved
// value, so nested waits unwind in order.
TBusyWait::TBusyWait(int ms) : FOld(tBusyTimeoutMs) {
    tBusyTimeoutMs = ms;
}

TBusyWait::~TBusyWait() {
    tBusyTimeoutMs = FOld;
}

// The low byte of an extended code is its primary code: 261 & 0xFF is 5, SQLITE_BUSY, so the
// extended busy and locked variants count too.
bool IsLockError(const ESQLiteException& e) {
    const int primary = e.Code() & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Owns one prepared statement and finalizes it exactly once, since copying is forbidden; a null
// handle is allowed and finalizing it does nothing.
class TStatement {
public:
    explicit TStatement(sqlite3_stmt* stmt) : FStmt(stmt) {}
    ~TStatement() { sqlite3_finalize(FStmt); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    sqlite3_stmt* Get() const { return FStmt; }

private:
    sqlite3_stmt* FStmt;
};

namespace {

// A null pointer from the engine becomes a null QString, which KindOfDeclType tells apart from an
// empty one.
QString Utf16(const void* text) {
    return text ? QString::fromUtf16(static_cast<const char16_t*>(text)) : QString();
}

// Declared types match only whole and without case, so VARCHAR(20) falls through to Text. A column
// with no declared type, such as count(*), takes its kind from its value in the first row, and
// later rows are read as that kind.
TSQLiteTable::TColumnKind KindOfDeclType(const QString& declType, int firstValueType) {
    using K = TSQLiteTable::TColumnKind;
    const QString t = declType.toUpper();
    if (declType.isNull()) {
        switch (firstValueType) {
        case SQLITE_INTEGER:
            return K::Integer;
        case SQLITE_FLOAT:
            return K::Real;
        case SQLITE_BLOB:
            return K::Blob;
        default:
            return K::Text;
        }
    }
    if (t == QLatin1String("INTEGER") || t == QLatin1String("BOOLEAN"))
        return K::Integer;
    if (t == QLatin1String("NUMERIC") || t == QLatin1String("FLOAT") || t == QLatin1String("DOUBLE") ||
        t == QLatin1String("REAL"))
        return K::Real;
    if (t == QLatin1String("BLOB"))
        return K::Blob;
    if (t == QLatin1String("DATE"))
        return K::Date;
    if (t == QLatin1String("DATETIME"))
        return K::DateTime;
    return K::Text;
}

} // namespace

// Indexes the texts by primary code, so 5 gives "The database file is locked". Codes 100 and 101
// have their own texts; any other code is reported as unknown with its number.
QString SQLiteErrorStr(int code) {
    static const char* const kTexts[] = {"Successful result",
                                         "SQL error or missing database",
                                         "An internal logic error in SQLite",
                                         "Access permission denied",
                                         "Callback routine requested an abort",
                                         "The database file is locked",
                                         "A table in the database is locked",
                                         "A malloc() failed",
                                         "Attempt to write a readonly database",
                                         "Operation terminated by sqlite3_interrupt()",
                                         "Some kind of disk I/O error occurred",
                                         "The database disk image is malformed",
                                         "(Internal Only) Table or record not found",
                                         "Insertion failed because database is full",
                                         "Unable to open the database file",
                                         "Database lock protocol error",
                                         "Database is empty",
                                         "The database schema changed",
                                         "Too much data for one row of a table",
                                         "Abort due to contraint violation",
                                         "Data type mismatch",
                                         "Library used incorrectly",
                                         "Uses OS features not supported on host",
                                         "Authorization denied",
                                         "Auxiliary database format error",
                                         "2nd parameter to sqlite3_bind out of range",
                                         "File opened that is not a database file"};
    if (code >= 0 && code <= 26)
        return QString::fromLatin1(kTexts[code]);
    if (code == SQLITE_ROW)
        return QStringLiteral("sqlite3_step() has another row ready");
    if (code == SQLITE_DONE)
        return QStringLiteral("sqlite3_step() has finished executing");
    return QStringLiteral("Unknown SQLite Error Code \"%1\"").arg(code);
}

// sqlite3_open can return a handle even when it fails, and that handle holds the error text, so
// the text is read first and the handle is closed after. Only when no handle came back is the
// error unknown.
TSQLiteDatabase::TSQLiteDatabase(const QString& fileName, const QByteArray& key) {
    const int rc = sqlite3_open(fileName.toUtf8().constData(), &FDB);
    if (rc != SQLITE_OK) {
        if (!FDB)
            throw ESQLiteException(QStringLiteral("Failed to open database \"%1\" : unknown error").arg(fileName));
        const QString message = QString::fromUtf8(sqlite3_errmsg(FDB));
        sqlite3_close(FDB);
        FDB = nullptr;
        throw ESQLiteException(QStringLiteral("Failed to open database \"%1\" : %2").arg(fileName, message));
    }
    sqlite3_busy_timeout(FDB, tBusyTimeoutMs);
    if (sqlite3_key(FDB, key.constData(), static_cast<int>(key.size())) != SQLITE_OK ||
        sqlite3_exec(FDB, kCipherSettings, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A throwing constructor runs no destructor, so the handle is closed here before
        // RaiseError's exception is passed on.
        try {
            RaiseError(QStringLiteral("Cannot encrypt database"), QString());
        } catch (...) {
            sqlite3_close(FDB);
            FDB = nullptr;
            throw;
        }
    }
}

TSQLiteDatabase::~TSQLiteDatabase() {
    if (FDB)
        sqlite3_close(FDB);
}

// Always throws. When the connection has both a code and a text, the message gains the code, its
// standard text, the sql and the engine's words, separated by carriage returns. Otherwise the
// exception carries only the message and the code, which is 0 when there is no connection.
void TSQLiteDatabase::RaiseError(const QString& message, const QString& sql) const {
    const int code = FDB ? sqlite3_errcode(FDB) : 0;
    const QString engineMessage = FDB ? QString::fromUtf8(sqlite3_errmsg(FDB)) : QString();
    if (code != 0 && !engineMessage.isEmpty())
        throw ESQLiteException(message + QStringLiteral(".\rError [%1]: %2.\r\"%3\": %4")
                                             .arg(code)
                                             .arg(SQLiteErrorStr(code), sql, engineMessage),
                               code);
    throw ESQLiteException(message, code);
}

// Prepares the first statement of sql and binds params to its placeholders; the statement is finalized when the
// result goes out of scope.
std::unique_ptr<TStatement> TSQLiteDatabase::Prepare(const QString& sql, const TSqlParams& params) const {
    sqlite3_stmt* raw = nullptr;
    // With a length of -1 the text is read up to its terminator; only the first statement is
    // compiled, and anything after it is ignored.
    const int rc = sqlite3_prepare16_v2(FDB, sql.utf16(), -1, &raw, nullptr);
    // The statement is wrapped before any check, so every throw below still finalizes it.
    auto stmt = std::make_unique<TStatement>(raw);
    if (rc != SQLITE_OK)
        RaiseError(QStringLiteral("Error executing SQL"), sql);
    if (!raw)
        RaiseError(QStringLiteral("Could not prepare SQL statement"), sql);
    // For example, two params for three "?" throw "2 given, 3 expected" before anything is bound.
    if (params.size() != sqlite3_bind_parameter_count(raw))
        throw ESQLiteException(QStringLiteral("Error binding SQL parameters: %1 given, %2 expected.\r\"%3\"")
                                   .arg(params.size())
                                   .arg(sqlite3_bind_parameter_count(raw))
                                   .arg(sql));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& value = params[i];
        int bound = SQLITE_OK;
        // Placeholders count from 1. Every integer width and bool is bound as a 64-bit integer,
        // with true as 1; an invalid variant is bound as NULL; any other type, doubles included,
        // is bound as its text.
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            bound = sqlite3_bind_null(raw, i + 1);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            bound = sqlite3_bind_int64(raw, i + 1, value.toLongLong());
            break;
        default: {
            // Stored as UTF-8, as the statements that pasted texts stored them.
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes the engine copy the bytes, because text is destroyed at the
            // end of this case.
            bound = sqlite3_bind_text(raw, i + 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (bound != SQLITE_OK)
            RaiseError(QStringLiteral("Error binding SQL parameter %1").arg(i + 1), sql);
    }
    return stmt;
}

void TSQLiteDatabase::ExecSQL(const QString& sql, const TSqlParams& params) {
    const auto stmt = Prepare(sql, params);
    sqlite3_stmt* raw = stmt->Get();
    // The statement must finish in one step: one that yields a row is also raised as an error.
    if (sqlite3_step(raw) != SQLITE_DONE) {
        sqlite3_reset(raw);
        RaiseError(QStringLiteral("Error executing SQL statement"), sql);
    }
}

// The rows changed by the last insert, update or delete run on this connection.
int TSQLiteDatabase::Changes() const {
    return sqlite3_changes(FDB);
}

int TSQLiteDatabase::UserVersion() {
    return static_cast<int>(GetTable(QStringLiteral("PRAGMA user_version"))->FieldValByIndexAsString(0).toInt());
}

void TSQLiteDatabase::SetUserVersion(int version) {
    // A pragma takes no bound parameters; the number is formatted from an int, never from a text.
    ExecSQL(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// On the first row, the kind of each column is appended to kinds and onFirst runs; then onRow runs
// for that row and every later one. With no rows, kinds stays empty and onFirst never runs. A busy
// step, left over once the wait has run out, throws like any other error.
void TSQLiteDatabase::Step(const TStatement& stmt, const QString& sql, std::vector<TSQLiteTable::TColumnKind>& kinds,
                           const std::function<void()>& onFirst, const std::function<void()>& onRow) const {
    sqlite3_stmt* raw = stmt.Get();
    const int columns = sqlite3_column_count(raw);
    bool first = true;
    for (;;) {
        const int step = sqlite3_step(raw);
        if (step == SQLITE_DONE)
            break;
        if (step == SQLITE_BUSY)
            RaiseError(QStringLiteral("Could not prepare SQL statement"), sql);
        if (step != SQLITE_ROW) {
            sqlite3_reset(raw);
            RaiseError(QStringLiteral("Could not retrieve data"), sql);
        }
        if (first) {
            first = false;
            for (int c = 0; c < columns; ++c)
                kinds.push_back(KindOfDeclType(Utf16(sqlite3_column_decltype16(raw, c)), sqlite3_column_type(raw, c)));
            if (onFirst)
                onFirst();
        }
        onRow();
    }
}

std::unique_ptr<TSQLiteTable> TSQLiteDatabase::GetTable(const QString& sql, const TSqlParams& params) {
    const auto stmt = Prepare(sql, params);
    sqlite3_stmt* raw = stmt->Get();

    auto table = std::make_unique<TSQLiteTable>();
    const int columns = sqlite3_column_count(raw);
    // Lists repeat the same texts row after row (kinds, statuses, ranges): a value equal to the one above it
    // shares that text instead of converting and storing it again.
    std::vector<std::optional<QByteArray>> lastBytes(static_cast<size_t>(columns));
    std::vector<QString> lastText(static_cast<size_t>(columns));
    // Runs only from Step's first row, so a result with no rows also has no column names.
    const auto names = [&] {
        // The engine may reuse these buffers at the next call: copy at once.
        for (int c = 0; c < columns; ++c)
            table->FNames.push_back(Utf16(sqlite3_column_name16(raw, c)));
    };
    const auto row = [&] {
        std::vector<TSQLiteTable::TValue> values;
        values.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            // NULL stays an empty value in every kind; it is not turned into 0 or an empty text.
            if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                values.emplace_back(std::monostate{});
                continue;
            }
            switch (table->FKinds[static_cast<size_t>(c)]) {
            case TSQLiteTable::TColumnKind::Integer:
                values.emplace_back(static_cast<qint64>(sqlite3_column_int64(raw, c)));
                break;
            case TSQLiteTable::TColumnKind::Real:
                values.emplace_back(sqlite3_column_double(raw, c));
                break;
            case TSQLiteTable::TColumnKind::Blob: {
                const auto* data = static_cast<const char*>(sqlite3_column_blob(raw, c));
                values.emplace_back(QByteArray(data, sqlite3_column_bytes(raw, c)));
                break;
            }
            default: {
                // The file keeps UTF-8: reading it as such spares the engine a conversion per value.
                const QByteArrayView bytes(reinterpret_cast<const char*>(sqlite3_column_text(raw, c)),
                                           sqlite3_column_bytes(raw, c));
                const auto i = static_cast<size_t>(c);
                // The optional tells a column not yet seen from one whose last text was empty. For
                // example, a column reading open, open, closed converts open once, gives the
                // second row the same shared QString, then converts closed.
                if (!lastBytes[i] || bytes != *lastBytes[i]) {
                    lastBytes[i] = bytes.toByteArray();
                    lastText[i] = QString::fromUtf8(bytes);
                }
                values.emplace_back(lastText[i]);
                break;
            }
            }
        }
        table->FRows.push_back(std::move(values));
    };
    Step(*stmt, sql, table->FKinds, names, row);
    return table;
}

// One TSQLiteRow reads whatever row the statement is on, so it is valid only inside onRow. Step
// fills kinds before the first call to onRow, and the statement is finalized when this returns.
void TSQLiteDatabase::ForEachRow(const QString& sql, const TSqlParams& params,
                                 const std::function<void(const TSQLiteRow&)>& onRow) {
    const auto stmt = Prepare(sql, params);
    std::vector<TSQLiteTable::TColumnKind> kinds;
    const TSQLiteRow row(*stmt, kinds);
    Step(*stmt, sql, kinds, nullptr, [&] { onRow(row); });
}

int TSQLiteRow::ColumnCount() const {
    return sqlite3_column_count(FStmt.Get());
}

// The search returns the first match, so of two columns with the same name the first wins; an
// unknown name throws.
int TSQLiteRow::FieldIndex(const QString& fieldName) const {
    for (int c = 0; c < ColumnCount(); ++c)
        if (Utf16(sqlite3_column_name16(FStmt.Get(), c)).compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    throw ESQLiteException(QStringLiteral("Field not found in dataset: ") + fieldName);
}

// A NULL integer or real reads as "0", and a NULL text or blob as an empty string. Reals keep 15
// significant digits, so 0.1 gives "0.1".
QString TSQLiteRow::FieldValByIndexAsString(int column) const {
    sqlite3_stmt* raw = FStmt.Get();
    const bool null = sqlite3_column_type(raw, column) == SQLITE_NULL;
    switch (FKinds[static_cast<size_t>(column)]) {
    case TSQLiteTable::TColumnKind::Integer:
        return null ? QStringLiteral("0") : QString::number(static_cast<qint64>(sqlite3_column_int64(raw, column)));
    case TSQLiteTable::TColumnKind::Real:
        return null ? QStringLiteral("0") : QString::number(sqlite3_column_double(raw, column), 'g', 15);
    case TSQLiteTable::TColumnKind::Date:
    case TSQLiteTable::TColumnKind::DateTime:
        return {};
    case TSQLiteTable::TColumnKind::Blob:
    case TSQLiteTable::TColumnKind::Text:
        break;
    }
    if (null)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, column)),
                             sqlite3_column_bytes(raw, column));
}

// begin immediate takes the write lock at once, so a busy file fails here, before work has written
// anything.
TSQLiteTransaction::TSQLiteTransaction(TSQLiteDatabase& db) : FDB(db) {
    FDB.ExecSQL(QStringLiteral("begin immediate"));
}

// Rolls back only when Commit did not finish, for example when work threw.
TSQLiteTransaction::~TSQLiteTransaction() {
    if (!FOpen)
        return;
    try {
        FDB.ExecSQL(QStringLiteral("rollback"));
    } catch (const ESQLiteException&) {
        // The engine has rolled back already (a failed commit, a full disk): nothing is left to undo.
    }
}

// FOpen is cleared only after commit succeeds, so a failing commit leaves it set and the
// destructor then tries a rollback.
void TSQLiteTransaction::Commit() {
    FDB.ExecSQL(QStringLiteral("commit"));
    FOpen = false;
}
