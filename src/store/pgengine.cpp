// The server engine: a table in a PostgreSQL database that several users share, reached over
// libpq with bound parameters. Each open table has a connection of its own, on which it
//   - holds the table open: a shared advisory lock, an exclusive one for an exclusive open, so
//     that emptying the table waits for nobody and refuses while anyone else has it open;
//   - holds the row being edited: SELECT ... FOR UPDATE NOWAIT in the edit's transaction,
//     which the save commits and the cancel rolls back;
//   - listens for the changes the server announces (the triggers of the schema), its own and
//     the others': every change counts in the stamp, the others' make the table reread what
//     it shows;
//   - reconnects on the next command after the connection was lost.

#include "collation.h"
#include "conf.h"
#include "ddl.h"
#include "engine.h"
#include "errors.h"
#include "pg.h"
#include "pgschema.h"
#include "seek.h"

#include <QDate>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <cstring>
#include <thread>

namespace store {

using namespace detail;

namespace {

constexpr qint64 kLockSpace = 0x4B56; // the program's advisory locks: (this, table oid)
constexpr int kRowsPerInsert = 64;     // new rows stored by one statement

QByteArray ident(const char* name)
{
    return pg::serverDialect().quote(name);
}

QString heldText()
{
    return QStringLiteral("Запись редактируется другим пользователем.");
}

int compareValues(const QVariant& a, const QVariant& b, bool collated)
{
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    if (na || nb)
        return na == nb ? 0 : na ? -1 : 1;
    switch (a.metaType().id()) {
    case QMetaType::QString: {
        const QByteArray x = a.toString().toUtf8(), y = b.toString().toUtf8();
        if (collated)
            return compareKeys(x.constData(), std::size_t(x.size()), y.constData(),
                               std::size_t(y.size()));
        const int c = std::memcmp(x.constData(), y.constData(),
                                  std::size_t(std::min(x.size(), y.size())));
        return c != 0 ? c : x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
    }
    case QMetaType::QDate:
        return a.toDate() < b.toDate() ? -1 : a.toDate() > b.toDate() ? 1 : 0;
    default:
        return a.toLongLong() < b.toLongLong() ? -1 : a.toLongLong() > b.toLongLong() ? 1 : 0;
    }
}

class PgEngine;

// The server's notices of changes, heard on a connection of their own (one for each thread and
// server): a table's own connection spends an edit inside a transaction, and a session in a
// transaction hears nothing.
class Listener
{
public:
    static Listener& of(const QByteArray& conninfo)
    {
        thread_local std::map<QByteArray, std::unique_ptr<Listener>> listeners;
        auto& l = listeners[conninfo];
        if (!l)
            l = std::make_unique<Listener>(conninfo);
        return *l;
    }
    explicit Listener(QByteArray conninfo) : conninfo_(std::move(conninfo)) {}

    void attach(PgEngine* engine, const QByteArray& channel);
    void detach(PgEngine* engine)
    {
        std::erase_if(engines_, [engine](const auto& e) { return e.first == engine; });
    }
    // Hands the notices that came to the tables they concern.
    void drain();
    // `by` committed a change of its table: the other tables of this thread on it count it at
    // once (the server's notice of it comes a moment later).
    void committed(const PgEngine* by, const QByteArray& channel, int sender);

private:
    void connect();

    QByteArray conninfo_;
    pg::Connection conn_{QStringLiteral("базы данных")};
    std::vector<std::pair<PgEngine*, QByteArray>> engines_;
    std::set<QByteArray> channels_;
    bool failed_ = false; // the last attempt to connect failed, at failedAt_
    std::chrono::steady_clock::time_point failedAt_;
};

class PgEngine final : public Engine
{
public:
    PgEngine(const TableDef& def, QByteArray conninfo, bool reader = false)
        : def_(def), name_(QString::fromLatin1(def.name)), conninfo_(std::move(conninfo)),
          sql_(def, pg::serverDialect()), conn_(name_), reader_(reader)
    {
        for (const auto& f : def_.fields)
            if (f.type != FieldType::AutoInc)
                written_.push_back(int(&f - def_.fields.data()));
    }
    ~PgEngine() override { close(); }

    void open(const QString&, bool exclusive) override
    {
        exclusive_ = exclusive;
        owner_ = std::this_thread::get_id();
        connect();
        opened_ = true;
    }
    void close() override
    {
        if (listening_)
            Listener::of(conninfo_).detach(this);
        listening_ = false;
        opened_ = false;
        conn_.close();
        holding_ = writing_ = false;
    }
    bool isOpen() const override { return opened_; }

    void step(int index, const StoredRow* from, Direction dir, int n,
              std::vector<StoredRow>& out) override;
    bool nearest(int index, const QVariant& key, StoredRow& out) override;
    bool fetch(int index, qint64 id, StoredRow& out) override;
    bool key(int index, qint64 id, QVariant& key) override;
    int compare(int index, const QVariant& a, qint64 ida, const QVariant& b,
                qint64 idb) const override
    {
        const int c = compareValues(a, b, sql_.indexes[std::size_t(index)].collated);
        if (c != 0)
            return c < 0 ? -1 : 1;
        return ida < idb ? -1 : ida > idb ? 1 : 0;
    }
    qint64 count() override;
    bool isEmpty() override
    {
        return run("SELECT EXISTS (SELECT 1" + sql_.from + ")").bytes(0, 0) != "t";
    }

    qint64 insert(const std::vector<QVariant>& values) override;
    qint64 insertMany(const std::vector<std::vector<QVariant>>& rows) override;
    WriteResult update(qint64 id, const std::vector<QVariant>& values,
                       const std::vector<QVariant>* asRead) override;
    /// The first number from `from` on that no row holds in the Integer field `field`, asked
    /// inside a write transaction: one such question a table at a time, so the number stays
    /// free until the transaction that stores it ends.
    int freeNumber(int field, int from) override;
    bool remove(qint64 id) override;
    void empty() override;

    bool walkOrder(int index, const std::function<bool(qint64)>& each) override
    {
        pg::Result r = run(sql_.orderSql(index));
        for (int i = 0; i < r.rows(); ++i)
            if (!each(r.int64(i, 0)))
                return false;
        return true;
    }
    std::vector<std::pair<qint64, std::vector<QVariant>>>
    window(const std::vector<qint64>& ids, const std::vector<int>& fields) override;
    void walkRange(const KeyRange& range, const std::vector<int>& fields,
                   const std::function<bool(qint64, std::vector<QVariant>&)>& each) override;

    // Reads need no transaction of their own: each statement sees every commit before it.
    bool beginRead() override { return false; }
    void endRead() override {}
    bool inTransaction() const override { return conn_.isOpen() && conn_.inTransaction(); }
    void beginWrite() override
    {
        run("BEGIN");
        writing_ = true;
    }
    void commitWrite() override
    {
        writing_ = false;
        run("COMMIT");
    }
    void rollbackWrite() override
    {
        writing_ = false;
        rollback();
    }
    bool stamp(Stamp& out) const override
    {
        if (!opened_)
            return false;
        // Only the owning thread reads the connections; the order cache's thread asks too.
        if (listening_ && std::this_thread::get_id() == owner_)
            Listener::of(conninfo_).drain();
        out = Stamp();
        out.commits = changes_.load();
        return true;
    }
    std::unique_ptr<Engine> reader() const override
    {
        return std::make_unique<PgEngine>(def_, conninfo_, true);
    }
    void openReader() override { open(QString(), false); }

    void hold(qint64 id) override;
    void release() override
    {
        if (holding_) {
            holding_ = false;
            rollback();
        }
    }
    bool hearsOthers() const override { return !reader_; }
    bool othersChanged() override
    {
        if (!listening_)
            return false;
        Listener::of(conninfo_).drain();
        return others_.exchange(false);
    }
    // A change of the table by the session `sender` (0: unknown, as after a lost connection).
    void heard(int sender)
    {
        if (sender != 0 && sender == pid_)
            return; // counted when it was committed
        ++changes_;
        others_ = true;
    }

private:
    void connect();
    void checkSchema();
    // Runs a statement on the connection, connecting anew first when it was lost.
    pg::Result run(const QByteArray& sql, const pg::Params& params = {});
    void ensure();
    void rollback()
    {
        wrote_ = false;
        if (conn_.isOpen() && !conn_.isBroken() && conn_.inTransaction()) {
            try {
                conn_.run("ROLLBACK");
            } catch (const StoreError&) {
            }
        }
    }
    // Counts the commits of the table's own writes, as they happen.
    void counted(const QByteArray& sql)
    {
        const bool writes = sql.startsWith("INSERT") || sql.startsWith("UPDATE") ||
                            sql.startsWith("DELETE") || sql.startsWith("TRUNCATE");
        if (writes && conn_.inTransaction())
            wrote_ = true;
        else if (writes || (sql == "COMMIT" && wrote_)) {
            ++changes_;
            if (listening_)
                Listener::of(conninfo_).committed(this, channel_, pid_);
        }
        if (sql == "COMMIT" || sql == "ROLLBACK")
            wrote_ = false;
    }
    void bindKey(pg::Params& p, int index, const QVariant& key) const
    {
        const IndexInfo& x = sql_.indexes[std::size_t(index)];
        bindField(p, key, x.keyField < 0 ? FieldType::Integer : x.keyType);
    }
    void readRow(const pg::Result& r, int row, int index, StoredRow& out) const;
    // Takes the row lock of `id` without waiting inside the open transaction: whether the row
    // exists; raises the held-row text when another user holds it.
    bool lockRow(qint64 id, StoredRow* row);
    // Runs `work` in a transaction of its own (committed, else rolled back), or in the one of
    // several writes that is open.
    template <class Work>
    auto ownTransaction(Work work);

    const TableDef& def_;
    const QString name_;
    const QByteArray conninfo_;
    const TableSql sql_;
    mutable pg::Connection conn_;
    const bool reader_;
    std::vector<int> written_; // the field positions of every written column
    QByteArray channel_;
    bool exclusive_ = false;
    std::atomic<bool> opened_{false};
    std::thread::id owner_;
    bool holding_ = false; // the edit's transaction holds row held_
    qint64 held_ = 0;
    bool writing_ = false; // beginWrite's transaction
    std::atomic<quint64> changes_{0};
    std::atomic<bool> others_{false};
    bool listening_ = false;
    bool wrote_ = false; // the open transaction wrote
    int pid_ = 0;        // the server session of the connection
    qint64 count_ = -1;
    quint64 countAt_ = 0;
};

void PgEngine::connect()
{
    conn_.open(conninfo_);
    try {
        pg::Result s = conn_.exec("SELECT current_schema()");
        if (s.isNull(0, 0))
            throw StoreError(QStringLiteral("В базе данных нет таблицы %1.").arg(name_));
        channel_ = pg::channelOf(s.bytes(0, 0), def_);
        checkSchema();
        // A statement waits for another's lock a little at most: a held row or table is
        // refused rather than waited for.
        conn_.run("SET lock_timeout = '3s'");
        if (!reader_) {
            const QByteArray fn = exclusive_ ? "pg_try_advisory_lock" : "pg_try_advisory_lock_shared";
            pg::Result got = conn_.exec("SELECT " + fn + "($1::int, $2::regclass::oid::int)",
                                        pg::Params().integer(kLockSpace).text(ident(def_.name)));
            if (got.bytes(0, 0) != "t")
                throw StoreError(
                    exclusive_
                        ? QStringLiteral("Таблицу %1 сейчас открыли другие пользователи: удалить "
                                         "все записи можно, когда её закроют все, кроме вас.")
                              .arg(name_)
                        : QStringLiteral("В таблице %1 другой пользователь удаляет все записи.")
                              .arg(name_));
        }
    } catch (...) {
        conn_.close();
        throw;
    }
    holding_ = writing_ = wrote_ = false;
    count_ = -1;
    pid_ = conn_.backendPid();
    if (!reader_ && !listening_) {
        Listener::of(conninfo_).attach(this, channel_);
        listening_ = true;
    }
}

void PgEngine::checkSchema()
{
    // Each declared name among the first column of a catalogue query, else the message.
    auto require = [this](const QByteArray& sql, const QByteArray& param, const QStringList& names,
                          const QString& missing) {
        pg::Result r = conn_.exec(sql, pg::Params().text(param));
        QStringList have;
        for (int i = 0; i < r.rows(); ++i)
            have << r.text(i, 0);
        if (have.isEmpty())
            throw StoreError(QStringLiteral("В базе данных нет таблицы %1.").arg(name_));
        for (const QString& n : names)
            if (!have.contains(n))
                throw StoreError(missing.arg(name_, n));
    };
    QStringList fields, indexes{QString::fromLatin1(def_.name) + "_pkey"};
    for (const auto& f : def_.fields) {
        fields << QLatin1String(f.name);
        if (isTextKey(def_, f))
            fields << QString::fromLatin1(pg::serverDialect().textKeyFor(f.name)).remove(u'"');
    }
    for (const auto& x : def_.indexes)
        indexes << QLatin1String(x.name);
    require("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass($1) AND attnum > 0 "
            "AND NOT attisdropped",
            ident(def_.name), fields, QStringLiteral("В таблице %1 нет поля %2."));
    require("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND "
            "tablename = $1",
            QByteArray(def_.name), indexes, QStringLiteral("В таблице %1 нет индекса %2."));
}

void PgEngine::ensure()
{
    if (conn_.isOpen() && !conn_.isBroken())
        return;
    if (!opened_)
        throw StoreError(QStringLiteral("Таблица %1 не открыта.").arg(name_));
    conn_.close();
    holding_ = writing_ = false;
    connect();
    // Whatever happened meanwhile was not heard: everything kept is stale.
    ++changes_;
    others_ = true;
}

pg::Result PgEngine::run(const QByteArray& sql, const pg::Params& params)
{
    ensure();
    try {
        pg::Result r = conn_.exec(sql, params);
        counted(sql);
        return r;
    } catch (const pg::ServerError& e) {
        if (e.lost()) {
            conn_.close();
            holding_ = writing_ = false;
        }
        throw;
    }
}

void PgEngine::readRow(const pg::Result& r, int row, int index, StoredRow& out) const
{
    // The key is the key field's value as read.
    readStoredRow(
        def_, sql_.indexes[std::size_t(index)], r.int64(row, 0),
        [&](int column, FieldType type, QVariant& into) { into = readField(r, row, column, type); },
        [&](int column, QVariant& into) { into = out.values[std::size_t(column - 1)]; }, out);
}

void PgEngine::step(int index, const StoredRow* from, Direction dir, int n,
                    std::vector<StoredRow>& out)
{
    stepThrough(sql_.indexes[std::size_t(index)], from, dir, n, out,
                [&](Seek which, bool batch, std::size_t wanted) {
                    pg::Params p;
                    if (TableSql::startsFromRow(which)) {
                        bindKey(p, index, from->key);
                        p.integer(from->id);
                    } else {
                        p.null().null();
                    }
                    if (batch)
                        p.integer(qint64(wanted));
                    pg::Result r = run(sql_.seekSql(index, which, batch), p);
                    for (int i = 0; i < r.rows() && std::size_t(i) < wanted; ++i) {
                        StoredRow row;
                        readRow(r, i, index, row);
                        out.push_back(std::move(row));
                    }
                });
}

bool PgEngine::nearest(int index, const QVariant& key, StoredRow& out)
{
    pg::Params p;
    bindKey(p, index, key);
    p.null();
    pg::Result r = run(sql_.seekSql(index, SeekNearest, false), p);
    if (r.rows() == 0)
        return false;
    readRow(r, 0, index, out);
    return true;
}

bool PgEngine::fetch(int index, qint64 id, StoredRow& out)
{
    pg::Result r = run(sql_.byIdSql(), pg::Params().integer(id));
    if (r.rows() == 0)
        return false;
    readRow(r, 0, index, out);
    return true;
}

bool PgEngine::key(int index, qint64 id, QVariant& key)
{
    const IndexInfo& x = sql_.indexes[std::size_t(index)];
    if (x.keyField < 0) {
        key = QVariant(qlonglong(id));
        return true;
    }
    const FieldDef& f = def_.fields[std::size_t(x.keyField)];
    pg::Result r = run("SELECT " + ident(f.name) + sql_.from + " WHERE " + sql_.id + " = $1",
                       pg::Params().integer(id));
    if (r.rows() == 0)
        return false;
    key = readField(r, 0, 0, f.type);
    return true;
}

qint64 PgEngine::count()
{
    Stamp now;
    stamp(now);
    if (count_ >= 0 && countAt_ == now.commits)
        return count_;
    count_ = run("SELECT COUNT(*)" + sql_.from).int64(0, 0);
    countAt_ = changes_.load();
    return count_;
}

qint64 PgEngine::insert(const std::vector<QVariant>& values)
{
    return insertMany({values});
}

qint64 PgEngine::insertMany(const std::vector<std::vector<QVariant>>& rows)
{
    // A group of rows a statement, one round trip each; the identities come back in the order
    // the server gave them, the last one given the highest.
    qint64 last = 0;
    for (std::size_t i = 0; i < rows.size(); i += kRowsPerInsert) {
        const std::size_t n = std::min(rows.size() - i, std::size_t(kRowsPerInsert));
        pg::Params p;
        for (std::size_t r = i; r < i + n; ++r)
            for (int f : written_)
                bindField(p, rows[r][std::size_t(f)], def_.fields[std::size_t(f)].type);
        const pg::Result ids = run(sql_.insertSql(int(n)) + " RETURNING " + sql_.id, p);
        for (int r = 0; r < ids.rows(); ++r)
            last = std::max(last, ids.int64(r, 0));
    }
    return last;
}

bool PgEngine::lockRow(qint64 id, StoredRow* row)
{
    try {
        pg::Result r = run(sql_.byIdSql() + " FOR UPDATE NOWAIT", pg::Params().integer(id));
        if (r.rows() == 0)
            return false;
        if (row)
            readRow(r, 0, 0, *row);
        return true;
    } catch (const pg::ServerError& e) {
        if (e.lockNotAvailable())
            throw RowConflict(heldText());
        throw;
    }
}

void PgEngine::hold(qint64 id)
{
    if (writing_)
        return; // inside a transaction of several writes: its own locks hold
    release();
    run("BEGIN");
    try {
        lockRow(id, nullptr); // a row gone is the dataset's to tell
    } catch (...) {
        rollback();
        throw;
    }
    holding_ = true;
    held_ = id;
}

WriteResult PgEngine::update(qint64 id, const std::vector<QVariant>& values,
                             const std::vector<QVariant>* asRead)
{
    ensure();
    const bool held = holding_ && held_ == id;
    const bool own = !held && !writing_;
    holding_ = false;
    try {
        if (own)
            run("BEGIN");
        StoredRow now;
        // The row is locked by now (by the hold or here), so what is compared is what is
        // overwritten.
        const WriteResult refused = !lockRow(id, &now)                 ? WriteResult::Gone
                                    : asRead && now.values != *asRead ? WriteResult::Changed
                                                                      : WriteResult::Written;
        if (refused != WriteResult::Written) {
            if (own || held)
                rollback();
            return refused;
        }
        QByteArray sets;
        pg::Params p;
        for (int i : written_) {
            sets += (sets.isEmpty() ? "" : ", ") + ident(def_.fields[std::size_t(i)].name) +
                    " = $" + QByteArray::number(p.size() + 1);
            bindField(p, values[std::size_t(i)], def_.fields[std::size_t(i)].type);
        }
        p.integer(id);
        run("UPDATE " + ident(def_.name) + " SET " + sets + " WHERE " + sql_.id + " = $" +
                QByteArray::number(p.size()),
            p);
        if (own || held)
            run("COMMIT");
        return WriteResult::Written;
    } catch (...) {
        if (own || held)
            rollback();
        throw;
    }
}

template <class Work>
auto PgEngine::ownTransaction(Work work)
{
    ensure();
    release();
    // Inside a transaction of several writes the work is part of that one.
    const bool own = !writing_;
    try {
        if (own)
            run("BEGIN");
        auto result = work();
        if (own)
            run("COMMIT");
        return result;
    } catch (...) {
        if (own)
            rollback();
        throw;
    }
}

int PgEngine::freeNumber(int field, int from)
{
    run("SELECT pg_advisory_xact_lock($1::int, $2::regclass::oid::int)",
        pg::Params().integer(kLockSpace + 1).text(ident(def_.name)));
    const QByteArray sql = "SELECT 1" + sql_.from + " WHERE " +
                           ident(def_.fields[std::size_t(field)].name) + " = $1 LIMIT 1";
    for (int n = from;; ++n)
        if (run(sql, pg::Params().integer(n)).rows() == 0)
            return n;
}

bool PgEngine::remove(qint64 id)
{
    return ownTransaction([&] {
        return lockRow(id, nullptr) && run("DELETE" + sql_.from + " WHERE " + sql_.id + " = $1",
                                           pg::Params().integer(id))
                                               .affected() > 0;
    });
}

void PgEngine::empty()
{
    // Had alone, the table is truncated; shared (a directory loaded anew), its rows are
    // deleted under a lock that keeps the other writers out and lets the others read the old
    // rows until the commit.
    ownTransaction([&] {
        try {
            run("LOCK TABLE " + ident(def_.name) + (exclusive_ ? " IN ACCESS EXCLUSIVE MODE NOWAIT"
                                                              : " IN EXCLUSIVE MODE NOWAIT"));
        } catch (const pg::ServerError& e) {
            if (!e.lockNotAvailable())
                throw;
            throw StoreError(QStringLiteral("Таблица %1 сейчас занята другими пользователями: "
                                            "очистить её можно, когда они закончат.")
                                 .arg(name_));
        }
        run((exclusive_ ? "TRUNCATE " : "DELETE FROM ") + ident(def_.name));
        return true;
    });
}

std::vector<std::pair<qint64, std::vector<QVariant>>>
PgEngine::window(const std::vector<qint64>& ids, const std::vector<int>& fields)
{
    std::vector<std::pair<qint64, std::vector<QVariant>>> out;
    if (ids.empty())
        return out;
    const QByteArray sql = sql_.columnsSql(fields) + " WHERE " + sql_.id + " = ANY ($1::bigint[])";
    QByteArray list = "{";
    for (qint64 id : ids)
        list += (list.size() > 1 ? "," : "") + QByteArray::number(id);
    list += "}";
    pg::Result r = run(sql, pg::Params().text(list));
    out.reserve(std::size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        out.emplace_back(r.int64(i, 0),
                         readColumns(def_, fields, [&](int column, FieldType type, QVariant& into) {
                             into = readField(r, i, column, type);
                         }));
    return out;
}

void PgEngine::walkRange(const KeyRange& range, const std::vector<int>& fields,
                         const std::function<bool(qint64, std::vector<QVariant>&)>& each)
{
    checkRange(range);
    pg::Params p;
    bindKey(p, range.index, range.low);
    bindKey(p, range.index, range.high);
    if (range.field >= 0)
        p.text(range.equals).text(blankCharacters());
    pg::Result r = run(sql_.rangeSql(range.index, range.field, fields), p);
    std::vector<QVariant> values;
    for (int i = 0; i < r.rows(); ++i) {
        readColumns(
            def_, fields,
            [&](int column, FieldType type, QVariant& into) { into = readField(r, i, column, type); },
            values);
        if (!each(r.int64(i, 0), values))
            return;
    }
}

void Listener::connect()
{
    conn_.open(conninfo_);
    for (const QByteArray& c : channels_)
        conn_.run("LISTEN " + ident(c.constData()));
}

void Listener::attach(PgEngine* engine, const QByteArray& channel)
{
    const bool fresh = channels_.insert(channel).second;
    if (!conn_.isOpen() || conn_.isBroken())
        connect();
    else if (fresh)
        conn_.run("LISTEN " + ident(channel.constData()));
    engines_.emplace_back(engine, channel);
}

void Listener::committed(const PgEngine* by, const QByteArray& channel, int sender)
{
    for (auto& [engine, on] : engines_)
        if (engine != by && on == channel)
            engine->heard(sender);
}

void Listener::drain()
{
    if (!conn_.isOpen() || conn_.isBroken()) {
        // Connected anew without waiting for the server (the program goes on meanwhile, and
        // a server out of reach keeps nobody waiting); after a failed attempt, the next comes
        // a second later.
        const auto now = std::chrono::steady_clock::now();
        try {
            if (!conn_.opening()) {
                if (failed_ && now - failedAt_ < std::chrono::seconds(1))
                    return;
                conn_.startOpen(conninfo_);
            }
            if (!conn_.pollOpen())
                return;
            for (const QByteArray& c : channels_)
                conn_.run("LISTEN " + ident(c.constData()));
            failed_ = false;
        } catch (const StoreError&) {
            conn_.close();
            failed_ = true;
            failedAt_ = now;
            return; // heard again once the server answers
        }
        // What came meanwhile was not heard: every table takes it as changed.
        for (auto& [engine, channel] : engines_)
            engine->heard(0);
    }
    for (const auto& n : conn_.notifications())
        for (auto& [engine, channel] : engines_)
            if (channel == n.channel)
                engine->heard(n.sender);
}

} // namespace

std::unique_ptr<Engine> makeServerEngine(const TableDef& def, const QByteArray& conninfo)
{
    return std::make_unique<PgEngine>(def, conninfo);
}

std::unique_ptr<Engine> makeEngine(const TableDef& def, const QString& dir)
{
    if (auto server = serverOf(dir))
        return makeServerEngine(def, *server);
    return makeEngine(def);
}

} // namespace store
