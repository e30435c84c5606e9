/*
 * Wraps raw sqlite3 calls so that most failures surface as a StoreError whose text names the table
 * file. A connection gets its key collation before it is handed out, because SQL naming that
 * collation cannot be prepared without it. Prepared statements belong to a cache keyed by SQL
 * text, and a scope guard only resets them, so they can run again.
 */
#include "sqlite.h"

#include "collation.h"
#include "errors.h"

#include <QDir>
#include <sqlite3.h>

namespace store::detail {

namespace {

int collate(void*, int na, const void* a, int nb, const void* b)
{
    // SQLite passes byte lengths and does not terminate the strings, so the lengths must travel
    // with the pointers.
    return compareKeys(static_cast<const char*>(a), std::size_t(na), static_cast<const char*>(b),
                       std::size_t(nb));
}

} // namespace

bool registerCollation(sqlite3* db)
{
    return sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, collate, nullptr) ==
           SQLITE_OK;
}

StmtUse::~StmtUse()
{
    if (s_) {
        sqlite3_reset(s_);
        // A reset alone keeps bound values, which would leak into the next use of a cached
        // statement.
        sqlite3_clear_bindings(s_);
    }
}

QString errorText(sqlite3* db, int rc, const QString& file)
{
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    // The low byte is the primary code: SQLITE_CONSTRAINT_UNIQUE, 2067, gives 2067 & 0xFF = 19,
    // SQLITE_CONSTRAINT.
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return QStringLiteral("Файл %1 повреждён или не является таблицей.").arg(file);
    case SQLITE_READONLY:
        return QStringLiteral("Файл %1 доступен только для чтения.").arg(file);
    case SQLITE_FULL:
        return QStringLiteral("Недостаточно места на диске для таблицы %1.").arg(file);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Таблица %1 занята другой программой.").arg(file);
    case SQLITE_CONSTRAINT:
        if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
            return QStringLiteral("Такая запись уже есть в таблице %1.").arg(file);
        return QStringLiteral("Таблица %1 не приняла запись.").arg(file);
    case SQLITE_CANTOPEN:
        return QStringLiteral("Не удалось открыть файл %1.").arg(file);
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Нет доступа к файлу %1.").arg(file);
    case SQLITE_IOERR:
        return QStringLiteral("Ошибка чтения или записи файла %1.").arg(file);
    default:
        break;
    }
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return QStringLiteral("Ошибка таблицы %1: %2.").arg(file, QString::fromUtf8(msg));
}

void raise(sqlite3* db, int rc, const QString& file)
{
    throw StoreError(errorText(db, rc, file));
}

sqlite3* openConnection(const QString& path, const QString& file, bool readOnly)
{
    sqlite3* db = nullptr;
    // With no SQLITE_OPEN_CREATE a missing file is an error, not a new empty database. NOMUTEX
    // means two threads must not use the connection at once.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const QByteArray native = QFile::encodeName(QDir::toNativeSeparators(path));
    int rc = sqlite3_open_v2(native.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The text is built first because it reads the error from the handle, which even a failed
        // open usually returns and which must still be closed.
        QString text = errorText(db, rc, file);
        sqlite3_close(db);
        throw StoreError(text);
    }
    if (!registerCollation(db)) {
        QString text = errorText(db, sqlite3_errcode(db), file);
        sqlite3_close(db);
        throw StoreError(text);
    }
    // A locked file is retried for up to 3 seconds before SQLITE_BUSY comes back.
    sqlite3_busy_timeout(db, 3000);
    return db;
}

void closeConnection(sqlite3* db)
{
    if (db)
        sqlite3_close_v2(db);
}

void exec(sqlite3* db, const char* sql, const QString& file)
{
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(db, rc, file);
}

sqlite3_stmt* StmtCache::get(const QByteArray& sql)
{
    // Callers with equal SQL share one statement, so their uses must not overlap.
    auto it = stmts_.constFind(sql);
    if (it != stmts_.constEnd())
        return it.value();
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &s, nullptr);
    if (rc != SQLITE_OK)
        raise(db_, rc, file_);
    stmts_.insert(sql, s);
    return s;
}

// Pointers obtained from get() dangle after this, so holders must forget them too.
void StmtCache::clear()
{
    for (auto* s : std::as_const(stmts_))
        sqlite3_finalize(s);
    stmts_.clear();
}

QByteArray quoted(const char* identifier)
{
    QByteArray q = "\"";
    q += identifier;
    q += '"';
    return q;
}

} // namespace store::detail
