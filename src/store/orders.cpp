#include "orders.h"

#include "sqlite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace store::detail {

quint32 FileStamp::counter() const
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 |
           quint32(bytes[3]);
}

bool readStamp(int fd, FileStamp& stamp)
{
    if (fd < 0)
        return false;
    // The header: the format's name, then at 18 and 19 the write and read versions (1 for the
    // rollback journal; a WAL file does not count its commits in the header), at 24 the change
    // counter, the page count and the free list.
    unsigned char h[40];
    ssize_t n;
    do
        n = ::pread(fd, h, sizeof h, 0);
    while (n < 0 && errno == EINTR);
    if (n != ssize_t(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0 || h[18] != 1 ||
        h[19] != 1)
        return false;
    std::memcpy(stamp.bytes.data(), h + 24, stamp.bytes.size());
    return true;
}

// --- IdList -----------------------------------------------------------------------------------

void IdList::reserve(std::size_t n)
{
    if (wide_)
        wideIds_.reserve(n);
    else
        narrowIds_.reserve(n);
}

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

OrderLoader::OrderLoader(QString path, QString file, int stampFd)
    : path_(std::move(path)), file_(std::move(file)), stampFd_(stampFd)
{
}

OrderLoader::~OrderLoader()
{
    stopping_ = true;
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void OrderLoader::request(int index, const QByteArray& sql, const FileStamp& stamp)
{
    std::lock_guard lock(mutex_);
    if (reading_ == index && readingStamp_ == stamp)
        return;
    auto it = done_.find(index);
    if (it != done_.end()) {
        if (it->second.stamp == stamp)
            return;
        done_.erase(it); // read before the last commit
    }
    for (const auto& q : queue_)
        if (q.first == index)
            return;
    queue_.emplace_back(index, sql);
    if (!running_) {
        // The last thread has left its loop and touches nothing shared any more.
        if (thread_.joinable())
            thread_.join();
        running_ = true;
        thread_ = std::thread(&OrderLoader::run, this);
    }
}

bool OrderLoader::take(int index, bool wait, IdList& ids, FileStamp& stamp)
{
    std::unique_lock lock(mutex_);
    if (wait) {
        changed_.wait(lock, [&] { return reading_ != index; });
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                    [&](const auto& q) { return q.first == index; }),
                     queue_.end());
    }
    auto it = done_.find(index);
    if (it == done_.end())
        return false;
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
    if (reading_ >= 0)
        dropReading_ = true;
}

void OrderLoader::run()
{
    sqlite3* db = nullptr;
    try {
        db = openConnection(path_, file_, true);
    } catch (...) {
        db = nullptr; // every read fails; the table reads for itself
    }
    std::unique_lock lock(mutex_);
    while (!stopping_ && !queue_.empty()) {
        const auto [index, sql] = queue_.front();
        queue_.pop_front();
        FileStamp before;
        const bool known = readStamp(stampFd_, before);
        reading_ = index;
        readingStamp_ = before;
        dropReading_ = false;
        lock.unlock();
        Result r;
        const bool ok = db && known && read(db, sql, before, r);
        lock.lock();
        if (ok && !dropReading_ && !stopping_)
            done_[index] = std::move(r);
        reading_ = -1;
        changed_.notify_all();
    }
    running_ = false;
    lock.unlock();
    closeConnection(db);
}

bool OrderLoader::read(sqlite3* db, const QByteArray& sql, const FileStamp& before, Result& out)
{
    FileStamp after;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return false;
    }
    int rc;
    std::size_t n = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        out.ids.push_back(sqlite3_column_int64(s, 0));
        if ((++n & 4095) == 0 && stopping_)
            break;
    }
    sqlite3_finalize(s);
    // Kept only when no commit came between the two looks at the header: the statement then
    // read the file in the state `before` describes.
    if (rc != SQLITE_DONE || !readStamp(stampFd_, after) || after != before)
        return false;
    out.stamp = before;
    return true;
}

} // namespace store::detail
