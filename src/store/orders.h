#pragma once
// What the table keeps between reads of its file: the state of the file it was read in, row
// identities in a compact list, and a thread that reads the orders of the other indexes while
// a grid is shown.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

namespace store::detail {

/// The state of a table file as its header tells it: the change counter that every commit of
/// any connection raises (rollback journal), with the page and free-list counts beside it. The
/// same bytes by which SQLite itself decides whether its page cache still holds.
struct FileStamp
{
    std::array<unsigned char, 16> bytes{};
    quint32 counter() const;
    bool operator==(const FileStamp& o) const { return bytes == o.bytes; }
    bool operator!=(const FileStamp& o) const { return bytes != o.bytes; }
};

/// Reads the stamp through `fd` (any descriptor open on the file) without a lock. False when
/// the file cannot tell (unreadable, or a journal mode whose commits leave the counter alone):
/// nothing read may then be kept.
bool readStamp(int fd, FileStamp& stamp);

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

/// Reads whole orders (statements "SELECT identity ... ORDER BY ...") on a connection and a
/// thread of its own, one after another, each in one read of the file. A finished order carries
/// the stamp of the file it was read in; the table takes it only while the file still has that
/// stamp. The thread ends when nothing is left to read.
class OrderLoader
{
public:
    /// `stampFd`: a descriptor on the file, open for at least as long as the loader exists.
    OrderLoader(QString path, QString file, int stampFd);
    ~OrderLoader(); ///< stops a read under way and waits for the thread
    OrderLoader(const OrderLoader&) = delete;
    OrderLoader& operator=(const OrderLoader&) = delete;

    /// Queues the order of index `index`, unless it is queued, or being read or read already
    /// in the file state `stamp`.
    void request(int index, const QByteArray& sql, const FileStamp& stamp);
    /// Takes the finished order of `index` out. With `wait`, an order being read at the moment
    /// is waited for; a queued one is dropped from the queue and false returned.
    bool take(int index, bool wait, IdList& ids, FileStamp& stamp);
    /// Drops everything queued or finished (a read under way is finished and then dropped).
    void clear();

private:
    struct Result
    {
        IdList ids;
        FileStamp stamp;
    };
    void run();
    bool read(sqlite3* db, const QByteArray& sql, const FileStamp& before, Result& out);

    const QString path_, file_;
    const int stampFd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int, QByteArray>> queue_;
    std::map<int, Result> done_;
    int reading_ = -1;         // index being read now
    FileStamp readingStamp_;   // and the file state it is read in
    bool dropReading_ = false; // clear() came while it was read
    bool running_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace store::detail
