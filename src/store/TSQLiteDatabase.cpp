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

} // namespace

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

QString Utf16(const void* text) {
    return text ? QString::fromUtf16(static_cast<const char16_t*>(text)) : QString();
}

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
    sqlite3_busy_timeout(FDB, kBusyTimeoutMs);
    if (sqlite3_key(FDB, key.constData(), static_cast<int>(key.size())) != SQLITE_OK ||
        sqlite3_exec(FDB, kCipherSettings, nullptr, nullptr, nullptr) != SQLITE_OK) {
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

void TSQLiteDatabase::RaiseError(const QString& message, const QString& sql) const {
    const int code = FDB ? sqlite3_errcode(FDB) : 0;
    const QString engineMessage = FDB ? QString::fromUtf8(sqlite3_errmsg(FDB)) : QString();
    if (code != 0 && !engineMessage.isEmpty())
        throw ESQLiteException(
            message +
            QStringLiteral(".\rError [%1]: %2.\r\"%3\": %4").arg(code).arg(SQLiteErrorStr(code), sql, engineMessage));
    throw ESQLiteException(message);
}

// Prepares the first statement of sql; the statement is finalized when the result goes out of scope.
std::unique_ptr<TStatement> TSQLiteDatabase::Prepare(const QString& sql) const {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare16_v2(FDB, sql.utf16(), -1, &raw, nullptr);
    auto stmt = std::make_unique<TStatement>(raw);
    if (rc != SQLITE_OK)
        RaiseError(QStringLiteral("Error executing SQL"), sql);
    if (!raw)
        RaiseError(QStringLiteral("Could not prepare SQL statement"), sql);
    return stmt;
}

void TSQLiteDatabase::ExecSQL(const QString& sql) {
    const auto stmt = Prepare(sql);
    sqlite3_stmt* raw = stmt->Get();
    if (sqlite3_step(raw) != SQLITE_DONE) {
        sqlite3_reset(raw);
        RaiseError(QStringLiteral("Error executing SQL statement"), sql);
    }
}

std::unique_ptr<TSQLiteTable> TSQLiteDatabase::GetTable(const QString& sql) {
    const auto stmt = Prepare(sql);
    sqlite3_stmt* raw = stmt->Get();

    auto table = std::make_unique<TSQLiteTable>();
    const int columns = sqlite3_column_count(raw);
    // Lists repeat the same texts row after row (kinds, statuses, ranges): a value equal to the one above it
    // shares that text instead of converting and storing it again.
    std::vector<std::optional<QByteArray>> lastBytes(static_cast<size_t>(columns));
    std::vector<QString> lastText(static_cast<size_t>(columns));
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
            for (int c = 0; c < columns; ++c) {
                // The engine may reuse these buffers at the next call: copy at once.
                table->FNames.push_back(Utf16(sqlite3_column_name16(raw, c)));
                table->FKinds.push_back(
                    KindOfDeclType(Utf16(sqlite3_column_decltype16(raw, c)), sqlite3_column_type(raw, c)));
            }
        }
        std::vector<TSQLiteTable::TValue> row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                row.emplace_back(std::monostate{});
                continue;
            }
            switch (table->FKinds[static_cast<size_t>(c)]) {
            case TSQLiteTable::TColumnKind::Integer:
                row.emplace_back(static_cast<qint64>(sqlite3_column_int64(raw, c)));
                break;
            case TSQLiteTable::TColumnKind::Real:
                row.emplace_back(sqlite3_column_double(raw, c));
                break;
            case TSQLiteTable::TColumnKind::Blob: {
                const auto* data = static_cast<const char*>(sqlite3_column_blob(raw, c));
                row.emplace_back(QByteArray(data, sqlite3_column_bytes(raw, c)));
                break;
            }
            default: {
                // The file keeps UTF-8: reading it as such spares the engine a conversion per value.
                const QByteArrayView bytes(reinterpret_cast<const char*>(sqlite3_column_text(raw, c)),
                                           sqlite3_column_bytes(raw, c));
                const auto i = static_cast<size_t>(c);
                if (!lastBytes[i] || bytes != *lastBytes[i]) {
                    lastBytes[i] = bytes.toByteArray();
                    lastText[i] = QString::fromUtf8(bytes);
                }
                row.emplace_back(lastText[i]);
                break;
            }
            }
        }
        table->FRows.push_back(std::move(row));
    }
    return table;
}
