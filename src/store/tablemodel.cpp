#include "tablemodel.h"

#include "errors.h"
#include "gridrows.h"

#include <QCache>
#include <QHash>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>

namespace store {

namespace {

constexpr int kWindow = 16;         // rows read together (about one screen)
constexpr int kCachedWindows = 256; // windows kept (4096 rows)
constexpr int kRetryMs = 1000;      // a failed read is tried again after this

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

    // The rows in index order, read on first need.
    mutable bool loaded = false;
    mutable std::vector<qint64> ids;
    mutable std::vector<int> rowOfDense; // identity -> row, when identities are dense
    mutable QHash<qint64, int> rowOfSparse;
    mutable QCache<int, Window> windows{kCachedWindows};
    int lastRow = -2;
    bool skipReload = false; // the last one-row change was applied in place
    // A one-row change is being applied: the rows a view's current index passes over meanwhile
    // are not chosen by the user, and the table's current row stays.
    bool applying = false;
    // The reads fail: told once, and everything is read again after a moment.
    mutable bool failing = false;
    mutable bool retrying = false;

    Table* table() const { return source ? source->table() : nullptr; }

    // A read that failed: the user is told (once while they keep failing, and not from inside
    // the view's call), and the model is read anew a moment later.
    void failed(const StoreError& e) const
    {
        if (!failing) {
            failing = true;
            const QString message = e.message();
            TableModel* model = q;
            QTimer::singleShot(0, model, [model, message] { emit model->readFailed(message); });
        }
        if (!retrying) {
            retrying = true;
            TableModel* model = q;
            Impl* self = const_cast<Impl*>(this);
            QTimer::singleShot(kRetryMs, model, [self] {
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
        ids.clear();
        rowOfDense.clear();
        rowOfSparse.clear();
        windows.clear();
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
        if (maxId <= qint64(ids.size()) * 4 + 1024) {
            rowOfDense.assign(std::size_t(maxId) + 1, -1);
            for (std::size_t r = 0; r < ids.size(); ++r)
                if (ids[r] > 0)
                    rowOfDense[std::size_t(ids[r])] = int(r);
        } else {
            rowOfSparse.reserve(qsizetype(ids.size()));
            for (std::size_t r = 0; r < ids.size(); ++r)
                rowOfSparse.insert(ids[r], int(r));
        }
    }

    int rowOf(qint64 id) const
    {
        ensureLoaded();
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
        const int end = std::min<int>(begin + kWindow, int(ids.size()));
        win->rows.resize(std::size_t(std::max(0, end - begin)));
        std::vector<int> present;
        std::vector<int> at; // column of each present field
        for (int c = 0; c < int(fields.size()); ++c)
            if (fields[std::size_t(c)] >= 0) {
                present.push_back(fields[std::size_t(c)]);
                at.push_back(c);
            }
        std::vector<qint64> wanted(ids.begin() + begin, ids.begin() + end);
        QHash<qint64, int> slot;
        for (int i = 0; i < int(wanted.size()); ++i)
            slot.insert(wanted[std::size_t(i)], i);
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

    // Keeps identity -> row right for rows from `from` on.
    void renumberFrom(std::size_t from)
    {
        for (std::size_t r = from; r < ids.size(); ++r) {
            const qint64 id = ids[r];
            if (!rowOfDense.empty() && id >= 0 && std::size_t(id) < rowOfDense.size())
                rowOfDense[std::size_t(id)] = int(r);
            else
                rowOfSparse.insert(id, int(r));
        }
    }

    void insertAt(std::size_t pos, qint64 id)
    {
        if (!rowOfDense.empty() && id >= 0 && std::size_t(id) >= rowOfDense.size()) {
            if (id <= qint64(ids.size()) * 4 + 1024) {
                rowOfDense.resize(std::size_t(id) + 1, -1);
            } else {
                // Too sparse for a table by identity now.
                rowOfDense.clear();
                rowOfSparse.reserve(qsizetype(ids.size()) + 1);
                for (std::size_t r = 0; r < ids.size(); ++r)
                    rowOfSparse.insert(ids[r], int(r));
            }
        }
        ids.insert(ids.begin() + std::ptrdiff_t(pos), id);
        renumberFrom(pos);
    }

    void eraseAt(std::size_t pos)
    {
        const qint64 id = ids[pos];
        ids.erase(ids.begin() + std::ptrdiff_t(pos));
        if (!rowOfDense.empty() && id >= 0 && std::size_t(id) < rowOfDense.size())
            rowOfDense[std::size_t(id)] = -1;
        else
            rowOfSparse.remove(id);
        renumberFrom(pos);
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
        if (!loaded || !t)
            return; // nothing shown yet: the reload reads it all anyway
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
        ids.clear();
        rowOfDense.clear();
        rowOfSparse.clear();
        windows.clear();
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
    d->ids.clear();
    d->windows.clear();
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
    d->ensureLoaded();
    return int(d->ids.size());
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(d->columns.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    d->ensureLoaded();
    const int row = index.row(), col = index.column();
    if (row < 0 || row >= int(d->ids.size()) || col < 0 || col >= d->columns.size())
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
    d->ensureLoaded();
    Table* t = d->table();
    if (!t || d->applying || row < 0 || row >= int(d->ids.size()))
        return;
    t->gotoBookmark(Bookmark{d->ids[std::size_t(row)]});
}

} // namespace store
