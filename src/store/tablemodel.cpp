#include "tablemodel.h"

#include "errors.h"
#include "gridrows.h"
#include "rowmap.h"

#include <QCache>
#include <QHash>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>

namespace store {

namespace {

constexpr int kWindow = 16;         // rows read together (about one screen)
constexpr int kCachedWindows = 256; // windows kept (4096 rows)
constexpr int kRetryMs = 1000;      // a failed read is tried again after this, doubled
constexpr int kRetryMaxMs = 16000;  // while they keep failing up to this
// A grid first shown at an end of a long order shows this many rows on either side of the
// current one while the whole order is read on the table's thread, looked for this often.
constexpr int kEdgeRows = 128;
constexpr int kEdgeCheckMs = 50;

struct Window
{
    std::vector<QStringList> rows; // display texts by row inside the window, then column
};

} // namespace

struct TableModel::Impl
{
    TableModel* q;
    DataSource* source = nullptr;
    QList<GridColumn> columns;
    std::vector<int> fields; // position of each column's field; -1 when the table lacks it
    QList<QMetaObject::Connection> connections;

    // The rows in index order, read on first need. While `edge`, only the rows of `ids` are
    // known, at `offset` of the `total` rows, and the whole order is being read.
    mutable bool loaded = false;
    mutable std::vector<qint64> ids;
    mutable bool edge = false;
    mutable std::size_t total = 0, offset = 0;
    mutable QTimer edgeCheck;
    mutable std::vector<int> rowOfDense; // identity -> row, when identities are dense
    mutable detail::RowMap rowOfSparse; // identity -> row, otherwise
    // Rows from here on may stand elsewhere than the two maps say: one-row changes move the rows
    // after them, and the maps are put right only when a moved row is asked for.
    mutable std::size_t movedFrom = kNotMoved;
    static constexpr std::size_t kNotMoved = std::size_t(-1);
    mutable int searches = 0; // rows looked for by identity since the maps were last put right
    static constexpr int kSearchesBeforeMapping = 4;
    mutable QCache<int, Window> windows{kCachedWindows};
    int lastRow = -2;
    bool skipReload = false; // the last one-row change was applied in place
    // A one-row change is being applied: the rows a view's current index passes over meanwhile
    // are not chosen by the user, and the table's current row stays.
    bool applying = false;
    // The reads fail: told once, and everything is read again after a moment.
    mutable bool failing = false;
    mutable bool retrying = false;
    mutable int retryMs = kRetryMs;

    Table* table() const { return source ? source->table() : nullptr; }

    // A read that failed: the user is told (once while they keep failing, and not from inside
    // the view's call), and the model is read anew a moment later (later each time while they
    // keep failing).
    void failed(const StoreError& e) const
    {
        const bool again = failing;
        if (!failing) {
            failing = true;
            const QString message = e.message();
            TableModel* model = q;
            QTimer::singleShot(0, model, [model, message] { emit model->readFailed(message); });
        }
        if (!retrying) {
            retrying = true;
            retryMs = again ? std::min(retryMs * 2, kRetryMaxMs) : kRetryMs;
            TableModel* model = q;
            Impl* self = const_cast<Impl*>(this);
            QTimer::singleShot(retryMs, model, [self] {
                self->retrying = false;
                self->reset();
            });
        }
    }

    void resolveFields()
    {
        fields.clear();
        for (const auto& c : columns)
            fields.push_back(table() ? table()->fieldIndex(c.field) : -1);
    }

    void ensureLoaded() const
    {
        if (loaded)
            return;
        loaded = true;
        Table* t = table();
        GridEdge e;
        try {
            if (t && t->isOpen() && gridRows(*t).edge(kEdgeRows, e)) {
                clearRows();
                edge = true;
                total = e.total;
                offset = e.offset;
                ids = std::move(e.ids);
                rowOfSparse.reserve(ids.size());
                for (std::size_t r = 0; r < ids.size(); ++r)
                    rowOfSparse.insert(ids[r], int(offset + r));
                edgeCheck.start(kEdgeCheckMs);
                failing = false;
                return;
            }
        } catch (const StoreError& e) {
            clearRows();
            failed(e);
            return;
        }
        loadWhole();
    }

    void clearRows() const
    {
        edge = false;
        edgeCheck.stop();
        ids.clear();
        rowOfDense.clear();
        rowOfSparse.clear();
        movedFrom = kNotMoved;
        searches = 0;
        windows.clear();
    }

    // Every row of the order: read now, or taken from the thread that read it.
    void loadWhole() const
    {
        clearRows();
        Table* t = table();
        if (!t || !t->isOpen())
            return;
        try {
            ids = gridRows(*t).identities();
        } catch (const StoreError& e) {
            ids.clear();
            failed(e);
            return;
        }
        failing = false;
        qint64 maxId = 0;
        for (qint64 id : ids)
            maxId = std::max(maxId, id);
        if (maxId <= qint64(ids.size()) * 4 + 1024)
            rowOfDense.assign(std::size_t(maxId) + 1, -1);
        // The maps are filled when rows are looked for by identity often enough; the current
        // row of an order just read is found by a search.
        movedFrom = 0;
    }

    // The rows at the edge make way for the whole order; a row count that came out otherwise
    // (another user's commit between the reads) is shown anew at once after.
    void completeEdge() const
    {
        if (!edge)
            return;
        const std::size_t shown = total;
        loadWhole();
        if (ids.size() != shown) {
            Impl* self = const_cast<Impl*>(this);
            QTimer::singleShot(0, q, [self] { self->reset(); });
        }
    }

    std::size_t rowCount() const
    {
        ensureLoaded();
        return edge ? total : ids.size();
    }

    bool known(std::size_t row) const
    {
        return edge ? row >= offset && row < offset + ids.size() : row < ids.size();
    }

    // The identity at `row` (of a loaded model); 0 while it is not known.
    qint64 knownId(std::size_t row) const
    {
        if (!known(row))
            return 0;
        return edge ? ids[row - offset] : ids[row];
    }

    // The identity at `row`, the whole order read first when it is not known yet; 0 for no row.
    qint64 idAt(std::size_t row) const
    {
        ensureLoaded();
        if (edge && !known(row))
            completeEdge();
        return knownId(row);
    }

    int rowOf(qint64 id) const
    {
        ensureLoaded();
        if (edge) {
            const int row = rowOfSparse.value(id);
            if (row >= 0)
                return row;
            completeEdge();
        }
        const int row = mapped(id);
        if (row >= 0 && std::size_t(row) < ids.size() && ids[std::size_t(row)] == id)
            return row;
        if (movedFrom >= ids.size())
            return -1;
        // The rows before movedFrom are mapped right: any other row is searched for, until
        // enough searches were made to pay for mapping them all.
        if (++searches <= kSearchesBeforeMapping) {
            const auto at = std::find(ids.begin() + std::ptrdiff_t(movedFrom), ids.end(), id);
            return at == ids.end() ? -1 : int(at - ids.begin());
        }
        renumber();
        return mapped(id);
    }

    // The row the maps give `id`; -1 for none.
    int mapped(qint64 id) const
    {
        if (!rowOfDense.empty())
            return id >= 0 && std::size_t(id) < rowOfDense.size() ? rowOfDense[std::size_t(id)]
                                                                  : -1;
        return rowOfSparse.value(id, -1);
    }

    const Window* window(int w) const
    {
        if (Window* cached = windows.object(w))
            return cached;
        auto* win = new Window;
        const int begin = w * kWindow;
        const int end = std::min<int>(begin + kWindow, int(rowCount()));
        win->rows.resize(std::size_t(std::max(0, end - begin)));
        std::vector<int> present;
        std::vector<int> at; // column of each present field
        for (int c = 0; c < int(fields.size()); ++c)
            if (fields[std::size_t(c)] >= 0) {
                present.push_back(fields[std::size_t(c)]);
                at.push_back(c);
            }
        // Rows not known yet (beside the edge) stay empty: data() reads the order first.
        std::vector<qint64> wanted;
        QHash<qint64, int> slot;
        for (int r = begin; r < end; ++r)
            if (const qint64 id = knownId(std::size_t(r))) {
                slot.insert(id, r - begin);
                wanted.push_back(id);
            }
        for (auto& row : win->rows) {
            row.reserve(qsizetype(fields.size()));
            for (std::size_t c = 0; c < fields.size(); ++c)
                row.append(QString());
        }
        try {
            for (auto& [id, texts] : gridRows(*table()).rowTexts(wanted, present)) {
                auto it = slot.constFind(id);
                if (it == slot.constEnd())
                    continue;
                QStringList& row = win->rows[std::size_t(it.value())];
                for (std::size_t i = 0; i < at.size(); ++i)
                    row[at[i]] = texts[qsizetype(i)];
            }
        } catch (const StoreError& e) {
            failed(e); // shown empty until then
        }
        windows.insert(w, win);
        return win;
    }

    void setMapped(qint64 id, int row) const
    {
        if (!rowOfDense.empty() && id >= 0 && std::size_t(id) < rowOfDense.size())
            rowOfDense[std::size_t(id)] = row;
        else
            rowOfSparse.insert(id, row);
    }

    // Puts identity -> row right for the rows that moved.
    void renumber() const
    {
        if (rowOfDense.empty())
            rowOfSparse.reserve(ids.size());
        for (std::size_t r = movedFrom; r < ids.size(); ++r)
            setMapped(ids[r], int(r));
        movedFrom = kNotMoved;
        searches = 0;
    }

    void insertAt(std::size_t pos, qint64 id)
    {
        if (!rowOfDense.empty() && id >= 0 && std::size_t(id) >= rowOfDense.size()) {
            if (id <= qint64(ids.size()) * 4 + 1024) {
                rowOfDense.resize(std::size_t(id) + 1, -1);
            } else {
                // Too sparse for a table by identity now.
                rowOfDense.clear();
                rowOfSparse.reserve(ids.size() + 1);
                for (std::size_t r = 0; r < ids.size(); ++r)
                    rowOfSparse.insert(ids[r], int(r));
                movedFrom = kNotMoved;
            }
        }
        ids.insert(ids.begin() + std::ptrdiff_t(pos), id);
        setMapped(id, int(pos));
        movedFrom = std::min(movedFrom, pos + 1);
    }

    void eraseAt(std::size_t pos)
    {
        const qint64 id = ids[pos];
        ids.erase(ids.begin() + std::ptrdiff_t(pos));
        if (!rowOfDense.empty() && id >= 0 && std::size_t(id) < rowOfDense.size())
            rowOfDense[std::size_t(id)] = -1;
        else
            rowOfSparse.remove(id);
        movedFrom = std::min(movedFrom, pos);
    }

    // One row stored or removed: moved into place without reading the whole order again.
    void applyRow(qint64 id, bool inserted, bool removed)
    {
        try {
            applyRowInPlace(id, inserted, removed);
        } catch (const StoreError&) {
            skipReload = false; // read whole by the reload that follows
        }
    }

    void applyRowInPlace(qint64 id, bool inserted, bool removed)
    {
        Table* t = table();
        if (!loaded || !t || edge)
            return; // nothing shown yet, or the edge only: the reload reads it anyway
        const int old = rowOf(id);
        const QModelIndex root;
        const QScopedValueRollback guard(applying, true);
        if (old >= 0) {
            const std::size_t o = std::size_t(old);
            // Rewritten in place when it still stands between its neighbours.
            if (!removed && !inserted && (o == 0 || gridRows(*t).comesBefore(ids[o - 1], id)) &&
                (o + 1 == ids.size() || gridRows(*t).comesBefore(id, ids[o + 1]))) {
                windows.clear();
                emit q->dataChanged(q->index(old, 0),
                                    q->index(old, std::max(0, int(columns.size()) - 1)));
                skipReload = true;
                return;
            }
            q->beginRemoveRows(root, old, old);
            eraseAt(o);
            windows.clear();
            q->endRemoveRows();
        }
        if (!removed) {
            const std::size_t pos = gridRows(*t).positionAmong(id, ids);
            q->beginInsertRows(root, int(pos), int(pos));
            insertAt(pos, id);
            windows.clear();
            q->endInsertRows();
        }
        skipReload = true;
    }

    void reset()
    {
        q->beginResetModel();
        loaded = false;
        clearRows();
        q->endResetModel();
        lastRow = -2;
        followCurrent();
    }

    void followCurrent()
    {
        int row = q->currentRow();
        if (row != lastRow) {
            lastRow = row;
            emit q->currentRowChanged(row);
        }
    }

    void bind(DataSource* s)
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
        connections.clear();
        source = s;
        resolveFields();
        if (Table* t = table()) {
            connections << QObject::connect(t, &Table::rowChanged, q,
                                            [this](qint64 id, bool inserted, bool removed) {
                                                applyRow(id, inserted, removed);
                                            });
            connections << QObject::connect(t, &Table::rowsChanged, q, [this] {
                if (skipReload)
                    skipReload = false;
                else
                    reset();
            });
            connections << QObject::connect(t, &Table::currentChanged, q,
                                            [this] { followCurrent(); });
            connections << QObject::connect(t, &QObject::destroyed, q, [this] {
                source = nullptr;
                reset();
            });
        }
    }
};

TableModel::TableModel(DataSource* source, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    d->columns = std::move(columns);
    d->bind(source);
    // The whole order, read meanwhile, takes the place of the rows at the edge.
    connect(&d->edgeCheck, &QTimer::timeout, this, [this] {
        Table* t = d->table();
        try {
            if (d->edge && t && t->isOpen() && !gridRows(*t).orderReady())
                return;
        } catch (const StoreError&) {
        }
        d->completeEdge();
    });
}

TableModel::~TableModel()
{
    for (const auto& c : d->connections)
        QObject::disconnect(c);
}

void TableModel::setDataSource(DataSource* source)
{
    beginResetModel();
    d->bind(source);
    d->loaded = false;
    d->clearRows();
    endResetModel();
    d->lastRow = -2;
    d->followCurrent();
}

DataSource* TableModel::dataSource() const
{
    return d->source;
}

const QList<GridColumn>& TableModel::columns() const
{
    return d->columns;
}

int TableModel::columnOf(const QString& field) const
{
    for (int i = 0; i < d->columns.size(); ++i)
        if (d->columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(d->rowCount());
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(d->columns.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const int row = index.row(), col = index.column();
    if (row < 0 || row >= int(d->rowCount()) || col < 0 || col >= d->columns.size())
        return {};
    if (d->edge && !d->known(std::size_t(row)))
        d->completeEdge();
    if (!d->known(std::size_t(row)))
        return {};
    const Window* w = d->window(row / kWindow);
    return w->rows[std::size_t(row % kWindow)][col];
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= d->columns.size())
        return {};
    return d->columns[section].title;
}

int TableModel::currentRow() const
{
    Table* t = d->table();
    if (!t || !t->isOpen())
        return -1;
    const Bookmark b = t->bookmark();
    if (!b.isValid())
        return -1;
    return d->rowOf(b.id);
}

void TableModel::moveTo(int row)
{
    Table* t = d->table();
    if (!t || d->applying || row < 0 || row >= int(d->rowCount()))
        return;
    if (const qint64 id = d->idAt(std::size_t(row)))
        t->gotoBookmark(Bookmark{id});
}

} // namespace store
