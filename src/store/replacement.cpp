#include "replacement.h"

#include "engine.h"
#include "errors.h"
#include "table.h"
#include "values.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace store {

struct Replacement::Impl
{
    const TableDef* def = nullptr;
    std::unique_ptr<Engine> engine;
    bool writing = false; ///< the transaction is running

    ~Impl()
    {
        if (writing)
            engine->rollbackWrite();
    }
};

Replacement::Replacement(const QString& dir, TableId id, int waitMs, const Visitor& before)
    : d(std::make_unique<Impl>())
{
    d->def = &tableDef(id);
    const QString path = QDir(dir).filePath(QString::fromLatin1(d->def->file));
    {
        // The file is checked (and brought to the current layout) the way every open does.
        Table check(id);
        check.setDirectory(dir);
        check.open();
    }
    d->engine = makeEngine(*d->def, dir);
    d->engine->open(path, false);
    // Another program writing the table is waited for, then refused with the engine's text.
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        try {
            d->engine->beginWrite();
            break;
        } catch (const StoreError&) {
            if (deadline.hasExpired())
                throw;
            QThread::msleep(100);
        }
    }
    d->writing = true;
    if (before) {
        constexpr int kBatch = 1000;
        std::vector<StoredRow> batch;
        StoredRow last;
        bool more = true;
        for (bool first = true; more; first = false) {
            batch.clear();
            d->engine->step(0, first ? nullptr : &last, Direction::Forward, kBatch, batch);
            for (const StoredRow& row : batch)
                before(row.values);
            more = int(batch.size()) == kBatch;
            if (more)
                last = std::move(batch.back());
        }
    }
    d->engine->empty();
}

Replacement::~Replacement() = default;

void Replacement::add(const std::vector<QVariant>& values)
{
    const auto& fields = d->def->fields;
    if (!d->writing || values.size() != fields.size())
        throw StoreError(
            QStringLiteral("Таблица %1 не приняла запись.").arg(QLatin1String(d->def->file)));
    std::vector<QVariant> stored(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].type != FieldType::AutoInc)
            stored[i] = detail::fromVariant(values[i], fields[i].type, fields[i].name);
    d->engine->insert(stored);
}

void Replacement::commit()
{
    if (!d->writing)
        throw StoreError(
            QStringLiteral("Таблица %1 не приняла запись.").arg(QLatin1String(d->def->file)));
    d->engine->commitWrite(); // raises with the transaction still open: the destructor rolls back
    d->writing = false;
}

} // namespace store
