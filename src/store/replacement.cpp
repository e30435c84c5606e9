#include "replacement.h"

#include "errors.h"
#include "sqlite.h"
#include "table.h"
#include "values.h"

#include <QDir>
#include <sqlite3.h>

namespace store {

struct Replacement::Impl
{
    const TableDef* def = nullptr;
    QString file;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    bool open = false; ///< the transaction is running

    ~Impl()
    {
        if (insert)
            sqlite3_finalize(insert);
        if (open)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        detail::closeConnection(db);
    }
};

Replacement::Replacement(const QString& dir, TableId id, int waitMs) : d(std::make_unique<Impl>())
{
    d->def = &tableDef(id);
    d->file = QString::fromLatin1(d->def->file);
    {
        // The file is checked (and brought to the current layout) the way every open does.
        Table check(id);
        check.setDirectory(dir);
        check.open();
    }
    d->db = detail::openConnection(QDir(dir).filePath(d->file), d->file, false);
    sqlite3_busy_timeout(d->db, waitMs);
    detail::exec(d->db, "PRAGMA synchronous=FULL", d->file);
    detail::exec(d->db, "PRAGMA journal_mode=DELETE", d->file);
    detail::exec(d->db, "BEGIN IMMEDIATE", d->file);
    d->open = true;
    detail::exec(d->db, ("DELETE FROM " + detail::quoted(d->def->name)).constData(), d->file);

    QByteArray sql = "INSERT INTO " + detail::quoted(d->def->name) + " (";
    QByteArray params;
    for (const auto& f : d->def->fields) {
        if (f.type == FieldType::AutoInc)
            continue;
        if (!params.isEmpty()) {
            sql += ", ";
            params += ", ";
        }
        sql += detail::quoted(f.name);
        params += "?";
    }
    sql += ") VALUES (" + params + ")";
    const int rc = sqlite3_prepare_v2(d->db, sql.constData(), int(sql.size()), &d->insert, nullptr);
    if (rc != SQLITE_OK)
        detail::raise(d->db, rc, d->file);
}

Replacement::~Replacement() = default;

void Replacement::add(const std::vector<QVariant>& values)
{
    const auto& fields = d->def->fields;
    if (!d->open || values.size() != fields.size())
        throw StoreError(QStringLiteral("Таблица %1 не приняла запись.").arg(d->file));
    const detail::StmtUse use(d->insert);
    int p = 1;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].type != FieldType::AutoInc)
            detail::bindValue(d->insert, p++,
                              detail::fromVariant(values[i], fields[i].type, fields[i].name),
                              fields[i].type);
    const int rc = sqlite3_step(d->insert);
    if (rc != SQLITE_DONE)
        detail::raise(d->db, rc, d->file);
}

void Replacement::commit()
{
    if (!d->open)
        throw StoreError(QStringLiteral("Таблица %1 не приняла запись.").arg(d->file));
    const int rc = sqlite3_exec(d->db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        detail::raise(d->db, rc, d->file); // still open: the destructor rolls back
    d->open = false;
}

} // namespace store
