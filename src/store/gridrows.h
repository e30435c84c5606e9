#pragma once
// What a grid reads of a table besides the dataset: the whole order at once, windows of rows
// by identity, and where a changed row now belongs. Only the grid model (and its tests) use it.

#include <QStringList>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace store {

class Table;

/// The rows of a grid beside the current row at one end of the active order, shown before the
/// whole order is read.
struct GridEdge
{
    std::size_t total = 0;   ///< stored rows
    std::size_t offset = 0;  ///< the position of ids.front() in the order
    std::vector<qint64> ids; ///< consecutive identities in the order, the current row among them
};

class GridRows
{
public:
    virtual ~GridRows() = default;

    /// Over many rows whose order is not kept, with the current row among the `n` first or
    /// last rows of the active order: the rows up to `n` on either side of it and the count of
    /// rows into `out`, and the whole order is then read on the table's thread (identities()
    /// takes it). False otherwise, or when the reads did not agree: identities() is what to call.
    virtual bool edge(int n, GridEdge& out) const = 0;
    /// Whether identities() would answer now without reading the table.
    virtual bool orderReady() const = 0;

    /// Every stored row identity in the active index's order: one walk of the index, or the
    /// order kept from the last call while the file has not changed but for the table's own
    /// one-row writes (put into it in place). Over many rows, the orders of the other named
    /// indexes are then read ahead on a thread and connection of the table's own.
    virtual std::vector<qint64> identities() const = 0;
    /// The stored rows among `ids` (any number), each as its identity and the texts of the
    /// fields at positions `fields` (as Table::text() reads them). Rows that no longer exist
    /// are left out; the order of the result is unspecified.
    virtual std::vector<std::pair<qint64, QStringList>>
    rowTexts(const std::vector<qint64>& ids, const std::vector<int>& fields) const = 0;
    /// Where the stored row `id` belongs among `ordered` (identities in the active index's
    /// order, `id` not among them): the number of rows that come before it. O(log n) reads.
    virtual std::size_t positionAmong(qint64 id, const std::vector<qint64>& ordered) const = 0;
    /// Whether stored row `a` comes before stored row `b` in the active index's order.
    virtual bool comesBefore(qint64 a, qint64 b) const = 0;
};

/// The grid side of `table`.
const GridRows& gridRows(const Table& table);

} // namespace store
