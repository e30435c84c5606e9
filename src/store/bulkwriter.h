#pragma once

#include "schema.h"
#include "table.h"

#include <QString>
#include <QVariant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

/// Stores many rows into one table file in a single transaction: either all of them are there
/// after commit() or none (a failure, a kill or a destruction without commit() keeps the file as
/// it was). The file is held exclusively from construction on, as by Table's exclusive open,
/// so that no other program has it open meanwhile.
class BulkWriter
{
public:
    /// Opens the table `id` of `dir` exclusively and starts the write. Raises StoreError (a
    /// missing or foreign file, a table that another program holds).
    BulkWriter(TableId id, const QString& dir);
    ~BulkWriter();
    BulkWriter(const BulkWriter&) = delete;
    BulkWriter& operator=(const BulkWriter&) = delete;

    const TableDef& def() const { return table_.def(); }
    /// The stored rows, those appended so far included.
    qint64 rowCount();
    /// Whether a row with this identity (the AutoInc field) is stored.
    bool identityTaken(qint64 id);

    /// Tells that about `rows` rows will be appended. When they are many and more than the table
    /// holds, its secondary indexes are built once at commit() instead of row by row.
    void expectRows(qint64 rows);

    /// Stores one row: `values` in the order of def().fields, each as values.h describes (an
    /// invalid QVariant is NULL). A NULL identity gets the next free one. Returns the identity
    /// stored, or 0 when the table refuses the row because it repeats a unique key (the row is
    /// left out and the others stay). Other failures raise StoreError.
    qint64 append(const std::vector<QVariant>& values);

    /// Makes the appended rows durable. Raises StoreError; nothing is stored then.
    void commit();

private:
    Table table_;
    QString file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* taken_ = nullptr;
    bool committed_ = false;
    bool indexesDropped_ = false;
};

} // namespace store
