// The SQLite engine: one table in a file of its own, a lock of our own beside SQLite's, the
// rollback journal and durable commits, statements prepared once per connection.

#include "collation.h"
#include "ddl.h"
#include "engine.h"
#include "errors.h"
#include "mappedhead.h"
#include "seek.h"
#include "sqlite.h"
#include "values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

using namespace detail;

namespace {

const Dialect& sqliteDialect()
{
    static const Dialect d{"rowid", QByteArray("COLLATE ") + kCollation, "?%1", "", "", {}, {},
                           "trim(%1, %2)"};
    return d;
}

constexpr int kRowsPerStatement = 64;
// New rows stored by one statement.
constexpr int kRowsPerInsert = 16;
// The page cache of a transaction of many writes, in KiB (a negative size to SQLite).
constexpr int kLargeCacheKiB = -262144;

// A key column as SQLite holds it, for binding it back unchanged; into `into`, whose text
// storage is reused when no one else shares it.
void rawValue(sqlite3_stmt* s, int column, QVariant& into)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL:
        into = QVariant();
        return;
    case SQLITE_INTEGER:
        into.setValue(qlonglong(sqlite3_column_int64(s, column)));
        return;
    case SQLITE_FLOAT:
        into.setValue(sqlite3_column_double(s, column));
        return;
    default: {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        const int n = sqlite3_column_bytes(s, column);
        if (into.metaType() == QMetaType::fromType<QByteArray>()) {
            QByteArray& bytes = *static_cast<QByteArray*>(into.data());
            if (bytes.isDetached() && bytes.capacity() >= n) {
                bytes.resize(n);
                std::memcpy(bytes.data(), p, std::size_t(n));
                return;
            }
        }
        into.setValue(QByteArray(p, n));
    }
    }
}

QVariant rawValue(sqlite3_stmt* s, int column)
{
    QVariant v;
    rawValue(s, column, v);
    return v;
}

void bindRaw(sqlite3_stmt* s, int index, const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
        sqlite3_bind_int64(s, index, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(s, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        QByteArray b = v.toByteArray();
        sqlite3_bind_text(s, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        sqlite3_bind_null(s, index);
    }
}

// A key to search for (a qlonglong, QDate or QString) as the column holds it.
void bindKey(sqlite3_stmt* s, int index, const QVariant& key)
{
    switch (key.metaType().id()) {
    case QMetaType::QDate:
        bindRaw(s, index, QVariant(key.toDate().toString(Qt::ISODate).toLatin1()));
        break;
    case QMetaType::QString:
        bindRaw(s, index, QVariant(key.toString().toUtf8()));
        break;
    default:
        bindRaw(s, index, key);
    }
}

void bindText(sqlite3_stmt* s, int index, const QString& text)
{
    const QByteArray b = text.toUtf8();
    sqlite3_bind_text(s, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// SQLite's order of storage classes: NULL, numbers, text, blobs.
int storageRank(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
        return 1;
    case QMetaType::QByteArray:
        return 2;
    default:
        return 0;
    }
}

// The table file's header: at 18 and 19 the write and read versions (1 for the rollback
// journal; a WAL file does not count its commits in the header), at 24 the change counter
// that every commit raises, the page count and the free list. The same bytes by which SQLite
// itself decides whether its page cache still holds.
constexpr std::size_t kStampBytes = 40;

bool stampOf(const unsigned char* h, Stamp& stamp)
{
    if (std::memcmp(h, "SQLite format 3", 16) != 0 || h[18] != 1 || h[19] != 1)
        return false;
    stamp.commits = quint64(h[24]) << 24 | quint64(h[25]) << 16 | quint64(h[26]) << 8 | h[27];
    std::memcpy(stamp.state.data(), h + 24, stamp.state.size());
    return true;
}

bool readStamp(int fd, Stamp& stamp)
{
    if (fd < 0)
        return false;
    unsigned char h[kStampBytes];
    ssize_t n;
    do
        n = ::pread(fd, h, sizeof h, 0);
    while (n < 0 && errno == EINTR);
    return n == ssize_t(sizeof h) && stampOf(h, stamp);
}

class SqliteEngine final : public Engine
{
public:
    explicit SqliteEngine(const TableDef& def)
        : def_(def), file_(QString::fromLatin1(def.file)), sql_(def, sqliteDialect())
    {
        stmts_.resize(sql_.indexes.size());
        batchStmts_.resize(sql_.indexes.size());
        keyStmts_.resize(sql_.indexes.size());
    }
    ~SqliteEngine() override { close(); }

    void open(const QString& path, bool exclusive) override;
    void close() override;
    bool isOpen() const override { return db_ != nullptr; }

    void step(int index, const StoredRow* from, Direction dir, int n,
              std::vector<StoredRow>& out) override;
    void recycle(std::vector<StoredRow>&& rows) override;
    bool nearest(int index, const QVariant& key, StoredRow& out) override;
    bool fetch(int index, qint64 id, StoredRow& out) override;
    bool key(int index, qint64 id, QVariant& key) override;
    int compare(int index, const QVariant& a, qint64 ida, const QVariant& b,
                qint64 idb) const override;
    qint64 count() override;
    bool isEmpty() override;

    qint64 insert(const std::vector<QVariant>& values) override;
    qint64 insertMany(const std::vector<std::vector<QVariant>>& rows) override;
    WriteResult update(qint64 id, const std::vector<QVariant>& values,
                       const std::vector<QVariant>* asRead) override;
    int freeNumber(int field, int from) override;
    bool remove(qint64 id) override;
    void empty() override;

    bool walkOrder(int index, const std::function<bool(qint64)>& each) override;
    std::vector<std::pair<qint64, std::vector<QVariant>>>
    window(const std::vector<qint64>& ids, const std::vector<int>& fields) override;
    void walkRange(const KeyRange& range, const std::vector<int>& fields,
                   const std::function<bool(qint64, std::vector<QVariant>&)>& each) override;

    bool beginRead() override;
    void endRead() override;
    bool inTransaction() const override { return db_ && !sqlite3_get_autocommit(db_); }
    void beginWrite() override
    {
        writeTransaction();
        largeCache(true);
    }
    void commitWrite() override { commit(); }
    void rollbackWrite() override
    {
        if (inTransaction())
            rollback();
        largeCache(false);
    }
    bool stamp(Stamp& out) const override
    {
        if (header_) {
            unsigned char h[kStampBytes];
            std::memcpy(h, header_, sizeof h);
            if (stampOf(h, out))
                return true;
            // Zeros where the file was cut under the mapping: the file as it stands now.
        }
        return readStamp(stampFd(), out);
    }
    std::unique_ptr<Engine> reader() const override;
    void openReader() override;

private:
    using SeekStmts = std::array<sqlite3_stmt*, SeekCount>;

    int stampFd() const { return lockFd_ >= 0 ? lockFd_ : sharedFd_; }
    sqlite3_stmt* seekStmt(int index, Seek which, bool batch);
    // Reads the row a statement stands on; false when it gave none.
    bool readRow(sqlite3_stmt* s, int index, StoredRow& row);
    void pragma(const char* sql, const char* expect);
    void connect(const QString& path, bool readOnly);
    void dropStatements();
    // Binds the written fields of `values` from parameter `first` on.
    void bindRow(sqlite3_stmt* s, int first, const std::vector<QVariant>& values);
    void writeTransaction();
    void commit();
    void rollback()
    {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        count_ = -1;
    }
    // The page cache of a transaction of many writes: large enough to hold every page they
    // change until the commit, so that none is written out early (each such spill syncs the
    // journal first). Pages are taken only as they are read, and given back at the end.
    void largeCache(bool on)
    {
        if (on == (normalCache_ != 0))
            return;
        if (on) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db_, "PRAGMA cache_size", -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                normalCache_ = sqlite3_column_int(s, 0);
            sqlite3_finalize(s);
            if (normalCache_ == 0)
                return;
        }
        const QByteArray sql =
            "PRAGMA cache_size=" + QByteArray::number(on ? kLargeCacheKiB : normalCache_);
        sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
        if (!on)
            normalCache_ = 0;
    }

    const TableDef& def_;
    const QString file_; // "Plat.db", for messages
    const TableSql sql_;
    QByteArray insertSql_, insertManySql_; ///< made by the first insert of one row, of a group
    QString path_;
    sqlite3* db_ = nullptr;
    int lockFd_ = -1;   // our own lock; its descriptor tells the stamp
    int sharedFd_ = -1; // a reader's: the descriptor of the engine it reads beside
    const unsigned char* header_ = nullptr; // the lock descriptor's file header, mapped
    StmtCache cache_;
    std::vector<SeekStmts> stmts_, batchStmts_;
    std::vector<sqlite3_stmt*> keyStmts_;
    qint64 count_ = -1, countVersion_ = -1;
    std::vector<StoredRow> spare_; // rows handed back, read into again
    int normalCache_ = 0; // the page cache's size while a large one is lent; 0: none lent
};

void SqliteEngine::connect(const QString& path, bool readOnly)
{
    db_ = openConnection(path, file_, readOnly);
    cache_.attach(db_, file_);
}

void SqliteEngine::pragma(const char* sql, const char* expect)
{
    // A setting that a promise rests on: read back, and the open fails when it did not take.
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
    QByteArray got;
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW)
        got = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raise(db_, rc, file_);
    if (expect && got.compare(expect, Qt::CaseInsensitive) != 0)
        throw StoreError(QStringLiteral("Таблица %1 не приняла настройку надёжной записи (%2).")
                             .arg(file_, QString::fromLatin1(sql)));
}

void SqliteEngine::open(const QString& path, bool exclusive)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        throw StoreError(QStringLiteral("Не найден файл таблицы %1.").arg(shown));
    // A lock of our own, beside SQLite's: a second program holds the file shared, and the
    // exclusive open that emptying needs must fail while it does.
    lockFd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (lockFd_ < 0) {
        const int e = errno;
        throw StoreError(e == EACCES ? QStringLiteral("Нет доступа к файлу %1.").arg(shown)
                                     : QStringLiteral("Не удалось открыть файл %1.").arg(shown));
    }
    int locked;
    while ((locked = ::flock(lockFd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB)) != 0 &&
           errno == EINTR) {
    }
    // A file system without these locks (some network shares) is used without them.
    if (locked != 0 && errno == EWOULDBLOCK) {
        close();
        throw StoreError(QStringLiteral("Таблица %1 занята другой программой.").arg(file_));
    }
    // next() asks for the stamp once a row: read from a mapping where one can be had.
    header_ = mapFileHead(lockFd_, kStampBytes);
    try {
        path_ = path;
        connect(path, false);
        checkStoredSchema(db_, cache_, def_);
        // Durable commits with the rollback journal: it works on read-only files and network
        // shares, and leaves nothing beside the table between writes.
        pragma("PRAGMA synchronous=FULL", nullptr);
        pragma("PRAGMA synchronous", "2");
        sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (exclusive)
            sqlite3_exec(db_, "PRAGMA secure_delete=OFF", nullptr, nullptr, nullptr);
    } catch (...) {
        close();
        throw;
    }
    count_ = -1;
}

void SqliteEngine::dropStatements()
{
    for (auto* v : {&stmts_, &batchStmts_})
        for (auto& x : *v)
            x.fill(nullptr);
    std::fill(keyStmts_.begin(), keyStmts_.end(), nullptr);
    cache_.clear();
}

void SqliteEngine::close()
{
    dropStatements();
    if (db_) {
        // Closed before the lock's descriptor: closing any descriptor of the file drops
        // the POSIX locks that SQLite may hold on it.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    normalCache_ = 0;
    unmapFileHead(header_, kStampBytes);
    header_ = nullptr;
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
    count_ = -1;
}

std::unique_ptr<Engine> SqliteEngine::reader() const
{
    auto r = std::make_unique<SqliteEngine>(def_);
    r->path_ = path_;
    r->sharedFd_ = stampFd();
    return r;
}

void SqliteEngine::openReader()
{
    connect(path_, true);
}

sqlite3_stmt* SqliteEngine::seekStmt(int index, Seek which, bool batch)
{
    sqlite3_stmt*& stmt = (batch ? batchStmts_ : stmts_)[std::size_t(index)][which];
    if (!stmt)
        stmt = cache_.get(sql_.seekSql(index, which, batch));
    return stmt;
}

bool SqliteEngine::readRow(sqlite3_stmt* s, int index, StoredRow& row)
{
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        raise(db_, rc, file_);
    readStoredRow(
        def_, sql_.indexes[std::size_t(index)], sqlite3_column_int64(s, 0),
        [s](int column, FieldType type, QVariant& into) { readColumn(s, column, type, into); },
        [s](int column, QVariant& into) { rawValue(s, column, into); }, row);
    return true;
}

void SqliteEngine::recycle(std::vector<StoredRow>&& rows)
{
    // As many as a few batches of a walk take.
    constexpr std::size_t kSpareRows = 256;
    for (auto& r : rows) {
        if (spare_.size() >= kSpareRows)
            break;
        spare_.push_back(std::move(r));
    }
    rows.clear();
}

void SqliteEngine::step(int index, const StoredRow* from, Direction dir, int n,
                        std::vector<StoredRow>& out)
{
    stepThrough(sql_.indexes[std::size_t(index)], from, dir, n, out,
                [&](Seek which, bool batch, std::size_t wanted) {
                    StmtUse s(seekStmt(index, which, batch));
                    if (TableSql::startsFromRow(which)) {
                        // ?1 is the key (the identity itself for the primary order), ?2 the
                        // identity.
                        const int params = sqlite3_bind_parameter_count(s);
                        if (params >= 1)
                            bindRaw(s, 1, from->key);
                        if (params >= 2)
                            sqlite3_bind_int64(s, 2, from->id);
                    }
                    if (batch)
                        sqlite3_bind_int(s, 3, int(wanted));
                    // Read into the rows handed back where there are any: their texts' storage
                    // is used again.
                    out.reserve(out.size() + wanted);
                    auto spare = [this] {
                        StoredRow r;
                        if (!spare_.empty()) {
                            r = std::move(spare_.back());
                            spare_.pop_back();
                        }
                        return r;
                    };
                    StoredRow r = spare();
                    for (std::size_t got = 0; got < wanted && readRow(s, index, r); ++got) {
                        out.push_back(std::move(r));
                        r = spare();
                    }
                    spare_.push_back(std::move(r));
                });
}

bool SqliteEngine::nearest(int index, const QVariant& key, StoredRow& out)
{
    StmtUse s(seekStmt(index, SeekNearest, false));
    bindKey(s, 1, key);
    return readRow(s, index, out);
}

bool SqliteEngine::fetch(int index, qint64 id, StoredRow& out)
{
    StmtUse s(cache_.get(sql_.byIdSql()));
    sqlite3_bind_int64(s, 1, id);
    return readRow(s, index, out);
}

bool SqliteEngine::key(int index, qint64 id, QVariant& key)
{
    if (sql_.indexes[std::size_t(index)].keyField < 0) {
        key = QVariant(qlonglong(id));
        return true;
    }
    sqlite3_stmt*& stmt = keyStmts_[std::size_t(index)];
    if (!stmt)
        stmt = cache_.get(sql_.keySql(index));
    StmtUse s(stmt);
    sqlite3_bind_int64(s, 1, id);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        raise(db_, rc, file_);
    key = rawValue(s, 0);
    return true;
}

int SqliteEngine::compare(int index, const QVariant& a, qint64 ida, const QVariant& b,
                          qint64 idb) const
{
    const bool collated = sql_.indexes[std::size_t(index)].collated;
    const int ra = storageRank(a), rb = storageRank(b);
    int c = ra < rb ? -1 : ra > rb ? 1 : 0;
    if (c == 0 && ra == 1) {
        if (a.metaType().id() == QMetaType::LongLong && b.metaType().id() == QMetaType::LongLong)
            c = a.toLongLong() < b.toLongLong() ? -1 : a.toLongLong() > b.toLongLong() ? 1 : 0;
        else
            c = a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1 : 0;
    } else if (c == 0 && ra == 2) {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        if (collated) {
            c = compareKeys(x.constData(), std::size_t(x.size()), y.constData(),
                            std::size_t(y.size()));
        } else {
            c = std::memcmp(x.constData(), y.constData(),
                            std::size_t(std::min(x.size(), y.size())));
            if (c == 0)
                c = x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
        }
    }
    if (c != 0)
        return c < 0 ? -1 : 1;
    return ida < idb ? -1 : ida > idb ? 1 : 0;
}

qint64 SqliteEngine::count()
{
    qint64 version = -1;
    {
        StmtUse s(cache_.get("PRAGMA data_version"));
        if (sqlite3_step(s) == SQLITE_ROW)
            version = sqlite3_column_int64(s, 0);
    }
    if (count_ >= 0 && version == countVersion_)
        return count_;
    StmtUse s(cache_.get("SELECT COUNT(*)" + sql_.from));
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW)
        raise(db_, rc, file_);
    count_ = sqlite3_column_int64(s, 0);
    countVersion_ = version;
    return count_;
}

bool SqliteEngine::isEmpty()
{
    StmtUse s(cache_.get("SELECT 1" + sql_.from + " LIMIT 1"));
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raise(db_, rc, file_);
    return rc == SQLITE_DONE;
}

void SqliteEngine::bindRow(sqlite3_stmt* s, int first, const std::vector<QVariant>& values)
{
    const auto& fields = def_.fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].type != FieldType::AutoInc)
            bindValue(s, first++, values[i], fields[i].type);
}

qint64 SqliteEngine::insert(const std::vector<QVariant>& values)
{
    if (insertSql_.isEmpty())
        insertSql_ = sql_.insertSql(1);
    StmtUse s(cache_.get(insertSql_));
    bindRow(s, 1, values);
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE)
        raise(db_, rc, file_);
    count_ = -1;
    return sqlite3_last_insert_rowid(db_);
}

qint64 SqliteEngine::insertMany(const std::vector<std::vector<QVariant>>& rows)
{
    // Whole groups by one statement each (fewer statements to start, and the identity counter
    // kept once a group); what is left over one by one.
    std::size_t i = 0;
    if (rows.size() >= std::size_t(kRowsPerInsert)) {
        if (insertManySql_.isEmpty())
            insertManySql_ = sql_.insertSql(kRowsPerInsert);
        StmtUse s(cache_.get(insertManySql_));
        for (; i + kRowsPerInsert <= rows.size(); i += kRowsPerInsert) {
            for (int r = 0; r < kRowsPerInsert; ++r)
                bindRow(s, r * sql_.writtenCount + 1, rows[i + std::size_t(r)]);
            int rc = sqlite3_step(s);
            if (rc != SQLITE_DONE)
                raise(db_, rc, file_);
            sqlite3_reset(s);
        }
        count_ = -1;
    }
    qint64 last = i ? sqlite3_last_insert_rowid(db_) : 0;
    for (; i < rows.size(); ++i)
        last = insert(rows[i]);
    return last;
}

void SqliteEngine::writeTransaction()
{
    // Taken at once: the row compared is the row overwritten, whoever writes meanwhile.
    exec(db_, "BEGIN IMMEDIATE", file_);
}

void SqliteEngine::commit()
{
    count_ = -1;
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = errorText(db_, rc, file_);
        rollback();
        largeCache(false);
        throw StoreError(text);
    }
    largeCache(false);
}

WriteResult SqliteEngine::update(qint64 id, const std::vector<QVariant>& values,
                                 const std::vector<QVariant>* asRead)
{
    const auto& fields = def_.fields;
    QByteArray sets;
    for (const auto& f : fields) {
        if (f.type == FieldType::AutoInc)
            continue;
        if (!sets.isEmpty())
            sets += ", ";
        sets += quoted(f.name) + " = ?";
    }
    // The comparison and the write in one transaction: of their own, or the one open.
    const bool own = asRead && !inTransaction();
    if (own)
        writeTransaction();
    try {
        if (asRead) {
            StoredRow now;
            const WriteResult refused = !fetch(0, id, now)      ? WriteResult::Gone
                                        : now.values != *asRead ? WriteResult::Changed
                                                                : WriteResult::Written;
            if (refused != WriteResult::Written) {
                if (own)
                    rollback();
                return refused;
            }
        }
        StmtUse s(cache_.get("UPDATE " + quoted(def_.name) + " SET " + sets + " WHERE " + sql_.id +
                             " = ?"));
        int p = 1;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].type != FieldType::AutoInc)
                bindValue(s, p++, values[i], fields[i].type);
        sqlite3_bind_int64(s, p, id);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE)
            raise(db_, rc, file_);
        const bool wrote = sqlite3_changes(db_) > 0;
        if (own)
            commit();
        return wrote ? WriteResult::Written : WriteResult::Gone;
    } catch (...) {
        if (own && inTransaction())
            rollback();
        throw;
    }
}

int SqliteEngine::freeNumber(int field, int from)
{
    StmtUse s(cache_.get("SELECT 1" + sql_.from + " WHERE " +
                         quoted(def_.fields[std::size_t(field)].name) + " = ?1 LIMIT 1"));
    for (int n = from;; ++n) {
        sqlite3_bind_int(s, 1, n);
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            return n;
        if (rc != SQLITE_ROW)
            raise(db_, rc, file_);
        sqlite3_reset(s);
    }
}

bool SqliteEngine::remove(qint64 id)
{
    StmtUse s(cache_.get("DELETE" + sql_.from + " WHERE " + sql_.id + " = ?1"));
    sqlite3_bind_int64(s, 1, id);
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE)
        raise(db_, rc, file_);
    count_ = -1;
    return sqlite3_changes(db_) > 0;
}

void SqliteEngine::empty()
{
    // One statement, one transaction; the identity counter is kept.
    exec(db_, QByteArray("DELETE" + sql_.from).constData(), file_);
    count_ = -1;
}

bool SqliteEngine::walkOrder(int index, const std::function<bool(qint64)>& each)
{
    // A statement of its own: a reader's walk runs on its own connection and thread.
    StmtUse s(cache_.get(sql_.orderSql(index)));
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        if (!each(sqlite3_column_int64(s, 0)))
            return false;
    if (rc != SQLITE_DONE)
        raise(db_, rc, file_);
    return true;
}

std::vector<std::pair<qint64, std::vector<QVariant>>>
SqliteEngine::window(const std::vector<qint64>& ids, const std::vector<int>& fields)
{
    std::vector<std::pair<qint64, std::vector<QVariant>>> out;
    if (ids.empty())
        return out;
    QByteArray sql = sql_.columnsSql(fields) + " WHERE " + sql_.id + " IN (";
    for (int i = 0; i < kRowsPerStatement; ++i)
        sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* stmt = cache_.get(sql);
    out.reserve(ids.size());
    for (std::size_t at = 0; at < ids.size(); at += kRowsPerStatement) {
        StmtUse s(stmt);
        const std::size_t n = std::min<std::size_t>(kRowsPerStatement, ids.size() - at);
        for (std::size_t i = 0; i < n; ++i)
            sqlite3_bind_int64(s, int(i) + 1, ids[at + i]);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            out.emplace_back(sqlite3_column_int64(s, 0),
                             readColumns(def_, fields, [&s](int column, FieldType type,
                                                            QVariant& into) {
                                 readColumn(s, column, type, into);
                             }));
        if (rc != SQLITE_DONE)
            raise(db_, rc, file_);
    }
    return out;
}

void SqliteEngine::walkRange(const KeyRange& range, const std::vector<int>& fields,
                             const std::function<bool(qint64, std::vector<QVariant>&)>& each)
{
    checkRange(range);
    StmtUse s(cache_.get(sql_.rangeSql(range.index, range.field, fields)));
    bindKey(s, 1, range.low);
    bindKey(s, 2, range.high);
    if (range.field >= 0) {
        bindText(s, 3, range.equals);
        bindText(s, 4, blankCharacters());
    }
    std::vector<QVariant> values;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        readColumns(
            def_, fields,
            [&s](int column, FieldType type, QVariant& into) { readColumn(s, column, type, into); },
            values);
        if (!each(sqlite3_column_int64(s, 0), values))
            return;
    }
    if (rc != SQLITE_DONE)
        raise(db_, rc, file_);
}

bool SqliteEngine::beginRead()
{
    // One read of the file across several statements: the lock is taken once instead of once
    // a statement. Nothing when a transaction is open already.
    return db_ && sqlite3_get_autocommit(db_) &&
           sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void SqliteEngine::endRead()
{
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        rollback();
}

} // namespace

std::unique_ptr<Engine> makeEngine(const TableDef& def)
{
    return std::make_unique<SqliteEngine>(def);
}

} // namespace store
