/*
 * Fetches at most one row of a table by its identity and serves it as a dataset with a cursor.
 * open() copies the row out of an engine that lives only for that call, so the accessors read
 * memory and hold no file. Each accessor first resolves the field name through Impl, then converts
 * the value by its declared type. close() drops the row but keeps the table's definition, so names
 * still resolve afterwards and the values read as null.
 */
#include "query.h"

#include "engine.h"
#include "errors.h"
#include "values.h"

#include <QDir>

namespace store {

using namespace detail;

struct Query::Impl
{
    QString dir;
    const TableDef* def = nullptr;
    bool open = false;
    std::vector<std::vector<QVariant>> rows;
    std::size_t pos = 0;

    int fieldIndex(const QString& name) const
    {
        if (!def)
            return -1;
        for (std::size_t i = 0; i < def->fields.size(); ++i)
            if (name.compare(QLatin1String(def->fields[i].name), Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    int fieldOrThrow(const QString& name) const
    {
        int i = fieldIndex(name);
        if (i < 0)
            throw StoreError(QStringLiteral("В запросе нет поля %1.").arg(name));
        return i;
    }

    // Off the row (closed, nothing found, or after next()) this is an invalid QVariant, which
    // isNull() reports as null.
    QVariant valueAt(int i) const
    {
        if (pos < rows.size())
            return rows[pos][std::size_t(i)];
        return {};
    }

    // Needs an index from fieldOrThrow(), which throws while no table has been opened and def is
    // still null.
    FieldType typeAt(int i) const { return def->fields[std::size_t(i)].type; }
};

Query::Query(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

Query::~Query() = default;

void Query::setDirectory(const QString& dir)
{
    d->dir = dir;
}

QString Query::directory() const
{
    return d->dir;
}

void Query::open(TableId table, qint64 n)
{
    close();
    const TableDef& def = tableDef(table);
    const QString file = QString::fromLatin1(def.file);
    const QString path = d->dir.isEmpty() ? file : QDir(d->dir).filePath(file);

    // The table's engine for this one row, closed before returning.
    std::vector<std::vector<QVariant>> rows;
    auto engine = makeEngine(def, d->dir);
    engine->open(path, false);
    StoredRow row;
    if (n != 0 && engine->fetch(0, n, row))
        rows.push_back(std::move(row.values));
    engine->close();
    // The members are set only after the engine has closed: a failure above leaves the query
    // closed and empty, as close() left it.
    d->def = &def;
    d->rows = std::move(rows);
    d->pos = 0;
    d->open = true;
}

void Query::close()
{
    d->open = false;
    d->rows.clear();
    d->pos = 0;
}

bool Query::isOpen() const
{
    return d->open;
}

void Query::first()
{
    d->pos = 0;
}

// Stops one past the last row: with one row, pos goes from 0 to 1, eof() turns true and further
// calls change nothing.
void Query::next()
{
    if (d->pos < d->rows.size())
        ++d->pos;
}

bool Query::eof() const
{
    return d->pos >= d->rows.size();
}

int Query::recordCount() const
{
    return int(d->rows.size());
}

bool Query::isEmpty() const
{
    return d->rows.empty();
}

QString Query::text(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    return asText(d->valueAt(i), d->typeAt(i));
}

int Query::integer(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    return asInteger(d->valueAt(i), d->typeAt(i), d->def->fields[std::size_t(i)].name);
}

QDate Query::date(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    return asDate(d->valueAt(i), d->typeAt(i), d->def->fields[std::size_t(i)].name);
}

bool Query::isNull(const QString& field) const
{
    return !d->valueAt(d->fieldOrThrow(field)).isValid();
}

bool Query::hasField(const QString& field) const
{
    return d->fieldIndex(field) >= 0;
}

} // namespace store
