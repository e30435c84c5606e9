#pragma once
// Small helpers over the sqlite3 C API shared by the table, the print query and the schema.

#include <QByteArray>
#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace store::detail {

/// Resets (and unbinds) a statement when the scope ends, so no read lock outlives a call.
class StmtUse
{
public:
    explicit StmtUse(sqlite3_stmt* s) : s_(s) {}
    ~StmtUse();
    StmtUse(const StmtUse&) = delete;
    StmtUse& operator=(const StmtUse&) = delete;
    sqlite3_stmt* get() const { return s_; }
    operator sqlite3_stmt*() const { return s_; }

private:
    sqlite3_stmt* s_;
};

/// The user's text for a failed SQLite call on the table file `file` ("Plat.db").
QString errorText(sqlite3* db, int rc, const QString& file);
[[noreturn]] void raise(sqlite3* db, int rc, const QString& file);

/// Opens a connection to an existing file with the key collation registered and a busy timeout.
/// Read-write when possible (a write-protected file opens read-only). Raises StoreError.
sqlite3* openConnection(const QString& path, const QString& file, bool readOnly);
void closeConnection(sqlite3* db);

/// Runs statements without results; raises StoreError.
void exec(sqlite3* db, const char* sql, const QString& file);

/// A connection's prepared statements, kept for its lifetime and found by their SQL text.
class StmtCache
{
public:
    StmtCache() = default;
    ~StmtCache() { clear(); }
    StmtCache(const StmtCache&) = delete;
    StmtCache& operator=(const StmtCache&) = delete;
    void attach(sqlite3* db, const QString& file)
    {
        db_ = db;
        file_ = file;
    }
    sqlite3_stmt* get(const QByteArray& sql);
    void clear();

private:
    sqlite3* db_ = nullptr;
    QString file_;
    QHash<QByteArray, sqlite3_stmt*> stmts_;
};

/// "name" in double quotes, for identifiers of our own declaration (never user text).
QByteArray quoted(const char* identifier);

} // namespace store::detail
