#pragma once
// The SQL that the table declarations stand for: what creates a file and what opening checks.

#include "schema.h"

#include <QByteArray>
#include <vector>

struct sqlite3;

namespace store::detail {

class StmtCache;

/// The column that identifies a row: the AutoInc field, else SQLite's rowid.
QByteArray identityColumn(const TableDef& def);

/// Whether a field is the key of an index that orders text (declared with the key collation).
bool isTextKey(const TableDef& def, const FieldDef& field);

/// Name of the index that carries the primary order of a table keyed by a text ("" when the
/// primary key is the identity).
QByteArray primaryIndexName(const TableDef& def);

QByteArray createTableSql(const TableDef& def);
/// ALTER TABLE ... ADD COLUMN for a field that a file of an older layout lacks.
QByteArray addColumnSql(const TableDef& def, const FieldDef& field);

struct IndexSql
{
    QByteArray name;
    QByteArray sql;
};
/// Every index of the table, the primary one (if any) first.
std::vector<IndexSql> createIndexSql(const TableDef& def);

/// Checks that the file open on `db` holds table `def` as declared: the table, every field,
/// the identity as its key, every index on its key field with the key collation for text.
/// Raises StoreError naming what is missing.
void checkStoredSchema(sqlite3* db, StmtCache& cache, const TableDef& def);

} // namespace store::detail
