#include "query.h"

#include "ddl.h"
#include "errors.h"
#include "sqlite.h"
#include "values.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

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

    QVariant valueAt(int i) const
    {
        if (pos < rows.size())
            return rows[pos][std::size_t(i)];
        return {};
    }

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
    if (!QFileInfo(path).isFile())
        throw StoreError(
            QStringLiteral("Не найден файл таблицы %1.").arg(QDir::toNativeSeparators(path)));

    std::vector<std::vector<QVariant>> rows;
    if (n != 0) {
        const QByteArray id = identityColumn(def);
        QByteArray sql = "SELECT ";
        for (std::size_t i = 0; i < def.fields.size(); ++i)
            sql += (i ? ", " : "") + quoted(def.fields[i].name);
        sql += " FROM " + quoted(def.name) + " WHERE " +
               (id == "rowid" ? id : quoted(id.constData())) + " = ?1";

        // A connection of its own for this one row, closed before returning.
        sqlite3* db = openConnection(path, file, true);
        sqlite3_stmt* s = nullptr;
        try {
            int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr);
            if (rc != SQLITE_OK)
                raise(db, rc, file);
            sqlite3_bind_int64(s, 1, n);
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                std::vector<QVariant> row(def.fields.size());
                for (std::size_t i = 0; i < def.fields.size(); ++i)
                    row[i] = readColumn(s, int(i), def.fields[i].type);
                rows.push_back(std::move(row));
            }
            if (rc != SQLITE_DONE)
                raise(db, rc, file);
        } catch (...) {
            sqlite3_finalize(s);
            closeConnection(db);
            throw;
        }
        sqlite3_finalize(s);
        closeConnection(db);
    }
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
