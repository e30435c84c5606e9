#include "replacement.h"

#include "engine.h"
#include "errors.h"
#include "table.h"
#include "values.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace store {

namespace {

// Every stored row's values, in the primary order.
void readAll(Engine& engine, std::vector<std::vector<QVariant>>& out)
{
    constexpr int kBatch = 1000;
    std::vector<StoredRow> batch;
    StoredRow last;
    for (bool first = true;; first = false) {
        batch.clear();
        engine.step(0, first ? nullptr : &last, Direction::Forward, kBatch, batch);
        for (StoredRow& row : batch)
            out.push_back(std::move(row.values));
        if (int(batch.size()) < kBatch)
            return;
        last = std::move(batch.back());
    }
}

} // namespace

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
    // (An engine may take the right to write at the start of the transaction or only when
    // the table is emptied: both are tried again until the deadline.) The rows are handed to
    // `before` once the table is had.
    const QDeadlineTimer deadline(waitMs);
    std::vector<std::vector<QVariant>> held;
    for (;;) {
        bool busy = true; // a failure now is the other program's write
        try {
            d->engine->beginWrite();
            d->writing = true;
            busy = false;
            held.clear();
            if (before)
                readAll(*d->engine, held);
            busy = true;
            d->engine->empty();
            break;
        } catch (const StoreError&) {
            if (d->writing)
                d->engine->rollbackWrite();
            d->writing = false;
            if (!busy || deadline.hasExpired())
                throw;
            QThread::msleep(100);
        }
    }
    for (const auto& values : held)
        before(values);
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
