#pragma once
// The database engine under a Table: everything that knows how rows are stored and reached.
// The dataset above (states, events, fields, navigation, nearest-key search, bookmarks, the
// order cache, the grid model) only calls this interface; an engine is chosen when the table
// is made (makeEngine) and knows nothing of the dataset.
//
// An engine must provide, for the one table (TableDef) it serves:
//   - open/close: a shared or an exclusive hold on the table (an exclusive open fails while
//     anyone else holds it, and a shared one while anyone holds it exclusively), the check that
//     the stored table is the declared one (fields, key, indexes and their order), and durable
//     commits (a failed setting fails the open);
//   - seeks in every index (0 the primary order, then TableDef::indexes in turn): up to n rows
//     after or before a row, from either end, and the first row whose key is not less than a
//     value;
//   - a row by identity, a row's key in an index, the comparison of two keys as an index orders
//     them;
//   - insert, update (only over the row as it was read), delete, empty;
//   - the walk of one index's whole order (identities only), and a window of rows by identity;
//   - the rows of a key range of an index that hold one value in another field, picked out
//     by the engine itself;
//   - one read over several calls (a read transaction), and a second reader for another thread.
//
// And guarantee:
//   - every index orders by its key, NULL lowest, texts by the key order of collation.h, equal
//     keys by ascending identity; seeks, walks and compare() all give exactly that order;
//   - every write is one transaction, durable when it returns, all or nothing;
//   - a key (StoredRow::key) is the engine's own value; the dataset only hands it back;
//   - stamp() changes with every commit by anyone, or says it cannot tell (then nothing read
//     is kept between calls); a server's engine counts the commits of other programs when the
//     server's notice of them arrives, those of the other tables of its thread at once;
//   - failures raise StoreError with the user's Russian text.

#include "schema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace store {

/// One stored row: its identity, its field values (in TableDef::fields order, as values.h
/// holds them) and its key in the index it was read by.
struct StoredRow
{
    bool valid = false;
    qint64 id = 0;
    std::vector<QVariant> values;
    QVariant key;
};

/// The state of the stored table, as the engine can tell it without reading rows. `commits`
/// rises by one with each commit; `state` holds whatever else tells the states apart.
struct Stamp
{
    quint64 commits = 0;
    std::array<unsigned char, 16> state{};
    bool operator==(const Stamp& o) const { return commits == o.commits && state == o.state; }
    bool operator!=(const Stamp& o) const { return !(*this == o); }
};

enum class Direction
{
    Forward,
    Backward
};

/// A part of one index's order: the rows whose key lies from `low` to `high`, both included
/// (each a qlonglong, QDate or QString by the key's type, as nearest() takes a key; a row whose
/// key is NULL is never in it), and, where `field` is a field's position, whose value there
/// without the white space at its ends (QChar::isSpace) is `equals`; NULL counts as "".
struct KeyRange
{
    int index = 0;
    QVariant low, high;
    int field = -1;
    QString equals;
};

/// Why a guarded update or delete did not write.
enum class WriteResult
{
    Written,
    Changed, ///< the stored row is no longer the row as read
    Gone     ///< the row no longer exists
};

class Engine
{
public:
    virtual ~Engine() = default;

    // --- opening ---------------------------------------------------------------------------
    /// Opens `path` (the table file or whatever names the table's store). Raises StoreError.
    virtual void open(const QString& path, bool exclusive) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // --- reading ---------------------------------------------------------------------------
    /// Up to `n` rows after `from` (Forward) or before it (Backward) in the order of `index`,
    /// appended to `out` in walking order. Without `from`: from the first or the last row.
    virtual void step(int index, const StoredRow* from, Direction dir, int n,
                      std::vector<StoredRow>& out) = 0;
    /// Rows read before that the dataset no longer needs: the engine may read later rows into
    /// their storage. `rows` is left empty.
    virtual void recycle(std::vector<StoredRow>&& rows) { rows.clear(); }
    /// The first row of `index` whose key is not less than `key` (a qlonglong, QDate or
    /// QString, by the key's type); false when there is none.
    virtual bool nearest(int index, const QVariant& key, StoredRow& out) = 0;
    /// Row `id` with its key in `index`; false when it no longer exists.
    virtual bool fetch(int index, qint64 id, StoredRow& out) = 0;
    /// Row `id`'s key in `index`; false when it no longer exists.
    virtual bool key(int index, qint64 id, QVariant& key) = 0;
    /// Two rows (keys in `index` and identities) as `index` orders them: <0, 0 or >0.
    virtual int compare(int index, const QVariant& a, qint64 ida, const QVariant& b,
                        qint64 idb) const = 0;
    virtual qint64 count() = 0;
    virtual bool isEmpty() = 0;

    // --- writing (each one transaction, durable when it returns) ---------------------------
    /// Stores a new row (the identity is the engine's); returns its identity.
    virtual qint64 insert(const std::vector<QVariant>& values) = 0;
    /// Inside a write transaction: stores new rows in their order, as insert() each (several
    /// may go in by one statement); returns the identity of the last, 0 for none.
    virtual qint64 insertMany(const std::vector<std::vector<QVariant>>& rows)
    {
        qint64 last = 0;
        for (const auto& r : rows)
            last = insert(r);
        return last;
    }
    /// Rewrites row `id` with `values` when it still holds `asRead` (nullptr: whatever it
    /// holds).
    virtual WriteResult update(qint64 id, const std::vector<QVariant>& values,
                               const std::vector<QVariant>* asRead) = 0;
    /// The first value from `from` on that no stored row holds in the Integer field at
    /// position `field`. Asked inside a write transaction, it stays free until that ends.
    virtual int freeNumber(int field, int from) = 0;
    /// Removes row `id`; false when it was gone already.
    virtual bool remove(qint64 id) = 0;
    /// Removes every row in one transaction; the identity counter is kept.
    virtual void empty() = 0;

    // --- for grids -------------------------------------------------------------------------
    /// Every identity in the order of `index`; `each` returns false to stop the walk.
    virtual bool walkOrder(int index, const std::function<bool(qint64)>& each) = 0;
    /// The rows among `ids` that exist, each as identity and the values of the fields at
    /// positions `fields`; in no particular order.
    virtual std::vector<std::pair<qint64, std::vector<QVariant>>>
    window(const std::vector<qint64>& ids, const std::vector<int>& fields) = 0;
    /// The rows of `range` in the order of its index, read by one statement that picks them
    /// out: each handed to `each` as its identity and the values of the fields at positions
    /// `fields` (whose storage is read into again for the next row). `each` returns false to
    /// stop the walk. Raises StoreError; std::invalid_argument when an end is missing.
    virtual void walkRange(const KeyRange& range, const std::vector<int>& fields,
                           const std::function<bool(qint64, std::vector<QVariant>&)>& each) = 0;

    // --- transactions and state ------------------------------------------------------------
    /// Starts one read across several calls; false when one is open already (then nothing
    /// is to be ended).
    virtual bool beginRead() = 0;
    virtual void endRead() = 0;
    /// Whether a transaction (of reads or writes) is open.
    virtual bool inTransaction() const = 0;
    /// Several writes as one: begun (the right to write taken at once), committed durably
    /// (raises, and then nothing of them is stored), or rolled back.
    virtual void beginWrite() = 0;
    virtual void commitWrite() = 0;
    virtual void rollbackWrite() = 0;
    /// The stored table's state now; false when the engine cannot tell.
    virtual bool stamp(Stamp& out) const = 0;
    /// A second engine on the same table for reading on another thread: made here, opened
    /// and used only on that thread (openReader), closed there. It holds no lock of its own.
    virtual std::unique_ptr<Engine> reader() const = 0;
    /// Opens a reader made by reader(); raises StoreError.
    virtual void openReader() = 0;

    // --- several users at once (an engine of a server; the files' engine needs none) -------
    /// Starting to edit row `id`: it is held against the edits of others until the edit ends
    /// in update() or release(). Raises StoreError when another user holds it or it is gone.
    virtual void hold(qint64 id) { (void)id; }
    /// The held row's edit ended without a write.
    virtual void release() {}
    /// Whether the engine hears of the writes of others (then othersChanged() is asked often).
    virtual bool hearsOthers() const { return false; }
    /// Others changed the stored table since the last call.
    virtual bool othersChanged() { return false; }
};

/// One read across several engine calls, ended with the scope.
class ReadScope
{
public:
    explicit ReadScope(Engine& e) : e_(e.beginRead() ? &e : nullptr) {}
    ~ReadScope()
    {
        if (e_)
            e_->endRead();
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    Engine* e_;
};

/// The engine of table `def`: SQLite, the table in its own file.
std::unique_ptr<Engine> makeEngine(const TableDef& def);

/// The engine of table `def` in data folder `dir`: a database server when the folder's
/// kvital.conf names one, else the table's file. Raises StoreError on a bad kvital.conf.
std::unique_ptr<Engine> makeEngine(const TableDef& def, const QString& dir);

/// The engine of table `def` on the database server `conninfo`.
std::unique_ptr<Engine> makeServerEngine(const TableDef& def, const QByteArray& conninfo);

} // namespace store
