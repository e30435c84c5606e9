#pragma once
// The seek machinery of an SQL engine: the table's indexes as orders, the statements that step
// through them one row or a batch at a time, the plans that make next and prior of them, and
// the conversion of a typed value into a key to search for. What differs between SQL dialects
// is data (Dialect), so every SQL engine builds its statements here.

#include "engine.h"
#include "schema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace store::detail {

/// How one SQL dialect spells what the seeks need.
struct Dialect
{
    /// The identity expression of a table without an AutoInc field ("rowid").
    QByteArray implicitIdentity;
    /// Appended to a text key ("COLLATE KVNOCASE").
    QByteArray textCollation;
    /// Parameter `n` (1-based) in a statement: "?%1" or "$%1".
    QByteArray parameter;
    /// Appended to an ascending and to a descending key order so that NULL sorts lowest.
    QByteArray nullsLowAsc, nullsLowDesc;
    /// A text key as an expression around its column, "%1", where a collation alone does not
    /// make the key order (then textCollation is unused); the same expression around the key a
    /// seek starts from or searches for. Empty: the column with textCollation, the key as it is.
    QByteArray textKey = {};
    /// The name of a column, "%1" its field's name, that holds the textKey expression of a text
    /// key field; the seeks order by it and compare it with the key of parameters. Empty: the
    /// expression around the field itself.
    QByteArray textKeyColumn = {};
    /// A text, "%1", without the characters of the text "%2" at its ends.
    QByteArray trimmed = {};
    QByteArray quote(const char* identifier) const;
    QByteArray param(int n) const;
    /// The key expression of a text key column or parameter.
    QByteArray textKeyOf(const QByteArray& operand) const;
    /// What the seeks order by for the text key field `field`.
    QByteArray textKeyFor(const char* field) const;
};

/// One index as an order of rows.
struct IndexInfo
{
    QString name;      ///< "" for the primary order
    int keyField = -1; ///< position in the fields; -1 when the order is the identity's
    FieldType keyType = FieldType::AutoInc;
    bool collated = false; ///< a text key, compared in key order
    QByteArray key;        ///< the key expression, with the collation for text
    QByteArray keyParam;   ///< the key a seek starts from (parameter 1) as compared with `key`
    QByteArray orderBy;    ///< " ORDER BY key, id"
    QByteArray orderByDesc;
};

/// The orders of table `def`: the primary one, then its named indexes in turn; without the
/// SQL, which TableSql adds.
std::vector<IndexInfo> indexOrders(const TableDef& def);

/// The statements of one index's order.
enum Seek
{
    SeekFirst,
    SeekLast,
    SeekNextEq,  // same key, greater identity
    SeekNextGt,  // greater key
    SeekPriorEq, // same key, smaller identity
    SeekPriorLt, // smaller key
    SeekNullNext,
    SeekNullPrior,
    SeekNullLast,
    SeekNotNullFirst,
    SeekNearest,
    SeekCount
};

/// The SQL of a table: the select list, the identity, its indexes.
struct TableSql
{
    TableSql(const TableDef& def, const Dialect& dialect);

    const TableDef& def;
    const Dialect& dialect;
    QByteArray id;         ///< the identity expression
    QByteArray selectList; ///< "SELECT identity, every field"
    QByteArray from;       ///< " FROM \"Plat\""
    std::vector<IndexInfo> indexes;

    /// A seek of index `index`: the key of the row it starts from is parameter 1, its identity
    /// 2 (each only where the seek uses it), with `batch` the row limit 3.
    QByteArray seekSql(int index, Seek which, bool batch) const;
    /// Whether a seek reads the key and identity of the row it starts from.
    static bool startsFromRow(Seek which);
    QByteArray orderSql(int index) const; ///< every identity in the order of `index`
    QByteArray keySql(int index) const;   ///< the key of row ?1
    QByteArray byIdSql() const;           ///< the row ?1
    /// "SELECT identity, the fields at positions `fields` FROM table", for windows of rows.
    QByteArray columnsSql(const std::vector<int>& fields) const;
    /// The rows of a KeyRange of index `index`, the fields at positions `fields` after the
    /// identity, in the index's order: the key from parameter 1 to parameter 2, and where
    /// `field` is a position, that field without the characters of parameter 4 at its ends
    /// equal to parameter 3.
    QByteArray rangeSql(int index, int field, const std::vector<int>& fields) const;
    /// The insert of `rows` new rows: every field but the identity, in def order, row r's
    /// values parameters r * writtenCount + 1 on.
    QByteArray insertSql(int rows) const;
    int writtenCount = 0; ///< the fields an insert writes: all but the identity
};

/// The seeks that, run in turn until enough rows are found, give the rows after (before) a
/// row of `index` whose key is null (`nullKey`) or not; without a row, from either end.
std::vector<Seek> stepPlan(const IndexInfo& index, Direction dir, bool fromRow, bool nullKey);

/// Steps `n` rows from `from` (or from an end) in `dir` through the seeks of stepPlan in turn:
/// `seek(which, batch, wanted)` appends at most `wanted` rows it reads to `out`.
void stepThrough(const IndexInfo& index, const StoredRow* from, Direction dir, int n,
                 std::vector<StoredRow>& out,
                 const std::function<void(Seek which, bool batch, std::size_t wanted)>& seek);

/// A result row of a select list of TableSql read into `row`: the identity from column 0, field
/// i from column i + 1 through `read(column, type, into)`, and the key of order `order`, the
/// identity's or the key field's through `key(column, into)`. The row's value storage is reused.
template <class ReadColumn, class ReadKey>
void readStoredRow(const TableDef& def, const IndexInfo& order, qint64 id, ReadColumn&& read,
                   ReadKey&& key, StoredRow& row)
{
    row.valid = true;
    row.id = id;
    row.values.resize(def.fields.size());
    for (std::size_t i = 0; i < def.fields.size(); ++i)
        read(int(i) + 1, def.fields[i].type, row.values[i]);
    if (order.keyField < 0)
        row.key.setValue(qlonglong(id));
    else
        key(order.keyField + 1, row.key);
}

/// The values of the fields at positions `fields` of a result row of TableSql::columnsSql (or
/// rangeSql) into `values`, field fields[c] from column c + 1 through `read(column, type, into)`.
template <class ReadColumn>
void readColumns(const TableDef& def, const std::vector<int>& fields, ReadColumn&& read,
                 std::vector<QVariant>& values)
{
    values.resize(fields.size());
    for (std::size_t c = 0; c < fields.size(); ++c)
        read(int(c) + 1, def.fields[std::size_t(fields[c])].type, values[c]);
}

template <class ReadColumn>
std::vector<QVariant> readColumns(const TableDef& def, const std::vector<int>& fields,
                                  ReadColumn&& read)
{
    std::vector<QVariant> values;
    readColumns(def, fields, read, values);
    return values;
}

/// Every character that QString::trimmed() takes off the ends of a text, for parameter 4 of
/// rangeSql.
const QString& blankCharacters();
/// Raises std::invalid_argument for a range without both ends.
void checkRange(const KeyRange& range);

/// A typed value to search `type` keys for: a qlonglong, QDate or QString; an invalid
/// QVariant for the lowest key. Raises StoreError (Russian text) when `value` does not convert.
QVariant nearestKey(const QString& value, FieldType type);

} // namespace store::detail
