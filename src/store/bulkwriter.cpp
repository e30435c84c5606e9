/*
 * Writes rows through a prepared INSERT on its own SQLite connection, inside one transaction that
 * the constructor begins and commit() ends. A Table member opened exclusively holds the file
 * meanwhile. expectRows() may drop the secondary indexes within that same transaction, and
 * commit() then rebuilds them, so abandoning the writer leaves both rows and indexes as they were.
 */
#include "bulkwriter.h"

#include "ddl.h"
#include "sqlite.h"
#include "values.h"

#include <sqlite3.h>

namespace store {

BulkWriter::BulkWriter(TableId id, const QString& dir)
    : table_(id), file_(QString::fromLatin1(tableDef(id).file))
{
    // The exclusive open checks the file's structure and keeps other programs out while the
    // rows go in through a connection of our own.
    table_.setDirectory(dir);
    table_.setExclusive(true);
    table_.open();
    try {
        db_ = detail::openConnection(table_.filePath(), file_, false);
        detail::exec(db_,
                     "PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE; "
                     "PRAGMA cache_size=-16384; BEGIN IMMEDIATE",
                     file_);
        const TableDef& d = def();
        QByteArray columns, params;
        // For fields a and b this gives the columns a, b (each as quoted() writes it) and the
        // params ?1, ?2; the numbers match the position i + 1 that append() binds.
        for (std::size_t i = 0; i < d.fields.size(); ++i) {
            columns += (i ? ", " : "") + detail::quoted(d.fields[i].name);
            params += (i ? ", ?" : "?") + QByteArray::number(qulonglong(i + 1));
        }
        const QByteArray insert = "INSERT INTO " + detail::quoted(d.name) + " (" + columns +
                                  ") VALUES (" + params + ")";
        const QByteArray taken = "SELECT 1 FROM " + detail::quoted(d.name) + " WHERE " +
                                 detail::quoted(detail::identityColumn(d).constData()) + " = ?1";
        for (auto [sql, stmt] : {std::pair{&insert, &insert_}, std::pair{&taken, &taken_}}) {
            const int rc = sqlite3_prepare_v2(db_, sql->constData(), int(sql->size()), stmt,
                                              nullptr);
            if (rc != SQLITE_OK)
                detail::raise(db_, rc, file_);
        }
    } catch (...) {
        // A throwing constructor never reaches the destructor, so the cleanup is repeated here;
        // finalizing a statement that is still null does nothing.
        sqlite3_finalize(insert_);
        sqlite3_finalize(taken_);
        detail::closeConnection(db_); // an open transaction ends without a trace
        throw;
    }
}

BulkWriter::~BulkWriter()
{
    sqlite3_finalize(insert_);
    sqlite3_finalize(taken_);
    if (!committed_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    detail::closeConnection(db_);
}

qint64 BulkWriter::rowCount()
{
    const QByteArray sql = "SELECT count(*) FROM " + detail::quoted(def().name);
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &s, nullptr);
    if (rc != SQLITE_OK)
        detail::raise(db_, rc, file_);
    rc = sqlite3_step(s);
    const qint64 n = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW)
        detail::raise(db_, rc, file_);
    return n;
}

bool BulkWriter::identityTaken(qint64 id)
{
    detail::StmtUse s(taken_);
    sqlite3_bind_int64(s, 1, id);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        detail::raise(db_, rc, file_);
    return rc == SQLITE_ROW;
}

void BulkWriter::expectRows(qint64 rows)
{
    constexpr qint64 kMany = 1000;
    // The count comes last because it has to walk the table. With 5000 rows expected, 200 stored
    // rows lead to dropping the indexes and 5000 stored rows do not.
    if (indexesDropped_ || rows < kMany || rows <= rowCount())
        return;
    // The secondary indexes only: the unique ones keep refusing repeated keys row by row.
    for (const auto& ix : def().indexes)
        detail::exec(db_, ("DROP INDEX " + detail::quoted(ix.name)).constData(), file_);
    indexesDropped_ = true;
}

qint64 BulkWriter::append(const std::vector<QVariant>& values)
{
    const TableDef& d = def();
    detail::StmtUse s(insert_);
    // Values missing at the end of a short vector are stored as NULL.
    for (std::size_t i = 0; i < d.fields.size(); ++i)
        detail::bindValue(s, int(i + 1), i < values.size() ? values[i] : QVariant(),
                          d.fields[i].type);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE)
        return sqlite3_last_insert_rowid(db_);
    // Only a repeated key is forgiven: SQLite undoes that one INSERT and keeps the transaction
    // open. A NOT NULL failure, for example, has another extended code and raises.
    const int extended = sqlite3_extended_errcode(db_);
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        return 0;
    detail::raise(db_, rc, file_);
}

void BulkWriter::commit()
{
    if (committed_)
        return;
    // The indexes are rebuilt before COMMIT so that they become durable together with the rows; if
    // a step raises, committed_ stays false and the destructor rolls back.
    if (indexesDropped_) {
        // createIndexSql() may also list a primary index, which was not dropped, so the names are
        // matched first.
        for (const auto& ix : detail::createIndexSql(def()))
            for (const auto& dropped : def().indexes)
                if (ix.name == dropped.name)
                    detail::exec(db_, ix.sql.constData(), file_);
        indexesDropped_ = false;
    }
    detail::exec(db_, "COMMIT", file_);
    committed_ = true;
}

} // namespace store
