// The dataset over one table: states, events, fields, navigation, nearest-key search,
// bookmarks, post and delete. How rows are stored and reached is the engine's (engine.h);
// the grids' whole orders are the order cache's (orders.h). Over 900 lines, on purpose: every
// method here reads and writes the one state of the dataset (current row, pending row, state,
// what the others' changes left to reread), and splitting them would only spread that state
// over headers. The grid side (Impl::Grid, at the end) is the part that could move first.

#include "table.h"

#include "engine.h"
#include "gridrows.h"
#include "orders.h"
#include "seek.h"
#include "values.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace store {

using namespace detail;

namespace {

using Row = StoredRow;

// Rows that next() reads at once at most while a walk goes on: doubled from one with each batch
// the walk uses up.
constexpr int kRowsAhead = 64;

} // namespace

struct Table::Impl
{
    Table* q;
    TableId tid;
    const TableDef* def;
    QString file; // "Plat.db", for messages
    QString dir;
    bool exclusive = false;

    std::unique_ptr<Engine> engine;
    std::unique_ptr<OrderCache> orders; // while open
    bool open = false;
    QTimer othersTimer;   // while open on an engine that hears of the writes of others
    int othersMissed = 0; // the rereads for them that failed in a row, the last at othersFailedAt
    QElapsedTimer othersFailedAt;

    std::vector<QLatin1String> fieldNames; // of def->fields, measured once
    // The positions of the names as declared, by a hash of their characters (open addressing,
    // -1 for a free slot): a walk that reads every field asks for each name once a row.
    std::vector<int> byName;
    mutable std::vector<QString> asked; // by field: the name it was last found by
    // A walk asks for the fields in the same order row after row: the field asked for after
    // each one last time is tried first.
    mutable std::vector<int> askedNext;
    mutable int lastAsked = -1;
    std::vector<IndexInfo> indexes;
    int active = 0;

    State state = State::Inactive;
    Row cur;
    std::vector<QVariant> buf;
    bool modified = false;
    // The row being edited was found deleted by a save: the next save stores it anew.
    bool gone = false;
    // A number proposed for the row being inserted: field position (-1: none) and value.
    bool transacting = false; // inside transact()
    int proposedField = -1;
    QVariant proposed;

    // Stores the pending row as a new one, a proposed number still held made free first.
    qint64 insertPending()
    {
        if (proposedField < 0 || buf[std::size_t(proposedField)] != proposed)
            return engine->insert(buf);
        const bool own = !engine->inTransaction();
        if (own)
            engine->beginWrite();
        try {
            const int n = engine->freeNumber(proposedField, proposed.toInt());
            buf[std::size_t(proposedField)] = QVariant(qlonglong(n));
            const qint64 id = engine->insert(buf);
            if (own)
                engine->commitWrite();
            return id;
        } catch (...) {
            if (own)
                engine->rollbackWrite();
            buf[std::size_t(proposedField)] = proposed;
            throw;
        }
    }
    bool bof = true, eof = true;

    // The rows that follow `after` in index `index`, read in the state `stamp`: next()
    // serves them while the stored table keeps that state.
    struct Ahead
    {
        std::vector<Row> rows;
        std::size_t pos = 0;
        qint64 after = 0;
        int index = -1;
        int size = 0; // rows asked for by the last read
        Stamp stamp;
        bool kept = false; // the stamp is known: the rows may be served
    } ahead;

    struct Grid final : GridRows
    {
        Impl* d;
        explicit Grid(Impl* impl) : d(impl) {}
        std::vector<qint64> identities() const override;
        bool edge(int n, GridEdge& out) const override;
        bool orderReady() const override;
        std::vector<std::pair<qint64, QStringList>>
        rowTexts(const std::vector<qint64>& ids, const std::vector<int>& fields) const override;
        std::size_t positionAmong(qint64 id, const std::vector<qint64>& ordered) const override;
        bool comesBefore(qint64 a, qint64 b) const override;
    } grid{this};

    Impl(Table* t, TableId id)
        : q(t), tid(id), def(&tableDef(id)), file(QString::fromLatin1(def->file)),
          engine(makeEngine(*def)), indexes(indexOrders(*def))
    {
        for (const auto& f : def->fields)
            fieldNames.emplace_back(f.name);
        std::size_t width = 16;
        while (width < 2 * fieldNames.size())
            width *= 2;
        byName.assign(width, -1);
        asked.resize(fieldNames.size());
        askedNext.assign(fieldNames.size(), -1);
        for (std::size_t i = 0; i < fieldNames.size(); ++i) {
            std::size_t at = nameHash(fieldNames[i]) & (width - 1);
            while (byName[at] >= 0)
                at = (at + 1) & (width - 1);
            byName[at] = int(i);
        }
    }

    // The length and three characters of a name: enough to tell a table's fields apart mostly.
    template <typename Name> static std::size_t nameHash(const Name& name)
    {
        const qsizetype n = name.size();
        if (n == 0)
            return 0;
        std::size_t h = std::size_t(n);
        h = h * 31 + QChar(name[0]).unicode();
        h = h * 31 + QChar(name[n / 2]).unicode();
        h = h * 31 + QChar(name[n - 1]).unicode();
        return h;
    }

    const IndexInfo& ix() const { return indexes[std::size_t(active)]; }

    // --- reading ----------------------------------------------------------------------------

    // The first (last) row of the active order into `out`; false when there is none.
    bool end(Direction dir, Row& out)
    {
        std::vector<Row> rows;
        engine->step(active, nullptr, dir, 1, rows);
        if (rows.empty())
            return false;
        out = std::move(rows.front());
        return true;
    }

    // The row after (before) `from` in the active order.
    bool neighbour(const Row& from, Direction dir, Row& out)
    {
        std::vector<Row> rows;
        engine->step(active, &from, dir, 1, rows);
        if (rows.empty())
            return false;
        out = std::move(rows.front());
        return true;
    }

    bool fetchById(qint64 id, Row& out) { return engine->fetch(active, id, out); }

    // The first row from where row `id` holding `values` stands (or would) in the active
    // order, else the last row; none in an empty table.
    Row near(qint64 id, const std::vector<QVariant>& values)
    {
        const QVariant key =
            ix().keyField < 0 ? QVariant(qlonglong(id)) : values[std::size_t(ix().keyField)];
        Row r;
        if (key.isValid() && !key.isNull() ? engine->nearest(active, key, r)
                                           : end(Direction::Forward, r))
            return r;
        r = Row();
        end(Direction::Backward, r);
        return r;
    }

    // Others changed the stored table: what is shown is read anew.
    void othersWrote();

    void close()
    {
        othersTimer.stop();
        othersMissed = 0;
        // The order cache's thread reads the engine's state: it goes first.
        orders.reset();
        ahead = Ahead();
        engine->close();
        open = false;
    }

    // --- state ------------------------------------------------------------------------------

    void checkOpen() const
    {
        if (!open)
            throw StoreError(QStringLiteral("Таблица %1 не открыта.").arg(file));
    }

    void checkEditing() const
    {
        checkOpen();
        if (state != State::Edit && state != State::Insert)
            throw StoreError(
                QStringLiteral("Таблица %1 не в режиме редактирования или вставки.").arg(file));
    }

    bool pending() const { return state == State::Edit || state == State::Insert; }

    // Posted if a field changed, else cancelled.
    void endPending()
    {
        if (!pending())
            return;
        if (modified)
            q->post();
        else
            q->cancel();
    }

    void setState(State s)
    {
        if (state == s)
            return;
        state = s;
        emit q->stateChanged(s);
    }

    int fieldIndex(const QString& name) const
    {
        if (lastAsked >= 0) {
            const int guess = askedNext[std::size_t(lastAsked)];
            if (guess >= 0 && !name.isEmpty() &&
                asked[std::size_t(guess)].constData() == name.constData() &&
                asked[std::size_t(guess)].size() == name.size())
                return lastAsked = guess;
        }
        const int i = lookUp(name);
        if (i >= 0) {
            if (lastAsked >= 0)
                askedNext[std::size_t(lastAsked)] = i;
            lastAsked = i;
        }
        return i;
    }

    int lookUp(const QString& name) const
    {
        // Callers mostly spell the name as declared: that is looked for first.
        const std::size_t mask = byName.size() - 1;
        for (std::size_t at = nameHash(name) & mask; byName[at] >= 0; at = (at + 1) & mask) {
            const std::size_t i = std::size_t(byName[at]);
            const QLatin1String f = fieldNames[i];
            if (f.size() != name.size())
                continue;
            // The very string that found this field last time needs no comparing.
            if (asked[i].constData() == name.constData() && !name.isEmpty())
                return int(i);
            const QChar* c = name.constData();
            const char* l = f.data();
            const char* const lend = l + f.size();
            while (l < lend && c->unicode() == uchar(*l)) {
                ++c;
                ++l;
            }
            if (l == lend) {
                // Kept only when the string owns its characters: then they stay as they are
                // while held here (raw data may be changed or freed under the string).
                if (name.data_ptr().isMutable())
                    asked[i] = name;
                return int(i);
            }
        }
        for (std::size_t i = 0; i < fieldNames.size(); ++i) {
            const QLatin1String f = fieldNames[i];
            if (f.size() == name.size() && name.compare(f, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }

    int indexOrThrow(const QString& name) const
    {
        for (std::size_t i = 0; i < indexes.size(); ++i)
            if (indexes[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        throw StoreError(QStringLiteral("В таблице %1 нет индекса %2.").arg(file, name));
    }

    int fieldOrThrow(const QString& name) const
    {
        int i = fieldIndex(name);
        if (i < 0)
            throw StoreError(QStringLiteral("В таблице %1 нет поля %2.").arg(file, name));
        return i;
    }

    // The value a read sees: the pending row while editing, else the current row.
    const QVariant& valueAt(int i) const
    {
        static const QVariant none;
        if (pending())
            return buf[std::size_t(i)];
        if (cur.valid)
            return cur.values[std::size_t(i)];
        return none;
    }

    void write(int i, QVariant v)
    {
        buf[std::size_t(i)] = std::move(v);
        modified = true;
        emit q->fieldChanged(QLatin1String(def->fields[std::size_t(i)].name));
    }
};

Table::Table(TableId id, QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this, id))
{
    connect(&d->othersTimer, &QTimer::timeout, this, [this] {
        // A reread that failed (the server went away) is tried again on the next tick, which
        // connects anew: the others' changes still arrive once the server is back. Failing
        // again, it waits a few seconds between tries (each may wait for a server out of reach).
        const bool missed = d->othersMissed > 0 &&
                            (d->othersMissed == 1 || d->othersFailedAt.hasExpired(3000));
        try {
            if (d->open && (d->engine->othersChanged() || missed)) {
                d->othersWrote();
                d->othersMissed = 0;
            }
        } catch (const std::exception&) {
            ++d->othersMissed;
            d->othersFailedAt.start();
        }
    });
}

Table::~Table()
{
    d->close();
}

const TableDef& Table::def() const
{
    return *d->def;
}

TableId Table::id() const
{
    return d->tid;
}

void Table::setDirectory(const QString& dir)
{
    if (d->open)
        throw StoreError(
            QStringLiteral("Папку таблицы %1 нельзя сменить, пока она открыта.").arg(d->file));
    d->dir = dir;
}

QString Table::directory() const
{
    return d->dir;
}

QString Table::filePath() const
{
    if (d->dir.isEmpty())
        return d->file;
    return QDir(d->dir).filePath(d->file);
}

void Table::setExclusive(bool exclusive)
{
    if (d->open)
        throw StoreError(
            QStringLiteral("Режим доступа к таблице %1 нельзя сменить, пока она открыта.")
                .arg(d->file));
    d->exclusive = exclusive;
}

bool Table::isExclusive() const
{
    return d->exclusive;
}

void Table::Impl::othersWrote()
{
    // What is shown is read anew; a pending row stays as the user typed it.
    ahead = Ahead();
    if (!pending() && cur.valid) {
        Row r;
        if (!fetchById(cur.id, r) && !neighbour(cur, Direction::Forward, r)) {
            r = Row();
            if (!neighbour(cur, Direction::Backward, r))
                r = Row();
        }
        cur = std::move(r);
        bof = eof = !cur.valid;
    } else if (!pending()) {
        end(Direction::Forward, cur);
        bof = true;
        eof = !cur.valid;
    }
    emit q->rowsChanged();
    if (!pending())
        emit q->currentChanged();
}

void Table::open()
{
    if (d->open)
        return;
    try {
        d->engine = makeEngine(*d->def, d->dir);
        d->engine->open(filePath(), d->exclusive);
        if (d->engine->hearsOthers())
            d->othersTimer.start(250);
        d->open = true;
        std::vector<bool> named;
        for (const auto& x : d->indexes)
            named.push_back(!x.name.isEmpty());
        d->orders = std::make_unique<OrderCache>(*d->engine, std::move(named));
        d->active = 0;
        const QString initial = QString::fromLatin1(d->def->initialIndex);
        for (std::size_t i = 0; i < d->indexes.size(); ++i)
            if (d->indexes[i].name.compare(initial, Qt::CaseInsensitive) == 0)
                d->active = int(i);
        d->cur = Row();
        d->end(Direction::Forward, d->cur);
    } catch (...) {
        d->cur = Row();
        d->close();
        throw;
    }
    d->bof = true;
    d->eof = !d->cur.valid;
    d->modified = false;
    d->setState(State::Browse);
    emit rowsChanged();
    emit currentChanged();
}

void Table::close()
{
    if (!d->open)
        return;
    d->close();
    d->cur = Row();
    d->buf.clear();
    d->modified = false;
    d->bof = d->eof = true;
    d->setState(State::Inactive);
    emit rowsChanged();
    emit currentChanged();
}

bool Table::isOpen() const
{
    return d->open;
}

State Table::state() const
{
    return d->state;
}

// --- indexes and navigation -------------------------------------------------------------------

void Table::setIndex(const QString& indexName)
{
    d->checkOpen();
    const int found = d->indexOrThrow(indexName);
    d->endPending();
    if (found == d->active)
        return;
    d->active = found;
    // The same row under the new order: reread it for its key.
    if (d->cur.valid) {
        Row r;
        if (!d->fetchById(d->cur.id, r)) {
            r = Row();
            d->end(Direction::Forward, r);
        }
        d->cur = std::move(r);
    }
    emit rowsChanged();
    emit currentChanged();
}

QString Table::indexName() const
{
    return d->ix().name;
}

void Table::first()
{
    d->checkOpen();
    d->endPending();
    Row r;
    d->end(Direction::Forward, r);
    d->cur = std::move(r);
    d->bof = true;
    d->eof = !d->cur.valid;
    emit currentChanged();
}

void Table::last()
{
    d->checkOpen();
    d->endPending();
    Row r;
    d->end(Direction::Backward, r);
    d->cur = std::move(r);
    d->eof = true;
    d->bof = !d->cur.valid;
    emit currentChanged();
}

void Table::next()
{
    d->checkOpen();
    d->endPending();
    if (!d->cur.valid) {
        d->eof = d->bof = true;
        return;
    }
    // A walk reads the rows ahead in growing batches and serves them while the file stays
    // as it was when they were read; any write, of this program or another, changes it.
    auto& a = d->ahead;
    const bool walking = a.index == d->active && a.after == d->cur.id;
    Stamp now;
    const bool known = d->engine->stamp(now);
    // The row served changes places with the current one, whose storage the engine gets back
    // with the next batch.
    bool found = false;
    if (walking && known && a.kept && a.stamp == now && a.pos < a.rows.size()) {
        std::swap(d->cur, a.rows[a.pos++]);
        found = true;
    } else {
        // Twice as many as last time when those were all served; one after a jump, or when a
        // write made the last ones useless.
        const bool usedUp = walking && known && a.kept && a.pos >= a.rows.size();
        const int n = usedUp ? std::min(kRowsAhead, std::max(1, a.size) * 2) : 1;
        std::vector<Row> done = std::move(a.rows);
        a = Impl::Ahead();
        d->engine->recycle(std::move(done));
        d->engine->step(d->active, &d->cur, Direction::Forward, n, a.rows);
        Stamp after;
        a.kept = known && d->engine->stamp(after) && after == now;
        a.stamp = now;
        a.size = n;
        a.index = d->active;
        if (!a.rows.empty()) {
            std::swap(d->cur, a.rows[0]);
            a.pos = 1;
            found = true;
        }
    }
    if (found) {
        a.after = d->cur.id;
        d->bof = d->eof = false;
        emit currentChanged();
    } else {
        a.after = d->cur.id;
        d->eof = true;
    }
}

void Table::prior()
{
    d->checkOpen();
    d->endPending();
    Row r;
    if (d->cur.valid && d->neighbour(d->cur, Direction::Backward, r)) {
        d->cur = std::move(r);
        d->bof = d->eof = false;
        emit currentChanged();
    } else {
        d->bof = true;
        if (!d->cur.valid)
            d->eof = true;
    }
}

bool Table::bof() const
{
    return !d->open || d->bof;
}

bool Table::eof() const
{
    return !d->open || d->eof;
}

int Table::recordCount() const
{
    return d->open ? int(d->engine->count()) : 0;
}

bool Table::isEmpty() const
{
    return !d->open || d->engine->isEmpty();
}

Bookmark Table::bookmark() const
{
    return Bookmark{d->cur.valid ? d->cur.id : 0};
}

void Table::gotoBookmark(const Bookmark& mark)
{
    d->checkOpen();
    if (!mark.isValid())
        throw StoreError(
            QStringLiteral("Закладка таблицы %1 не указывает на запись.").arg(d->file));
    d->endPending();
    Row r;
    if (!d->fetchById(mark.id, r))
        throw StoreError(QStringLiteral("Запись не найдена в таблице %1.").arg(d->file));
    d->cur = std::move(r);
    d->bof = d->eof = false;
    emit currentChanged();
}

void Table::findNearest(const QString& value)
{
    d->checkOpen();
    // The key in the type of the index, converted before anything moves.
    const QVariant key = nearestKey(value, d->ix().keyType);
    if (!key.isValid()) {
        // An empty text stands for the lowest key: the first row.
        first();
        return;
    }
    d->endPending();
    Row r;
    if (!d->engine->nearest(d->active, key, r)) {
        r = Row();
        d->end(Direction::Backward, r);
    }
    d->cur = std::move(r);
    d->bof = d->eof = !d->cur.valid;
    emit currentChanged();
}

void Table::readRange(const RangeQuery& query, const std::vector<int>& fields,
                      const std::function<void(qint64, std::vector<QString>&)>& each) const
{
    d->checkOpen();
    KeyRange range;
    range.index = d->indexOrThrow(query.index);
    const FieldType keyType = d->indexes[std::size_t(range.index)].keyType;
    range.low = nearestKey(query.from, keyType);
    range.high = nearestKey(query.to, keyType);
    if (!range.low.isValid() || !range.high.isValid())
        throw StoreError(
            QStringLiteral("Не указаны границы отбора по индексу %1.").arg(query.index));
    if (!query.field.isEmpty()) {
        range.field = d->fieldOrThrow(query.field);
        range.equals = query.equals;
    }
    std::vector<FieldType> types;
    for (int f : fields) {
        if (f < 0 || std::size_t(f) >= d->def->fields.size())
            throw StoreError(QStringLiteral("В таблице %1 нет поля №%2.").arg(d->file).arg(f));
        types.push_back(d->def->fields[std::size_t(f)].type);
    }
    std::vector<QString> texts(fields.size());
    d->engine->walkRange(range, fields, [&](qint64 id, std::vector<QVariant>& values) {
        for (std::size_t c = 0; c < types.size(); ++c) {
            QVariant& v = values[c];
            // A text is taken out of the value read rather than shared with it.
            if (v.metaType() == QMetaType::fromType<QString>())
                texts[c] = std::move(*static_cast<QString*>(v.data()));
            else
                texts[c] = asText(v, types[c]);
        }
        each(id, texts);
        return true;
    });
}

// --- editing ----------------------------------------------------------------------------------

void Table::insert()
{
    d->checkOpen();
    d->endPending();
    d->buf.assign(d->def->fields.size(), QVariant());
    d->modified = false;
    d->gone = false;
    d->proposedField = -1;
    d->setState(State::Insert);
    emit currentChanged();
    if (afterInsert)
        afterInsert(*this);
}

void Table::edit()
{
    d->checkOpen();
    if (d->pending())
        return;
    if (!d->cur.valid) {
        // Nothing to edit: the engine begins a new row instead.
        insert();
        return;
    }
    d->engine->hold(d->cur.id);
    Row r;
    if (!d->fetchById(d->cur.id, r)) {
        d->engine->release();
        throw RowConflict(
            QStringLiteral("Запись таблицы %1 удалена другой программой.").arg(d->file));
    }
    const bool changed = r.values != d->cur.values;
    // d->cur stays the row as read while the edit lasts: a save writes only over it.
    d->cur = std::move(r);
    d->buf = d->cur.values;
    d->modified = false;
    d->gone = false;
    d->setState(State::Edit);
    if (changed)
        emit currentChanged();
    if (afterEdit)
        afterEdit(*this);
}

void Table::post()
{
    d->checkEditing();
    if (beforePost)
        beforePost(*this);
    if (!d->pending())
        return; // the handler ended the edit itself
    if (d->state == State::Edit && !d->modified) {
        // Nothing was written: the stored row stays as it is.
        d->engine->release();
        d->buf.clear();
        d->setState(State::Browse);
        emit currentChanged();
        return;
    }
    const bool anew = d->gone; // the grids' rows are read again: the old row is gone
    const bool inserted = d->state == State::Insert || anew;
    d->orders->before(inserted ? 0 : d->cur.id);
    qint64 id = d->cur.id;
    if (inserted) {
        id = d->insertPending();
    } else {
        const WriteResult w = d->engine->update(id, d->buf, &d->cur.values);
        Row stored;
        if (w == WriteResult::Changed && d->fetchById(id, stored)) {
            // Another program saved the row meanwhile: said, and the typed row stays pending.
            // Saved again, it goes over what the other program stored (and only over that).
            d->cur = std::move(stored);
            throw RowConflict(QStringLiteral("Запись изменена другим пользователем."));
        }
        if (w != WriteResult::Written) {
            // Deleted meanwhile: saved again, the typed row is stored anew.
            d->gone = true;
            throw RowConflict(
                QStringLiteral("Запись таблицы %1 удалена другой программой.").arg(d->file));
        }
    }
    Row r;
    const bool there = d->fetchById(id, r);
    if (there) {
        d->cur = std::move(r);
        d->orders->after(id, inserted, false);
    } else {
        // Another user deleted the row before it was read back: the row where it stood
        // becomes current, as when the others delete the current row.
        d->orders->clear();
        d->cur = d->near(id, d->buf);
    }
    d->buf.clear();
    d->modified = false;
    d->gone = false;
    d->bof = d->eof = !d->cur.valid;
    d->setState(State::Browse);
    if (!anew && there)
        emit rowChanged(id, inserted, false);
    emit rowsChanged();
    emit currentChanged();
}

void Table::cancel()
{
    if (!d->pending())
        return;
    const bool edited = d->state == State::Edit;
    if (edited)
        d->engine->release();
    d->buf.clear();
    d->modified = false;
    d->gone = false;
    d->setState(State::Browse);
    // The edited row as it is stored now (another program may have changed or deleted it).
    bool reordered = false;
    if (edited && d->cur.valid) {
        Row r;
        if (!d->fetchById(d->cur.id, r)) {
            reordered = true;
            if (!d->neighbour(d->cur, Direction::Forward, r)) {
                r = Row();
                d->neighbour(d->cur, Direction::Backward, r);
            }
        }
        reordered = reordered || r.key != d->cur.key;
        d->cur = std::move(r);
        d->bof = d->eof = !d->cur.valid;
    }
    if (reordered)
        emit rowsChanged();
    emit currentChanged();
}

void Table::remove()
{
    d->checkOpen();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (!d->cur.valid)
        throw StoreError(QStringLiteral("Таблица %1 пуста: удалять нечего.").arg(d->file));
    if (beforeDelete)
        beforeDelete(*this);
    d->orders->before(d->cur.id);
    const bool wrote = d->engine->remove(d->cur.id);
    const qint64 removed = d->cur.id;
    d->orders->after(removed, false, true, wrote);
    // The next row becomes current, else the one before.
    Row r;
    if (!d->neighbour(d->cur, Direction::Forward, r)) {
        r = Row();
        d->neighbour(d->cur, Direction::Backward, r);
    }
    d->cur = std::move(r);
    d->bof = d->eof = !d->cur.valid;
    emit rowChanged(removed, false, true);
    emit rowsChanged();
    emit currentChanged();
}

void Table::emptyTable()
{
    d->checkOpen();
    if (!d->exclusive)
        throw StoreError(
            QStringLiteral("Чтобы очистить таблицу %1, её нужно открыть монопольно.").arg(d->file));
    cancel();
    d->engine->empty();
    d->orders->clear();
    d->cur = Row();
    d->bof = d->eof = true;
    emit rowsChanged();
    emit currentChanged();
}

void Table::transact(const std::function<void()>& work)
{
    d->checkOpen();
    if (d->pending() || d->engine->inTransaction())
        throw StoreError(
            QStringLiteral("Таблица %1: запись одним действием сейчас невозможна.").arg(d->file));
    d->engine->beginWrite();
    // The kept orders and the rows read ahead follow the stored table's stamp, which moves
    // only at the commit: whatever they learnt inside the transaction is dropped at its end.
    auto forget = [this] {
        d->transacting = false;
        d->orders->clear();
        d->ahead = Impl::Ahead();
    };
    d->transacting = true;
    try {
        work();
        if (d->pending())
            cancel();
        d->engine->commitWrite();
    } catch (...) {
        d->engine->rollbackWrite();
        d->buf.clear();
        d->modified = false;
        d->setState(State::Browse);
        forget();
        // The row shown may be one that is gone with the transaction.
        Row r;
        if (!d->cur.valid || !d->fetchById(d->cur.id, r)) {
            d->cur = Row();
            d->end(Direction::Forward, d->cur);
        } else {
            d->cur = std::move(r);
        }
        d->bof = d->eof = !d->cur.valid;
        emit rowsChanged();
        emit currentChanged();
        throw;
    }
    forget();
}

qint64 Table::append(const std::vector<QVariant>& values)
{
    return appendRows({values});
}

qint64 Table::appendRows(const std::vector<std::vector<QVariant>>& rows)
{
    d->checkOpen();
    if (!d->transacting || d->pending())
        throw StoreError(
            QStringLiteral("Таблица %1: запись одним действием сейчас невозможна.").arg(d->file));
    const auto& fields = d->def->fields;
    std::vector<std::vector<QVariant>> stored(rows.size(), std::vector<QVariant>(fields.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < fields.size() && i < rows[r].size(); ++i)
            if (fields[i].type != FieldType::AutoInc)
                stored[r][i] = fromVariant(rows[r][i], fields[i].type, fields[i].name);
    return d->engine->insertMany(stored);
}

bool Table::isModified() const
{
    return d->pending() && d->modified;
}

// --- fields -----------------------------------------------------------------------------------

QString Table::text(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    return asText(d->valueAt(i), d->def->fields[std::size_t(i)].type);
}

int Table::integer(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    const auto& f = d->def->fields[std::size_t(i)];
    return asInteger(d->valueAt(i), f.type, f.name);
}

QDate Table::date(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    const auto& f = d->def->fields[std::size_t(i)];
    return asDate(d->valueAt(i), f.type, f.name);
}

bool Table::isNull(const QString& field) const
{
    return !d->valueAt(d->fieldOrThrow(field)).isValid();
}

bool Table::hasField(const QString& field) const
{
    return d->fieldIndex(field) >= 0;
}

QVariant Table::value(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    return asVariant(d->valueAt(i), d->def->fields[std::size_t(i)].type);
}

void Table::setText(const QString& field, const QString& value)
{
    int i = d->fieldOrThrow(field);
    d->checkEditing();
    const auto& f = d->def->fields[std::size_t(i)];
    d->write(i, fromText(value, f.type, f.name));
}

void Table::proposeNumber(const QString& field, int number)
{
    int i = d->fieldOrThrow(field);
    d->checkEditing();
    const auto& f = d->def->fields[std::size_t(i)];
    if (d->state != State::Insert || f.type != FieldType::Integer)
        throw StoreError(QStringLiteral("Поле %1 таблицы %2 не принимает предложенный номер.")
                             .arg(QLatin1String(f.name), d->file));
    d->proposed = fromInteger(number, f.type, f.name);
    d->proposedField = i;
    d->write(i, d->proposed);
}

void Table::setInteger(const QString& field, int value)
{
    int i = d->fieldOrThrow(field);
    d->checkEditing();
    const auto& f = d->def->fields[std::size_t(i)];
    d->write(i, fromInteger(value, f.type, f.name));
}

void Table::setDate(const QString& field, const QDate& value)
{
    int i = d->fieldOrThrow(field);
    d->checkEditing();
    const auto& f = d->def->fields[std::size_t(i)];
    d->write(i, fromDate(value, f.type, f.name));
}

void Table::setValue(const QString& field, const QVariant& value)
{
    int i = d->fieldOrThrow(field);
    d->checkEditing();
    const auto& f = d->def->fields[std::size_t(i)];
    d->write(i, fromVariant(value, f.type, f.name));
}

int Table::fieldSize(const QString& field) const
{
    const auto& f = d->def->fields[std::size_t(d->fieldOrThrow(field))];
    return f.type == FieldType::Text ? f.size : 0;
}

int Table::fieldIndex(const QString& field) const
{
    return d->fieldIndex(field);
}

// --- grids ------------------------------------------------------------------------------------

const GridRows& gridRows(const Table& table)
{
    return table.d->grid;
}

std::vector<qint64> Table::Impl::Grid::identities() const
{
    if (!d->open)
        return {};
    return d->orders->order(d->active);
}

bool Table::Impl::Grid::edge(int n, GridEdge& out) const
{
    if (!d->open || !d->cur.valid || d->orders->ready(d->active))
        return false;
    ReadScope read(*d->engine);
    const std::size_t total = std::size_t(d->engine->count());
    // The whole order is read meanwhile, whether the rows here will do or not.
    if (!d->orders->readLater(d->active, total))
        return false;
    std::vector<Row> after, before;
    d->engine->step(d->active, &d->cur, Direction::Forward, n, after);
    d->engine->step(d->active, &d->cur, Direction::Backward, n, before);
    const bool atEnd = after.size() < std::size_t(n), atStart = before.size() < std::size_t(n);
    const std::size_t rows = before.size() + 1 + after.size();
    // A commit of another user between the reads: the rows do not add up.
    if ((!atEnd && !atStart) || rows > total || (atEnd && atStart && rows != total))
        return false;
    out.total = total;
    out.offset = atStart ? 0 : total - rows;
    out.ids.clear();
    out.ids.reserve(rows);
    for (auto r = before.rbegin(); r != before.rend(); ++r)
        out.ids.push_back(r->id);
    out.ids.push_back(d->cur.id);
    for (const Row& r : after)
        out.ids.push_back(r.id);
    return true;
}

bool Table::Impl::Grid::orderReady() const
{
    return !d->open || d->orders->ready(d->active);
}

std::vector<std::pair<qint64, QStringList>>
Table::Impl::Grid::rowTexts(const std::vector<qint64>& ids, const std::vector<int>& fields) const
{
    std::vector<std::pair<qint64, QStringList>> out;
    if (!d->open || ids.empty())
        return out;
    auto rows = d->engine->window(ids, fields);
    out.reserve(rows.size());
    for (auto& [id, values] : rows) {
        QStringList texts;
        texts.reserve(qsizetype(fields.size()));
        for (std::size_t c = 0; c < fields.size(); ++c)
            texts.append(asText(values[c], d->def->fields[std::size_t(fields[c])].type));
        out.emplace_back(id, std::move(texts));
    }
    return out;
}

std::size_t Table::Impl::Grid::positionAmong(qint64 id, const std::vector<qint64>& ordered) const
{
    if (!d->open)
        return 0;
    if (d->ix().keyField < 0)
        return std::size_t(std::lower_bound(ordered.begin(), ordered.end(), id) - ordered.begin());
    Engine& e = *d->engine;
    ReadScope read(e);
    QVariant key;
    if (!e.key(d->active, id, key))
        return ordered.size();
    std::size_t lo = 0, hi = ordered.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        QVariant k;
        // A row gone meanwhile counts as before, which keeps the search going.
        if (!e.key(d->active, ordered[mid], k) ||
            e.compare(d->active, k, ordered[mid], key, id) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool Table::Impl::Grid::comesBefore(qint64 a, qint64 b) const
{
    if (!d->open)
        return false;
    QVariant ka, kb;
    if (!d->engine->key(d->active, a, ka) || !d->engine->key(d->active, b, kb))
        return false;
    return d->engine->compare(d->active, ka, a, kb, b) < 0;
}

} // namespace store
