/*
 * Builds the SQL text that walks a table in the order of one of its indexes, and decides which of
 * those statements run, in what sequence, to move forward or back. The table definition first
 * becomes a list of orders, then the TableSql constructor adds the key, parameter and ORDER BY
 * fragments, and the statement builders only join these pieces. Nothing here runs a statement:
 * stepThrough hands each seek to a callback that reads the rows. The scheme rests on every order
 * ending in the row identity and on NULL keys sorting lowest; the seek conditions, the ORDER BY
 * clauses and the plans must agree on both.
 */
#include "seek.h"

#include "ddl.h"
#include "values.h"

#include <stdexcept>

namespace store::detail {

QByteArray Dialect::quote(const char* identifier) const
{
    QByteArray q = "\"";
    q += identifier;
    q += '"';
    return q;
}

QByteArray Dialect::param(int n) const
{
    // Works on a copy because replace() edits in place; the dialect's template must keep its
    // placeholder. With "$%1" and n = 2 the result is "$2".
    QByteArray p = parameter;
    return p.replace("%1", QByteArray::number(n));
}

QByteArray Dialect::textKeyOf(const QByteArray& operand) const
{
    QByteArray k = textKey;
    return k.replace("%1", operand);
}

QByteArray Dialect::textKeyFor(const char* field) const
{
    if (textKeyColumn.isEmpty())
        return textKeyOf(quote(field));
    // The field name goes into the column template first and the result is quoted as a whole, so
    // "%1_k" with field "Name" gives "Name_k" as one quoted identifier.
    QByteArray c = textKeyColumn;
    return quote(c.replace("%1", field).constData());
}

// Keeps references to both arguments, so the table definition and the dialect must outlive this
// object.
TableSql::TableSql(const TableDef& d, const Dialect& dl) : def(d), dialect(dl)
{
    id = dialect.implicitIdentity;
    for (const auto& f : def.fields)
        if (f.type == FieldType::AutoInc)
            id = dialect.quote(f.name);
    selectList = "SELECT " + id;
    for (const auto& f : def.fields) {
        // An AutoInc field is selected again although the identity already leads the list; this
        // keeps field i at result column i + 1, which readStoredRow relies on.
        selectList += ", " + dialect.quote(f.name);
        writtenCount += f.type != FieldType::AutoInc;
    }
    from = " FROM " + dialect.quote(def.name);

    indexes = indexOrders(def);
    for (auto& ix : indexes) {
        if (ix.keyField >= 0) {
            ix.key = dialect.quote(def.fields[std::size_t(ix.keyField)].name);
            ix.keyParam = dialect.param(1);
            if (ix.collated && !dialect.textKey.isEmpty()) {
                ix.key = dialect.textKeyFor(def.fields[std::size_t(ix.keyField)].name);
                // Wraps the parameter just as the column is wrapped; comparing a transformed key
                // with a raw value would seek to the wrong place.
                ix.keyParam = dialect.textKeyOf(ix.keyParam);
            } else if (ix.collated) {
                ix.key += " " + dialect.textCollation;
            }
            // The identity breaks ties between equal keys, which makes the order total and lets a
            // seek resume inside a run of duplicates. The descending form reverses both parts, so
            // it is the exact mirror. The nulls fragments are appended without a space, so a
            // non-empty one has to bring its own.
            ix.orderBy = " ORDER BY " + ix.key + dialect.nullsLowAsc + ", " + id;
            ix.orderByDesc =
                " ORDER BY " + ix.key + " DESC" + dialect.nullsLowDesc + ", " + id + " DESC";
        } else {
            ix.key = id;
            ix.keyParam = dialect.param(1);
            ix.orderBy = " ORDER BY " + id;
            ix.orderByDesc = " ORDER BY " + id + " DESC";
        }
    }
}

// Position 0 is the primary order and def.indexes[i] lands at i + 1; these positions are the
// `index` argument of the statement builders.
std::vector<IndexInfo> indexOrders(const TableDef& def)
{
    std::vector<IndexInfo> out;
    auto make = [&](const QString& name, const char* field) {
        IndexInfo ix;
        ix.name = name;
        const FieldDef* f = findField(def, QLatin1String(field));
        // An AutoInc key, or a name that matches no field, leaves keyField at -1, and the order is
        // then by identity alone.
        if (f && f->type != FieldType::AutoInc) {
            ix.keyField = int(f - def.fields.data());
            ix.keyType = f->type;
            ix.collated = isTextKey(def, *f);
        }
        out.push_back(ix);
    };
    make(QString(), def.primaryKey);
    for (const auto& ixd : def.indexes)
        make(QString::fromLatin1(ixd.name), ixd.field);
    return out;
}

// SeekNearest is not among these: its key parameter is a value being searched for, not the key of
// a current row.
bool TableSql::startsFromRow(Seek which)
{
    switch (which) {
    case SeekNextEq:
    case SeekNextGt:
    case SeekPriorEq:
    case SeekPriorLt:
    case SeekNullNext:
    case SeekNullPrior:
        return true;
    default:
        return false;
    }
}

// Parameter numbers are fixed whatever the seek uses: 1 is the key, 2 the identity, 3 the row
// limit. An identity order therefore steps with parameter 2 alone, while SeekNearest on it still
// uses parameter 1.
QByteArray TableSql::seekSql(int index, Seek which, bool batch) const
{
    const IndexInfo& x = indexes[std::size_t(index)];
    const QByteArray& k = x.key;
    const QByteArray key = x.keyParam, ident = dialect.param(2);
    QByteArray where;
    bool desc = false;
    const bool identity = x.keyField < 0;
    switch (which) {
    case SeekFirst:
        break;
    case SeekLast:
        desc = true;
        break;
    // From a row with key 5 and identity 12 this finds the other rows with key 5 and an identity
    // above 12; SeekNextGt then takes over at keys above 5.
    case SeekNextEq:
        where = identity ? id + " > " + ident : k + " = " + key + " AND " + id + " > " + ident;
        break;
    case SeekNextGt:
        where = k + " > " + key;
        break;
    case SeekPriorEq:
        where = identity ? id + " < " + ident : k + " = " + key + " AND " + id + " < " + ident;
        desc = true;
        break;
    case SeekPriorLt:
        where = k + " < " + key;
        desc = true;
        break;
    // NULL needs seeks of its own because = , < and > against NULL are never true in SQL.
    case SeekNullNext:
        where = k + " IS NULL AND " + id + " > " + ident;
        break;
    case SeekNullPrior:
        where = k + " IS NULL AND " + id + " < " + ident;
        desc = true;
        break;
    // Descending order makes this start at the NULL-key row with the greatest identity, the one
    // directly before the lowest non-NULL key.
    case SeekNullLast:
        where = k + " IS NULL";
        desc = true;
        break;
    case SeekNotNullFirst:
        // With a collation in the expression an engine may scan for IS NOT NULL; every stored
        // text is >= '' and that seeks.
        where = k + (x.keyType == FieldType::Text || x.keyType == FieldType::Memo
                         ? QByteArray(" >= ''")
                         : QByteArray(" IS NOT NULL"));
        break;
    case SeekNearest:
        where = k + " >= " + key;
        break;
    case SeekCount:
        break;
    }
    QByteArray sql = selectList + from;
    if (!where.isEmpty())
        sql += " WHERE " + where;
    sql += desc ? x.orderByDesc : x.orderBy;
    sql += batch ? " LIMIT " + dialect.param(3) : QByteArray(" LIMIT 1");
    return sql;
}

QByteArray TableSql::orderSql(int index) const
{
    return "SELECT " + id + from + indexes[std::size_t(index)].orderBy;
}

QByteArray TableSql::keySql(int index) const
{
    return "SELECT " + indexes[std::size_t(index)].key + from + " WHERE " + id + " = " +
           dialect.param(1);
}

QByteArray TableSql::byIdSql() const
{
    return selectList + from + " WHERE " + id + " = " + dialect.param(1);
}

QByteArray TableSql::insertSql(int rows) const
{
    QByteArray columns;
    for (const auto& f : def.fields)
        if (f.type != FieldType::AutoInc)
            columns += (columns.isEmpty() ? "" : ", ") + dialect.quote(f.name);
    QByteArray sql = "INSERT INTO " + dialect.quote(def.name) + " (" + columns + ") VALUES ";
    // The parameter number p runs on across rows: two rows of three written fields give parameters
    // 1 to 3 and 4 to 6. At least one row is needed, or VALUES is left without a tuple.
    for (int r = 0, p = 1; r < rows; ++r) {
        sql += r ? ", (" : "(";
        for (int c = 0; c < writtenCount; ++c, ++p)
            sql += (c ? ", " : "") + dialect.param(p);
        sql += ")";
    }
    return sql;
}

QByteArray TableSql::columnsSql(const std::vector<int>& fields) const
{
    QByteArray sql = "SELECT " + id;
    for (int f : fields)
        sql += ", " + dialect.quote(def.fields[std::size_t(f)].name);
    return sql + from;
}

// Both ends are inclusive, and rows with a NULL key never fall inside. A negative `field` leaves
// out the value filter, and parameters 3 and 4 with it.
QByteArray TableSql::rangeSql(int index, int field, const std::vector<int>& fields) const
{
    const IndexInfo& x = indexes[std::size_t(index)];
    // The second end as the first one is compared with the key.
    QByteArray high = dialect.param(2);
    if (x.collated && !dialect.textKey.isEmpty())
        high = dialect.textKeyOf(high);
    QByteArray sql = columnsSql(fields) + " WHERE " + x.key + " >= " + x.keyParam + " AND " +
                     x.key + " <= " + high;
    if (field >= 0) {
        // Trimmed only where the text is not the value itself and of another length: the
        // usual row of another value is told apart at once.
        const QByteArray text = "coalesce(" + dialect.quote(def.fields[std::size_t(field)].name) +
                                ", '')",
                         value = "CAST(" + dialect.param(3) + " AS TEXT)";
        QByteArray trimmed = dialect.trimmed;
        trimmed.replace("%1", text).replace("%2", "CAST(" + dialect.param(4) + " AS TEXT)");
        // For the value "abc", a stored "abc " differs in length and matches after trimming, while
        // "abd" has the same length and fails without it. Parameter 3 itself is not trimmed, and a
        // NULL field counts as empty text.
        sql += " AND (" + text + " = " + value + " OR (length(" + text + ") <> length(" + value +
               ") AND " + trimmed + " = " + value + "))";
    }
    return sql + x.orderBy;
}

const QString& blankCharacters()
{
    static const QString blanks = [] {
        QString s;
        // The counter is wider than 16 bits on purpose: a char16_t would wrap at 0xFFFF and the
        // loop would never end. The text is built once, on the first call.
        for (unsigned c = 0; c <= 0xFFFF; ++c)
            if (QChar(char16_t(c)).isSpace())
                s += QChar(char16_t(c));
        return s;
    }();
    return blanks;
}

void checkRange(const KeyRange& range)
{
    // Only the presence of the ends is checked; a low end above the high one passes and simply
    // selects no rows.
    if (!range.low.isValid() || !range.high.isValid())
        throw std::invalid_argument("walkRange: a range needs both ends");
}

// The seeks are listed nearest rows first, so running them in turn keeps the walk in order. Going
// back from a NULL key needs one seek, since nothing sorts below NULL; going back from another key
// must finish with the NULL rows, which SeekPriorLt cannot see.
std::vector<Seek> stepPlan(const IndexInfo& index, Direction dir, bool fromRow, bool nullKey)
{
    const bool forward = dir == Direction::Forward;
    if (!fromRow)
        return {forward ? SeekFirst : SeekLast};
    if (index.keyField < 0)
        return {forward ? SeekNextEq : SeekPriorEq};
    if (nullKey)
        return forward ? std::vector<Seek>{SeekNullNext, SeekNotNullFirst}
                       : std::vector<Seek>{SeekNullPrior};
    return forward ? std::vector<Seek>{SeekNextEq, SeekNextGt}
                   : std::vector<Seek>{SeekPriorEq, SeekPriorLt, SeekNullLast};
}

void stepThrough(const IndexInfo& index, const StoredRow* from, Direction dir, int n,
                 std::vector<StoredRow>& out,
                 const std::function<void(Seek which, bool batch, std::size_t wanted)>& seek)
{
    // The target counts rows already in `out`, which are kept. With 2 rows there and n = 10 it is
    // 12; if the first seek adds 3, the next is asked for 7. Ending short of the target means the
    // walk reached the end of the order.
    const std::size_t wanted = out.size() + std::size_t(n);
    for (Seek which : stepPlan(index, dir, from != nullptr, from && !from->key.isValid())) {
        seek(which, n > 1, wanted - out.size());
        if (out.size() >= wanted)
            return;
    }
}

QVariant nearestKey(const QString& value, FieldType type)
{
    // As the field would take the text; an identity key as any integer.
    return fromText(value, type == FieldType::AutoInc ? FieldType::Integer : type, "");
}

} // namespace store::detail
