#pragma once
// The tables on a database server: what creates them, the key expression every text index
// and every seek of it uses, and the copy of a folder of table files into them.

#include "schema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

namespace store {

namespace detail {
struct Dialect;
}

namespace detail::pg {
class Connection;
class Params;
class Result;

/// How the server's SQL spells what the seeks need: $n parameters, NULL lowest, text keys
/// through keyExpression, which a generated column of the table ("kv_" and the field's name)
/// holds for each text key field and the index orders by.
const Dialect& serverDialect();

/// The ordering expression of a key field: for a text key the case-folded text with Ё placed
/// after Е, compared byte by byte (the same order as the files' key collation); else the
/// column itself.
QByteArray keyExpression(const TableDef& def, const FieldDef& field);

/// Statements that create the schema of all tables in the connection's current schema.
std::vector<QByteArray> schemaSql();

/// The channel on which the server announces the changes of a table in `schema` (payloads
/// "I 17", "U 17", "D 17" for one row, "all" when the table was emptied).
QByteArray channelOf(const QByteArray& schema, const TableDef& def);

/// A field's value as a bound parameter (null stays null) and as the server sends it back.
void bindField(Params& params, const QVariant& value, FieldType type);
QVariant readField(const Result& r, int row, int column, FieldType type);

} // namespace detail::pg

/// Creates the tables in the database `conninfo` names; refuses (StoreError) when any of them
/// exists there already. Used by kvital-mkdata and tests.
void createServerTables(const QByteArray& conninfo);

/// How many rows of each table were copied.
struct CopyCount
{
    const char* table;
    qint64 rows;
};

/// Copies every row of the table files in `dir` into the empty tables of `conninfo`, in one
/// transaction, and checks that the server then holds as many rows as each file. Raises
/// StoreError (and nothing stays copied) on any failure.
std::vector<CopyCount> copyDataFiles(const QString& dir, const QByteArray& conninfo);

} // namespace store
