#pragma once
// Each index's whole order of row identities, as the grids read it: kept while the stored
// table stays as it was read (its stamp), brought up to date in place by the table's own
// one-row writes, and read ahead on a thread of its own while a grid over many rows is shown.

#include "engine.h"

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace store::detail {

/// Row identities in order: four bytes each while they fit, else eight.
class IdList
{
public:
    std::size_t size() const { return wide_ ? wideIds_.size() : narrowIds_.size(); }
    bool empty() const { return size() == 0; }
    qint64 at(std::size_t i) const { return wide_ ? wideIds_[i] : qint64(narrowIds_[i]); }
    void reserve(std::size_t n);
    void push_back(qint64 id);
    void insert(std::size_t pos, qint64 id);
    void erase(std::size_t pos);
    /// Position of `id`; size() when absent.
    std::size_t find(qint64 id) const;
    std::vector<qint64> toVector() const;
    void clear();

private:
    static bool fits(qint64 id) { return id >= 0 && id <= qint64(0xFFFFFFFFu); }
    void widen();
    bool wide_ = false;
    std::vector<quint32> narrowIds_;
    std::vector<qint64> wideIds_;
};

/// Reads whole orders on a reader engine and a thread of its own, one after another, each in
/// one read. A finished order carries the stamp of the table it was read in; the cache takes
/// it only while the table still has that stamp. The thread ends when nothing is left to read.
class OrderLoader
{
public:
    /// `table`: the engine whose reader() reads and whose stamp() tells the state; it
    /// outlives the loader.
    explicit OrderLoader(const Engine& table);
    ~OrderLoader(); ///< stops a read under way and waits for the thread
    OrderLoader(const OrderLoader&) = delete;
    OrderLoader& operator=(const OrderLoader&) = delete;

    /// Queues the order of index `index`, unless it is queued, or being read or read already
    /// in the state `stamp`.
    void request(int index, const Stamp& stamp);
    /// Takes the finished order of `index` out. With `wait`, an order being read at the moment
    /// is waited for; a queued one is dropped from the queue and false returned.
    bool take(int index, bool wait, IdList& ids, Stamp& stamp);
    /// Drops everything queued or finished (a read under way is finished and then dropped).
    void clear();
    /// Whether the order of `index` is finished, read in the state `stamp`.
    bool finished(int index, const Stamp& stamp);

private:
    struct Result
    {
        IdList ids;
        Stamp stamp;
    };
    void run(std::unique_ptr<Engine> reader);
    bool read(Engine* reader, int index, const Stamp& before, Result& out);

    const Engine& table_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int> queue_;
    std::map<int, Result> done_;
    int reading_ = -1;         // index being read now
    Stamp readingStamp_;       // and the state it is read in
    bool dropReading_ = false; // clear() came while it was read
    bool running_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

/// The kept orders of one table's indexes.
class OrderCache
{
public:
    /// `named[i]`: index i is a named one (the primary order of a table by identity would
    /// read the whole table, and is never read ahead).
    OrderCache(Engine& engine, std::vector<bool> named);
    ~OrderCache();

    /// Every identity in the order of `index`: the order kept while the table is as it was,
    /// else the one read ahead, else read now. Over many rows, the other named orders are then
    /// read ahead.
    std::vector<qint64> order(int index);
    /// Whether order(index) would answer now without reading the table.
    bool ready(int index);
    /// Has the order of `index` read on the thread first, the other named orders after it
    /// (a grid over `rows` rows shows its rows before it has the order); false when `rows` are
    /// too few for that, the thread is not to be had, or the table's state is not known.
    bool readLater(int index, std::size_t rows);

    /// Before the table writes row `id` (0 for a row it inserts): its keys in the kept orders.
    void before(qint64 id);
    /// After that write: the one row `id` stored anew (`inserted`), rewritten or removed
    /// (`removed`); `wrote` whether the stored table changed. The kept orders that were exact
    /// before are brought up to date in place; when anyone else wrote meanwhile, dropped.
    void after(qint64 id, bool inserted, bool removed, bool wrote = true);
    /// Everything kept and queued is dropped (the table was emptied, or closed).
    void clear();

private:
    struct Order
    {
        IdList ids;
        Stamp stamp;
        bool valid = false;
    };
    bool anyOrder() const;
    void readAhead();
    void adoptReadAhead(bool known, const Stamp& now);
    void dropAll();
    std::size_t placeIn(const IdList& ids, int index, qint64 id);
    std::size_t locate(const IdList& ids, int index, const QVariant& key, qint64 id);

    Engine& engine_;
    const std::vector<bool> named_;
    std::vector<Order> orders_;
    std::unique_ptr<OrderLoader> loader_;
    bool ahead_ = false; // a grid over many rows: the other orders are read ahead
    // Between before() and after(): the state before the write, the row's keys then.
    bool knownBefore_ = false;
    Stamp stampBefore_;
    std::vector<QVariant> keysBefore_;
};

} // namespace store::detail
