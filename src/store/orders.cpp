/*
 * Hands out the row identities of an index in order, and reuses a kept list only while the table's
 * stamp equals the one stored with it. A request goes first to the kept orders, then to what the
 * loader's thread has finished, and last to a walk of the index by the caller. A one-row write
 * must be enclosed by before() and after(), which share the stamp and the old keys through
 * members. The loader guards its shared state with a mutex; the cache has no lock, so calls to it
 * must not overlap.
 */
#include "orders.h"

#include "errors.h"

#include <algorithm>

namespace store::detail {

namespace {

// From this many rows on, a grid's order makes the orders of the other indexes be read ahead
// on a thread of their own; below it reading one when it is needed is as quick.
constexpr std::size_t kOrdersAheadFrom = 20000;

} // namespace

// --- IdList -----------------------------------------------------------------------------------

void IdList::reserve(std::size_t n)
{
    if (wide_)
        wideIds_.reserve(n);
    else
        narrowIds_.reserve(n);
}

// One way until clear(): the first identity outside 0 to 4294967295 moves the whole list to eight
// bytes, and later erasing it does not narrow the list again.
void IdList::widen()
{
    wideIds_.assign(narrowIds_.begin(), narrowIds_.end());
    narrowIds_ = {};
    wide_ = true;
}

void IdList::push_back(qint64 id)
{
    if (!wide_ && !fits(id))
        widen();
    if (wide_)
        wideIds_.push_back(id);
    else
        narrowIds_.push_back(quint32(id));
}

void IdList::insert(std::size_t pos, qint64 id)
{
    if (!wide_ && !fits(id))
        widen();
    if (wide_)
        wideIds_.insert(wideIds_.begin() + std::ptrdiff_t(pos), id);
    else
        narrowIds_.insert(narrowIds_.begin() + std::ptrdiff_t(pos), quint32(id));
}

void IdList::erase(std::size_t pos)
{
    if (wide_)
        wideIds_.erase(wideIds_.begin() + std::ptrdiff_t(pos));
    else
        narrowIds_.erase(narrowIds_.begin() + std::ptrdiff_t(pos));
}

std::size_t IdList::find(qint64 id) const
{
    if (wide_)
        return std::size_t(std::find(wideIds_.begin(), wideIds_.end(), id) - wideIds_.begin());
    // Without this test the cast below would wrap: 4294967301 would become 5 and match row 5.
    if (!fits(id))
        return size();
    return std::size_t(std::find(narrowIds_.begin(), narrowIds_.end(), quint32(id)) -
                       narrowIds_.begin());
}

std::vector<qint64> IdList::toVector() const
{
    if (wide_)
        return wideIds_;
    return std::vector<qint64>(narrowIds_.begin(), narrowIds_.end());
}

void IdList::clear()
{
    wide_ = false;
    narrowIds_ = {};
    wideIds_ = {};
}

// --- OrderLoader ------------------------------------------------------------------------------

OrderLoader::OrderLoader(const Engine& table) : table_(table) {}

OrderLoader::~OrderLoader()
{
    // Set before the queue is emptied, so that a walk under way sees it at its next check and the
    // join does not wait for the whole order.
    stopping_ = true;
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void OrderLoader::request(int index, const Stamp& stamp)
{
    std::lock_guard lock(mutex_);
    // The same index being read in another state passes this test and is queued again, so a fresh
    // read follows the outdated one.
    if (reading_ == index && readingStamp_ == stamp)
        return;
    auto it = done_.find(index);
    if (it != done_.end()) {
        if (it->second.stamp == stamp)
            return;
        done_.erase(it); // read before the last commit
    }
    if (std::find(queue_.begin(), queue_.end(), index) != queue_.end())
        return;
    queue_.push_back(index);
    if (!running_) {
        // The last thread has left its loop and touches nothing shared any more.
        if (thread_.joinable())
            thread_.join();
        running_ = true;
        // The reader is made here on the calling thread, but opened in run() on the new one.
        thread_ = std::thread(&OrderLoader::run, this, table_.reader());
    }
}

bool OrderLoader::take(int index, bool wait, IdList& ids, Stamp& stamp)
{
    std::unique_lock lock(mutex_);
    if (wait) {
        changed_.wait(lock, [&] { return reading_ != index; });
        // A caller that waits will read the order itself if none is finished, so the queued
        // request would only repeat that work.
        queue_.erase(std::remove(queue_.begin(), queue_.end(), index), queue_.end());
    }
    auto it = done_.find(index);
    if (it == done_.end())
        return false;
    // Handed over whatever its state: the caller must compare `stamp` before using the identities.
    ids = std::move(it->second.ids);
    stamp = it->second.stamp;
    done_.erase(it);
    return true;
}

void OrderLoader::clear()
{
    std::lock_guard lock(mutex_);
    queue_.clear();
    done_.clear();
    // The read cannot be recalled from here; run() sees the flag when it has the lock again and
    // discards the result.
    if (reading_ >= 0)
        dropReading_ = true;
}

bool OrderLoader::finished(int index, const Stamp& stamp)
{
    std::lock_guard lock(mutex_);
    auto it = done_.find(index);
    return it != done_.end() && it->second.stamp == stamp;
}

void OrderLoader::run(std::unique_ptr<Engine> reader)
{
    try {
        reader->openReader();
    } catch (...) {
        reader.reset(); // every read fails; the table reads for itself
    }
    std::unique_lock lock(mutex_);
    // The lock is held from this test to `running_ = false`, so request() either adds to a queue
    // that is still looked at or finds the thread ended and starts another. It is released only
    // while an order is read.
    while (!stopping_ && !queue_.empty()) {
        const int index = queue_.front();
        queue_.pop_front();
        Stamp before;
        const bool known = table_.stamp(before);
        reading_ = index;
        readingStamp_ = before;
        dropReading_ = false;
        lock.unlock();
        Result r;
        const bool ok = reader && known && read(reader.get(), index, before, r);
        lock.lock();
        if (ok && !dropReading_ && !stopping_)
            done_[index] = std::move(r);
        reading_ = -1;
        // Wakes a take() that waits for this index, also when the read failed and left no result.
        changed_.notify_all();
    }
    running_ = false;
    lock.unlock();
    reader.reset();
}

bool OrderLoader::read(Engine* reader, int index, const Stamp& before, Result& out)
{
    bool whole = false;
    try {
        std::size_t n = 0;
        whole = reader->walkOrder(index, [&](qint64 id) {
            out.ids.push_back(id);
            // The stop flag is looked at once in 4096 rows: at n = 4096 the masked value is 0 and
            // `stopping_` decides; at 4097 it is 1 and the walk goes on regardless.
            return (++n & 4095) != 0 || !stopping_;
        });
    } catch (const StoreError&) {
        return false;
    }
    // Kept only when no commit came between the two looks at the state: the walk then read
    // the table in the state `before` describes.
    Stamp after;
    if (!whole || !table_.stamp(after) || after != before)
        return false;
    out.stamp = before;
    return true;
}

// --- OrderCache -------------------------------------------------------------------------------

OrderCache::OrderCache(Engine& engine, std::vector<bool> named)
    : engine_(engine), named_(std::move(named)), orders_(named_.size())
{
}

OrderCache::~OrderCache() = default;

std::vector<qint64> OrderCache::order(int index)
{
    Stamp now;
    const bool known = engine_.stamp(now);
    Order& o = orders_[std::size_t(index)];
    std::vector<qint64> ids;
    if (known && o.valid && o.stamp == now) {
        ids = o.ids.toVector();
    } else {
        o = Order();
        Stamp read;
        if (known && loader_ && loader_->take(index, true, o.ids, read) && read == now) {
            o.stamp = now;
            o.valid = true;
            ids = o.ids.toVector();
        } else {
            // A result of another state may already have been moved in by take().
            o.ids.clear();
            engine_.walkOrder(index, [&](qint64 id) {
                ids.push_back(id);
                return true;
            });
            Stamp after;
            // The identities are returned in either case, but kept only if the stamp was the same
            // before and after the walk; otherwise the next call reads again.
            if (known && engine_.stamp(after) && after == now) {
                o.ids.reserve(ids.size());
                for (qint64 id : ids)
                    o.ids.push_back(id);
                o.stamp = now;
                o.valid = true;
            }
        }
    }
    if (ids.size() >= kOrdersAheadFrom)
        ahead_ = true;
    readAhead();
    return ids;
}

bool OrderCache::ready(int index)
{
    Stamp now;
    if (!engine_.stamp(now))
        return false;
    const Order& o = orders_[std::size_t(index)];
    return (o.valid && o.stamp == now) || (loader_ && loader_->finished(index, now));
}

bool OrderCache::readLater(int index, std::size_t rows)
{
    Stamp now;
    if (rows < kOrdersAheadFrom || !engine_.stamp(now))
        return false;
    try {
        if (!loader_)
            loader_ = std::make_unique<OrderLoader>(engine_);
        // Requested before readAhead() queues the others, so it goes ahead of them; readAhead()
        // asking for it again adds nothing.
        loader_->request(index, now);
    } catch (const std::exception&) {
        return false;
    }
    ahead_ = true;
    readAhead();
    return true;
}

// Asks the loader for the named orders that are not kept for the table as it is now.
void OrderCache::readAhead()
{
    Stamp now;
    if (!ahead_ || !engine_.stamp(now))
        return;
    for (std::size_t i = 0; i < orders_.size(); ++i) {
        const Order& o = orders_[i];
        if (!named_[i] || (o.valid && o.stamp == now))
            continue;
        try {
            if (!loader_)
                loader_ = std::make_unique<OrderLoader>(engine_);
            loader_->request(int(i), now);
        } catch (const std::exception&) {
            ahead_ = false; // no thread: each order is read when it is needed
            return;
        }
    }
}

bool OrderCache::anyOrder() const
{
    for (const auto& o : orders_)
        if (o.valid)
            return true;
    return false;
}

// Orders the loader has finished for the table as it is (`now`) join the kept ones.
void OrderCache::adoptReadAhead(bool known, const Stamp& now)
{
    if (!loader_ || !known)
        return;
    for (std::size_t i = 0; i < orders_.size(); ++i) {
        Order got;
        // take() removes the result even when its stamp differs, so an outdated one is discarded
        // here. Adopting before a write lets after() correct the order in place instead of losing
        // it to the new stamp.
        if (!orders_[i].valid && loader_->take(int(i), false, got.ids, got.stamp) &&
            got.stamp == now) {
            got.valid = true;
            orders_[i] = std::move(got);
        }
    }
}

void OrderCache::dropAll()
{
    for (auto& o : orders_)
        o = Order();
}

// Where row `id` belongs in `ids` (the order of index `index`, without `id`).
std::size_t OrderCache::placeIn(const IdList& ids, int index, qint64 id)
{
    QVariant key;
    // A row whose key cannot be read is put at the end.
    if (!engine_.key(index, id, key))
        return ids.size();
    std::size_t lo = 0, hi = ids.size();
    // Halves the range until `lo` counts the rows that come before. With ascending keys 10, 20,
    // 30, 40 and a new key 25: mid 2 (30) gives hi = 2, mid 1 (20) gives lo = 2, and the place is
    // 2. A listed row without a readable key counts as coming before.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        QVariant k;
        if (!engine_.key(index, ids.at(mid), k) ||
            engine_.compare(index, k, ids.at(mid), key, id) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Where row `id` with key `key` stands in `ids` (the order of index `index`, `id` in it),
// the row itself being read as `key` whatever it holds now; ids.size() when not found.
std::size_t OrderCache::locate(const IdList& ids, int index, const QVariant& key, qint64 id)
{
    std::size_t lo = 0, hi = ids.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const qint64 at = ids.at(mid);
        QVariant k;
        // The row's own entry is never read, since the table may already hold its new key. With
        // keys 10, 20, 30, 40 and the 30 rewritten to 5, reading 5 at mid 2 would send the search
        // past the row; taken as not before, it ends at 2.
        if (at != id && (!engine_.key(index, at, k) || engine_.compare(index, k, at, key, id) < 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    // If the search ends elsewhere, a scan of the whole list still finds the row.
    return lo < ids.size() && ids.at(lo) == id ? lo : ids.find(id);
}

void OrderCache::before(qint64 id)
{
    knownBefore_ = engine_.stamp(stampBefore_);
    adoptReadAhead(knownBefore_, stampBefore_);
    keysBefore_.assign(orders_.size(), QVariant());
    // An inserted row has no old keys, and without kept orders there is nothing to correct.
    if (id == 0 || !anyOrder())
        return;
    try {
        ReadScope read(engine_);
        for (std::size_t i = 0; i < orders_.size(); ++i)
            if (orders_[i].valid && !engine_.key(int(i), id, keysBefore_[i]))
                orders_[i] = Order(); // gone already: another program wrote
    } catch (const StoreError&) {
        // A failed read costs only the kept orders; the exception does not reach the caller, so
        // the write can go on.
        dropAll();
    }
}

void OrderCache::after(qint64 id, bool inserted, bool removed, bool wrote)
{
    try {
        if (anyOrder()) {
            ReadScope read(engine_);
            for (std::size_t i = 0; i < orders_.size(); ++i) {
                Order& o = orders_[i];
                if (!o.valid)
                    continue;
                // An order that was not exact before the write cannot be made exact by moving one
                // row.
                if (!knownBefore_ || o.stamp != stampBefore_) {
                    o = Order();
                    continue;
                }
                const int index = int(i);
                const QVariant oldKey = keysBefore_.at(i);
                if (!inserted && !removed) {
                    QVariant newKey;
                    if (!engine_.key(index, id, newKey)) {
                        o = Order();
                        continue;
                    }
                    if (engine_.compare(index, oldKey, id, newKey, id) == 0)
                        continue; // the key stayed: so did the place
                }
                if (!inserted) {
                    // The old entry goes first, because placeIn() expects a list without the row.
                    // An inserted row skips this step and a removed one skips the next.
                    const std::size_t at = locate(o.ids, index, oldKey, id);
                    if (at < o.ids.size())
                        o.ids.erase(at);
                }
                if (!removed)
                    o.ids.insert(placeIn(o.ids, index, id), id);
            }
        }
        // Exact when the count of commits moved by our own commit alone.
        Stamp now;
        // With 7 commits before, a write must give 8 and a call that wrote nothing must still give
        // 7. A count of 9 means another commit came between, and the corrected orders are dropped
        // instead of stamped.
        const bool ours = knownBefore_ && engine_.stamp(now) &&
                          now.commits == stampBefore_.commits + (wrote ? 1u : 0u);
        for (auto& o : orders_)
            if (o.valid) {
                if (ours)
                    o.stamp = now;
                else
                    o = Order();
            }
    } catch (const StoreError&) {
        // The failure may have come after some orders were changed and others not, so none is
        // kept.
        dropAll();
    }
    readAhead();
}

void OrderCache::clear()
{
    dropAll();
    // Without this, results already finished or under way would remain in the loader after the
    // cache is emptied.
    if (loader_)
        loader_->clear();
}

} // namespace store::detail
