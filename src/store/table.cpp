#include "table.h"

#include "collation.h"
#include "ddl.h"
#include "orders.h"
#include "sqlite.h"
#include "values.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace store {

using namespace detail;

namespace {

// The statements of one index's order, prepared on first use.
enum Seek
{
    SeekFirst,
    SeekLast,
    SeekNextEq,  // same key, greater identity
    SeekNextGt,  // greater key
    SeekPriorEq, // same key, smaller identity
    SeekPriorLt, // smaller key
    SeekNullNext,
    SeekNullPrior,
    SeekNullLast,
    SeekNotNullFirst,
    SeekNearest,
    SeekCount
};

struct IndexInfo
{
    QString name;      // "" for the primary order
    int keyField = -1; // position in the fields; -1 when the order is the identity's
    FieldType keyType = FieldType::AutoInc;
    QByteArray key;     // the key expression, with the collation for text
    QByteArray orderBy; // " ORDER BY key, id"
    QByteArray orderByDesc;
    sqlite3_stmt* stmts[SeekCount] = {};      // LIMIT 1
    sqlite3_stmt* batchStmts[SeekCount] = {}; // LIMIT ?3
};

struct Row
{
    bool valid = false;
    qint64 id = 0;
    std::vector<QVariant> values;
    QVariant key; // the stored key of the active index, exactly as SQLite holds it
};

// The key column as SQLite holds it, for binding it back unchanged.
QVariant rawValue(sqlite3_stmt* s, int column)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(s, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s, column));
    default: {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return QVariant(QByteArray(p, sqlite3_column_bytes(s, column)));
    }
    }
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

constexpr int kRowsPerStatement = 64;

// Rows that next() reads at once at most while a walk goes on: doubled from one with each batch
// the walk uses up.
constexpr int kRowsAhead = 64;

// From this many rows on, a grid's order makes the orders of the other indexes be read ahead
// on a thread of their own; below it reading one when it is needed is as quick.
constexpr std::size_t kOrdersAheadFrom = 20000;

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

// Compares two stored keys (raw values) as the index orders them, then their identities.
int compareInIndex(const QVariant& a, qint64 ida, const QVariant& b, qint64 idb, bool collated)
{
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

// One read of the file across several statements of a connection in autocommit: the lock is
// taken once instead of once a statement. Nothing when a transaction is open already.
class ReadTransaction
{
public:
    explicit ReadTransaction(sqlite3* db) : db_(sqlite3_get_autocommit(db) ? db : nullptr)
    {
        if (db_ && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            db_ = nullptr;
    }
    ~ReadTransaction()
    {
        if (db_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* db_;
};

} // namespace

struct Table::Impl
{
    Table* q;
    TableId tid;
    const TableDef* def;
    QString file; // "Plat.db", for messages
    QString dir;
    bool exclusive = false;

    sqlite3* db = nullptr;
    int lockFd = -1;
    StmtCache cache;

    QByteArray idCol;                      // "N", "Kk" or rowid
    std::vector<QLatin1String> fieldNames; // of def->fields, measured once
    QByteArray selectList;                 // identity, then every field
    QByteArray from;                       // " FROM \"Plat\""
    std::vector<IndexInfo> indexes;
    int active = 0;

    State state = State::Inactive;
    Row cur;
    std::vector<QVariant> buf;
    bool modified = false;
    bool bof = true, eof = true;

    mutable qint64 count = -1;
    mutable qint64 countVersion = -1;

    // The rows that follow `after` in index `index`, read in the file state `stamp`: next()
    // serves them while the file keeps that state.
    struct Ahead
    {
        std::vector<Row> rows;
        std::size_t pos = 0;
        qint64 after = 0;
        int index = -1;
        int size = 0; // rows asked for by the last read
        FileStamp stamp;
        bool kept = false; // the stamp is known: the rows may be served
    } ahead;

    // Each index's order of identities as the grids read it, exact while the file has the
    // stamp; the table's own writes are put into them in place.
    struct Order
    {
        IdList ids;
        FileStamp stamp;
        bool valid = false;
    };
    std::vector<Order> orders;
    std::unique_ptr<OrderLoader> loader;
    bool ordersAhead = false; // a grid over many rows: the other orders are read ahead

    Impl(Table* t, TableId id) : q(t), tid(id), def(&tableDef(id))
    {
        file = QString::fromLatin1(def->file);
        for (const auto& f : def->fields)
            fieldNames.emplace_back(f.name);
        idCol = identityColumn(*def);
        selectList = "SELECT " + (idCol == "rowid" ? idCol : quoted(idCol.constData()));
        for (const auto& f : def->fields)
            selectList += ", " + quoted(f.name);
        from = " FROM " + quoted(def->name);
        buildIndexes();
        orders.resize(indexes.size());
    }

    void buildIndexes()
    {
        const QByteArray id = idCol == "rowid" ? idCol : quoted(idCol.constData());
        auto make = [&](const QString& name, const char* field) {
            IndexInfo ix;
            ix.name = name;
            const FieldDef* f = findField(*def, QLatin1String(field));
            if (f && f->type != FieldType::AutoInc) {
                ix.keyField = int(f - def->fields.data());
                ix.keyType = f->type;
                ix.key = quoted(f->name);
                if (isTextKey(*def, *f))
                    ix.key += QByteArray(" COLLATE ") + kCollation;
                ix.orderBy = " ORDER BY " + ix.key + ", " + id;
                ix.orderByDesc = " ORDER BY " + ix.key + " DESC, " + id + " DESC";
            } else {
                ix.key = id;
                ix.orderBy = " ORDER BY " + id;
                ix.orderByDesc = " ORDER BY " + id + " DESC";
            }
            indexes.push_back(ix);
        };
        make(QString(), def->primaryKey);
        for (const auto& ixd : def->indexes)
            make(QString::fromLatin1(ixd.name), ixd.field);
    }

    const IndexInfo& ix() const { return indexes[std::size_t(active)]; }
    QByteArray idExpr() const { return idCol == "rowid" ? idCol : quoted(idCol.constData()); }

    // --- statements -------------------------------------------------------------------------

    sqlite3_stmt* seekStmt(int which, bool batch = false)
    {
        IndexInfo& x = indexes[std::size_t(active)];
        sqlite3_stmt*& stmt = batch ? x.batchStmts[which] : x.stmts[which];
        if (stmt)
            return stmt;
        const QByteArray base = selectList + from;
        const QByteArray id = idExpr();
        const QByteArray& k = x.key;
        QByteArray where;
        bool desc = false;
        const bool identity = x.keyField < 0;
        switch (which) {
        case SeekFirst:
            break;
        case SeekLast:
            desc = true;
            break;
        case SeekNextEq:
            where = identity ? id + " > ?2" : k + " = ?1 AND " + id + " > ?2";
            break;
        case SeekNextGt:
            where = k + " > ?1";
            break;
        case SeekPriorEq:
            where = identity ? id + " < ?2" : k + " = ?1 AND " + id + " < ?2";
            desc = true;
            break;
        case SeekPriorLt:
            where = k + " < ?1";
            desc = true;
            break;
        case SeekNullNext:
            where = k + " IS NULL AND " + id + " > ?2";
            break;
        case SeekNullPrior:
            where = k + " IS NULL AND " + id + " < ?2";
            desc = true;
            break;
        case SeekNullLast:
            where = k + " IS NULL";
            desc = true;
            break;
        case SeekNotNullFirst:
            // With a collation in the expression SQLite scans for IS NOT NULL; every stored
            // text is >= '' and that seeks.
            where = k + (x.keyType == FieldType::Text || x.keyType == FieldType::Memo
                             ? QByteArray(" >= ''")
                             : QByteArray(" IS NOT NULL"));
            break;
        case SeekNearest:
            where = k + " >= ?1";
            break;
        }
        QByteArray sql = base;
        if (!where.isEmpty())
            sql += " WHERE " + where;
        sql += desc ? x.orderByDesc : x.orderBy;
        sql += batch ? " LIMIT ?3" : " LIMIT 1";
        stmt = cache.get(sql);
        return stmt;
    }

    sqlite3_stmt* byIdStmt()
    {
        return cache.get(selectList + from + " WHERE " + idExpr() + " = ?1");
    }

    // Reads the row a statement stands on into `row`; false when it gave none.
    bool fetch(sqlite3_stmt* s, Row& row)
    {
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            raise(db, rc, file);
        row.valid = true;
        row.id = sqlite3_column_int64(s, 0);
        row.values.resize(def->fields.size());
        for (std::size_t i = 0; i < def->fields.size(); ++i)
            row.values[i] = readColumn(s, int(i) + 1, def->fields[i].type);
        const int keyField = ix().keyField;
        row.key = keyField < 0 ? QVariant(qlonglong(row.id)) : rawValue(s, keyField + 1);
        return true;
    }

    // Runs one seek of the active order from `from`; the found row goes into `out`.
    bool seek(int which, const Row* from, Row& out)
    {
        StmtUse s(seekStmt(which));
        if (from) {
            // ?1 is the key (the identity itself for the primary order), ?2 the identity.
            const int n = sqlite3_bind_parameter_count(s);
            if (n >= 1)
                bindRaw(s, 1, from->key);
            if (n >= 2)
                sqlite3_bind_int64(s, 2, from->id);
        }
        return fetch(s, out);
    }

    // The stored key of the active index for row `id`; false when the row is gone.
    bool keyById(qint64 id, QVariant& key) { return keyById(id, key, active); }

    // The same for index `index`.
    bool keyById(qint64 id, QVariant& key, int index)
    {
        const IndexInfo& x = indexes[std::size_t(index)];
        if (x.keyField < 0) {
            key = QVariant(qlonglong(id));
            return true;
        }
        StmtUse s(cache.get("SELECT " + x.key + from + " WHERE " + idExpr() + " = ?1"));
        sqlite3_bind_int64(s, 1, id);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            raise(db, rc, file);
        key = rawValue(s, 0);
        return true;
    }

    bool collatedKey() const
    {
        return ix().keyType == FieldType::Text || ix().keyType == FieldType::Memo;
    }

    bool fetchById(qint64 id, Row& out)
    {
        StmtUse s(byIdStmt());
        sqlite3_bind_int64(s, 1, id);
        return fetch(s, out);
    }

    // The row after `from` in the active order.
    bool nextOf(const Row& from, Row& out)
    {
        if (ix().keyField < 0)
            return seek(SeekNextEq, &from, out);
        if (!from.key.isValid())
            return seek(SeekNullNext, &from, out) || seek(SeekNotNullFirst, nullptr, out);
        return seek(SeekNextEq, &from, out) || seek(SeekNextGt, &from, out);
    }

    bool priorOf(const Row& from, Row& out)
    {
        if (ix().keyField < 0)
            return seek(SeekPriorEq, &from, out);
        if (!from.key.isValid())
            return seek(SeekNullPrior, &from, out);
        return seek(SeekPriorEq, &from, out) || seek(SeekPriorLt, &from, out) ||
               seek(SeekNullLast, nullptr, out);
    }

    // --- reading ahead ----------------------------------------------------------------------

    bool stamp(FileStamp& s) const { return readStamp(lockFd, s); }

    // Up to `n` rows after `from` in the active order, appended to `out` in that order.
    void rowsAfter(const Row& from, int n, std::vector<Row>& out)
    {
        auto run = [&](int which, const Row* after) {
            StmtUse s(seekStmt(which, true));
            if (after) {
                bindRaw(s, 1, after->key);
                sqlite3_bind_int64(s, 2, after->id);
            }
            sqlite3_bind_int(s, 3, n - int(out.size()));
            Row r;
            while (fetch(s, r)) {
                out.push_back(std::move(r));
                r = Row();
            }
        };
        if (ix().keyField < 0) {
            run(SeekNextEq, &from);
        } else if (!from.key.isValid()) {
            run(SeekNullNext, &from);
            if (int(out.size()) < n)
                run(SeekNotNullFirst, nullptr);
        } else {
            run(SeekNextEq, &from);
            if (int(out.size()) < n)
                run(SeekNextGt, &from);
        }
    }

    // --- orders for grids -------------------------------------------------------------------

    QByteArray orderSql(int index) const
    {
        return "SELECT " + idExpr() + from + indexes[std::size_t(index)].orderBy;
    }

    bool collatedKey(int index) const
    {
        const FieldType t = indexes[std::size_t(index)].keyType;
        return t == FieldType::Text || t == FieldType::Memo;
    }

    // Every identity in the order of index `index`: the order kept while the file is as it
    // was, else the one read ahead, else read now.
    std::vector<qint64> orderOf(int index)
    {
        FileStamp now;
        const bool known = stamp(now);
        Order& o = orders[std::size_t(index)];
        std::vector<qint64> ids;
        if (known && o.valid && o.stamp == now) {
            ids = o.ids.toVector();
        } else {
            o = Order();
            FileStamp read;
            if (known && loader && loader->take(index, true, o.ids, read) && read == now) {
                o.stamp = now;
                o.valid = true;
                ids = o.ids.toVector();
            } else {
                o.ids.clear();
                {
                    StmtUse s(cache.get(orderSql(index)));
                    int rc;
                    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                        ids.push_back(sqlite3_column_int64(s, 0));
                    if (rc != SQLITE_DONE)
                        raise(db, rc, file);
                }
                FileStamp after;
                if (known && stamp(after) && after == now) {
                    o.ids.reserve(ids.size());
                    for (qint64 id : ids)
                        o.ids.push_back(id);
                    o.stamp = now;
                    o.valid = true;
                }
            }
        }
        if (ids.size() >= kOrdersAheadFrom)
            ordersAhead = true;
        readOrdersAhead();
        return ids;
    }

    // Asks the loader for the orders of the named indexes that are not kept for the file as
    // it is now. (The primary order of a table by identity would read the whole file.)
    void readOrdersAhead()
    {
        FileStamp now;
        if (!ordersAhead || !stamp(now))
            return;
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            const Order& o = orders[i];
            if (indexes[i].name.isEmpty() || (o.valid && o.stamp == now))
                continue;
            try {
                if (!loader)
                    loader = std::make_unique<OrderLoader>(q->filePath(), file, lockFd);
                loader->request(int(i), orderSql(int(i)), now);
            } catch (const std::exception&) {
                ordersAhead = false; // no thread: each order is read when it is needed
                return;
            }
        }
    }

    // Where row `id` belongs in `ids` (the order of index `index`, without `id`).
    std::size_t placeIn(const IdList& ids, int index, qint64 id)
    {
        QVariant key;
        if (!keyById(id, key, index))
            return ids.size();
        const bool collated = collatedKey(index);
        std::size_t lo = 0, hi = ids.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            QVariant k;
            if (!keyById(ids.at(mid), k, index) ||
                compareInIndex(k, ids.at(mid), key, id, collated) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    bool anyOrder() const
    {
        for (const auto& o : orders)
            if (o.valid)
                return true;
        return false;
    }

    // Orders the loader has finished for the file as it is (`now`) join the kept ones.
    void adoptReadAhead(bool known, const FileStamp& now)
    {
        if (!loader || !known)
            return;
        for (std::size_t i = 0; i < orders.size(); ++i) {
            Order got;
            if (!orders[i].valid && loader->take(int(i), false, got.ids, got.stamp) &&
                got.stamp == now) {
                got.valid = true;
                orders[i] = std::move(got);
            }
        }
    }

    // Before the table itself rewrites or removes row `id`: its key in each kept order.
    std::vector<QVariant> keysBeforeWrite(qint64 id)
    {
        std::vector<QVariant> keys(orders.size());
        if (!anyOrder())
            return keys;
        try {
            ReadTransaction read(db);
            for (std::size_t i = 0; i < orders.size(); ++i)
                if (orders[i].valid && !keyById(id, keys[i], int(i)))
                    orders[i] = Order(); // gone already: another program wrote
        } catch (const StoreError&) {
            for (auto& o : orders)
                o = Order();
        }
        return keys;
    }

    // Where row `id` with key `key` stands in `ids` (the order of index `index`, `id` in it),
    // the row itself being read as `key` whatever it holds now; ids.size() when not found.
    std::size_t locate(const IdList& ids, int index, const QVariant& key, qint64 id)
    {
        const bool collated = collatedKey(index);
        std::size_t lo = 0, hi = ids.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            const qint64 at = ids.at(mid);
            QVariant k;
            if (at != id &&
                (!keyById(at, k, index) || compareInIndex(k, at, key, id, collated) < 0))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < ids.size() && ids.at(lo) == id ? lo : ids.find(id);
    }

    // After a write of the table's own: the one row `id` stored anew (`inserted`), rewritten
    // (its keys before in `oldKeys`) or removed. `wrote`: the file was changed. The kept orders
    // that were exact before (stamp `before`) are brought up to date in place; when another
    // program wrote meanwhile, they are dropped.
    void ordersAfterWrite(bool known, const FileStamp& before, bool wrote, qint64 id, bool inserted,
                          bool removed, const std::vector<QVariant>& oldKeys)
    {
        try {
            if (anyOrder()) {
                ReadTransaction read(db);
                for (std::size_t i = 0; i < orders.size(); ++i) {
                    Order& o = orders[i];
                    if (!o.valid)
                        continue;
                    if (!known || o.stamp != before) {
                        o = Order();
                        continue;
                    }
                    const int index = int(i);
                    QVariant oldKey;
                    if (!inserted)
                        oldKey = indexes[i].keyField < 0 ? QVariant(qlonglong(id)) : oldKeys.at(i);
                    if (!inserted && !removed) {
                        QVariant newKey;
                        if (!keyById(id, newKey, index)) {
                            o = Order();
                            continue;
                        }
                        if (compareInIndex(oldKey, id, newKey, id, collatedKey(index)) == 0)
                            continue; // the key stayed: so did the place
                    }
                    if (!inserted) {
                        const std::size_t at = locate(o.ids, index, oldKey, id);
                        if (at < o.ids.size())
                            o.ids.erase(at);
                    }
                    if (!removed)
                        o.ids.insert(placeIn(o.ids, index, id), id);
                }
            }
            // Exact when the counter moved by our own commit alone.
            FileStamp after;
            const bool ours =
                known && stamp(after) && after.counter() == before.counter() + (wrote ? 1u : 0u);
            for (auto& o : orders)
                if (o.valid) {
                    if (ours)
                        o.stamp = after;
                    else
                        o = Order();
                }
        } catch (const StoreError&) {
            for (auto& o : orders)
                o = Order();
        }
        readOrdersAhead();
    }

    void dropOrders()
    {
        for (auto& o : orders)
            o = Order();
        if (loader)
            loader->clear();
    }

    // --- state ------------------------------------------------------------------------------

    void checkOpen() const
    {
        if (!db)
            throw StoreError(QStringLiteral("Таблица %1 не открыта.").arg(file));
    }

    void checkEditing() const
    {
        checkOpen();
        if (state != State::Edit && state != State::Insert)
            throw StoreError(
                QStringLiteral("Таблица %1 не в режиме редактирования или вставки.").arg(file));
    }

    bool pending() const { return state == State::Edit || state == State::Insert; }

    // Posted if a field changed, else cancelled.
    void endPending()
    {
        if (!pending())
            return;
        if (modified)
            q->post();
        else
            q->cancel();
    }

    void setState(State s)
    {
        if (state == s)
            return;
        state = s;
        emit q->stateChanged(s);
    }

    void invalidateCount() { count = -1; }

    int fieldIndex(const QString& name) const
    {
        // Callers mostly spell the name as declared: that is looked for first.
        for (std::size_t i = 0; i < fieldNames.size(); ++i)
            if (fieldNames[i].size() == name.size() && name == fieldNames[i])
                return int(i);
        for (std::size_t i = 0; i < fieldNames.size(); ++i) {
            const QLatin1String f = fieldNames[i];
            if (f.size() == name.size() && name.compare(f, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }

    int fieldOrThrow(const QString& name) const
    {
        int i = fieldIndex(name);
        if (i < 0)
            throw StoreError(QStringLiteral("В таблице %1 нет поля %2.").arg(file, name));
        return i;
    }

    // The value a read sees: the pending row while editing, else the current row.
    QVariant valueAt(int i) const
    {
        if (pending())
            return buf[std::size_t(i)];
        if (cur.valid)
            return cur.values[std::size_t(i)];
        return {};
    }

    void write(int i, QVariant v)
    {
        buf[std::size_t(i)] = std::move(v);
        modified = true;
        emit q->fieldChanged(QLatin1String(def->fields[std::size_t(i)].name));
    }

    // --- opening ----------------------------------------------------------------------------

    void checkSchema();
    void releaseFile()
    {
        // The loader's thread reads the header through lockFd: it goes first.
        loader.reset();
        ordersAhead = false;
        for (auto& o : orders)
            o = Order();
        ahead = Ahead();
        for (auto& x : indexes) {
            std::fill(std::begin(x.stmts), std::end(x.stmts), nullptr);
            std::fill(std::begin(x.batchStmts), std::end(x.batchStmts), nullptr);
        }
        cache.clear();
        if (db) {
            // Closed before the lock's descriptor: closing any descriptor of the file drops
            // the POSIX locks that SQLite may hold on it.
            sqlite3_close_v2(db);
            db = nullptr;
        }
        if (lockFd >= 0) {
            ::close(lockFd);
            lockFd = -1;
        }
    }
};

void Table::Impl::checkSchema()
{
    const QString tableName = QString::fromLatin1(def->name);
    {
        StmtUse s(cache.get("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
        sqlite3_bind_text(s, 1, def->name, -1, SQLITE_STATIC);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            throw StoreError(
                QStringLiteral("Файл %1 не содержит таблицы %2.").arg(file, tableName));
        if (rc != SQLITE_ROW)
            raise(db, rc, file);
    }
    {
        StmtUse s(cache.get("SELECT name, pk FROM pragma_table_info(?1)"));
        sqlite3_bind_text(s, 1, def->name, -1, SQLITE_STATIC);
        QHash<QString, int> columns;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            columns.insert(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))
                    .toLower(),
                sqlite3_column_int(s, 1));
        if (rc != SQLITE_DONE)
            raise(db, rc, file);
        for (const auto& f : def->fields) {
            auto it = columns.constFind(QString::fromLatin1(f.name).toLower());
            if (it == columns.constEnd())
                throw StoreError(
                    QStringLiteral("В таблице %1 нет поля %2.").arg(file, QLatin1String(f.name)));
            if (f.type == FieldType::AutoInc && it.value() != 1)
                throw StoreError(QStringLiteral("Поле %2 таблицы %1 не является её ключом.")
                                     .arg(file, QLatin1String(f.name)));
        }
    }
    for (const auto& ixs : createIndexSql(*def)) {
        StmtUse s(cache.get("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 "
                            "AND tbl_name = ?2 COLLATE NOCASE"));
        sqlite3_bind_text(s, 1, ixs.name.constData(), int(ixs.name.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, def->name, -1, SQLITE_STATIC);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            throw StoreError(QStringLiteral("В таблице %1 нет индекса %2.")
                                 .arg(file, QString::fromLatin1(ixs.name)));
        if (rc != SQLITE_ROW)
            raise(db, rc, file);
    }
    // The key column of each index, and its collation for text.
    for (const auto& x : indexes) {
        if (x.keyField < 0)
            continue;
        const QByteArray name = x.name.isEmpty() ? primaryIndexName(*def) : x.name.toLatin1();
        const FieldDef& f = def->fields[std::size_t(x.keyField)];
        StmtUse s(cache.get("SELECT name, coll FROM pragma_index_xinfo(?1) WHERE seqno = 0"));
        sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            raise(db, rc, file);
        const bool right =
            rc == SQLITE_ROW &&
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))
                    .compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0 &&
            (!isTextKey(*def, f) ||
             qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), kCollation) == 0);
        if (!right)
            throw StoreError(QStringLiteral("Индекс %2 таблицы %1 построен не по полю %3.")
                                 .arg(file, QString::fromLatin1(name), QLatin1String(f.name)));
    }
}

// ------------------------------------------------------------------------------------------

Table::Table(TableId id, QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this, id)) {}

Table::~Table()
{
    d->releaseFile();
}

const TableDef& Table::def() const
{
    return *d->def;
}

TableId Table::id() const
{
    return d->tid;
}

void Table::setDirectory(const QString& dir)
{
    if (d->db)
        throw StoreError(
            QStringLiteral("Папку таблицы %1 нельзя сменить, пока она открыта.").arg(d->file));
    d->dir = dir;
}

QString Table::directory() const
{
    return d->dir;
}

QString Table::filePath() const
{
    if (d->dir.isEmpty())
        return d->file;
    return QDir(d->dir).filePath(d->file);
}

void Table::setExclusive(bool exclusive)
{
    if (d->db)
        throw StoreError(
            QStringLiteral("Режим доступа к таблице %1 нельзя сменить, пока она открыта.")
                .arg(d->file));
    d->exclusive = exclusive;
}

bool Table::isExclusive() const
{
    return d->exclusive;
}

void Table::open()
{
    if (d->db)
        return;
    const QString path = filePath();
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        throw StoreError(QStringLiteral("Не найден файл таблицы %1.").arg(shown));

    // A lock of our own, beside SQLite's: a second program holds the file shared, and the
    // exclusive open that emptying needs must fail while it does.
    d->lockFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (d->lockFd < 0) {
        const int e = errno;
        throw StoreError(e == EACCES ? QStringLiteral("Нет доступа к файлу %1.").arg(shown)
                                     : QStringLiteral("Не удалось открыть файл %1.").arg(shown));
    }
    int locked;
    while ((locked = ::flock(d->lockFd, (d->exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB)) != 0 &&
           errno == EINTR) {
    }
    // A file system without these locks (some network shares) is used without them.
    if (locked != 0 && errno == EWOULDBLOCK) {
        d->releaseFile();
        throw StoreError(QStringLiteral("Таблица %1 занята другой программой.").arg(d->file));
    }
    try {
        d->db = openConnection(path, d->file, false);
        d->cache.attach(d->db, d->file);
        d->checkSchema();
        // Durable commits with the rollback journal: it works on read-only files and network
        // shares, and leaves nothing beside the table between writes.
        sqlite3_exec(d->db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(d->db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (d->exclusive)
            sqlite3_exec(d->db, "PRAGMA secure_delete=OFF", nullptr, nullptr, nullptr);
        d->active = 0;
        const QString initial = QString::fromLatin1(d->def->initialIndex);
        for (std::size_t i = 0; i < d->indexes.size(); ++i)
            if (d->indexes[i].name.compare(initial, Qt::CaseInsensitive) == 0)
                d->active = int(i);
        d->cur = Row();
        d->seek(SeekFirst, nullptr, d->cur);
    } catch (...) {
        d->cur = Row();
        d->releaseFile();
        throw;
    }
    d->invalidateCount();
    d->bof = true;
    d->eof = !d->cur.valid;
    d->modified = false;
    d->setState(State::Browse);
    emit rowsChanged();
    emit currentChanged();
}

void Table::close()
{
    if (!d->db)
        return;
    d->releaseFile();
    d->cur = Row();
    d->buf.clear();
    d->modified = false;
    d->bof = d->eof = true;
    d->setState(State::Inactive);
    emit rowsChanged();
    emit currentChanged();
}

bool Table::isOpen() const
{
    return d->db != nullptr;
}

State Table::state() const
{
    return d->state;
}

// --- indexes and navigation -------------------------------------------------------------------

void Table::setIndex(const QString& indexName)
{
    d->checkOpen();
    int found = -1;
    for (std::size_t i = 0; i < d->indexes.size(); ++i)
        if (d->indexes[i].name.compare(indexName, Qt::CaseInsensitive) == 0)
            found = int(i);
    if (found < 0)
        throw StoreError(QStringLiteral("В таблице %1 нет индекса %2.").arg(d->file, indexName));
    d->endPending();
    if (found == d->active)
        return;
    d->active = found;
    // The same row under the new order: reread it for its key.
    if (d->cur.valid) {
        Row r;
        if (!d->fetchById(d->cur.id, r)) {
            r = Row();
            d->seek(SeekFirst, nullptr, r);
        }
        d->cur = std::move(r);
    }
    emit rowsChanged();
    emit currentChanged();
}

QString Table::indexName() const
{
    return d->ix().name;
}

void Table::first()
{
    d->checkOpen();
    d->endPending();
    Row r;
    d->seek(SeekFirst, nullptr, r);
    d->cur = std::move(r);
    d->bof = true;
    d->eof = !d->cur.valid;
    emit currentChanged();
}

void Table::last()
{
    d->checkOpen();
    d->endPending();
    Row r;
    d->seek(SeekLast, nullptr, r);
    d->cur = std::move(r);
    d->eof = true;
    d->bof = !d->cur.valid;
    emit currentChanged();
}

void Table::next()
{
    d->checkOpen();
    d->endPending();
    if (!d->cur.valid) {
        d->eof = d->bof = true;
        return;
    }
    // A walk reads the rows ahead in growing batches and serves them while the file stays
    // as it was when they were read; any write, of this program or another, changes it.
    auto& a = d->ahead;
    const bool walking = a.index == d->active && a.after == d->cur.id;
    FileStamp now;
    const bool known = d->stamp(now);
    Row r;
    bool found = false;
    if (walking && known && a.kept && a.stamp == now && a.pos < a.rows.size()) {
        r = std::move(a.rows[a.pos++]);
        found = true;
    } else {
        // Twice as many as last time when those were all served; one after a jump, or when a
        // write made the last ones useless.
        const bool usedUp = walking && known && a.kept && a.pos >= a.rows.size();
        const int n = usedUp ? std::min(kRowsAhead, std::max(1, a.size) * 2) : 1;
        a = Impl::Ahead();
        d->rowsAfter(d->cur, n, a.rows);
        FileStamp after;
        a.kept = known && d->stamp(after) && after == now;
        a.stamp = now;
        a.size = n;
        a.index = d->active;
        if (!a.rows.empty()) {
            r = std::move(a.rows[0]);
            a.pos = 1;
            found = true;
        }
    }
    if (found) {
        a.after = r.id;
        d->cur = std::move(r);
        d->bof = d->eof = false;
        emit currentChanged();
    } else {
        a.after = d->cur.id;
        d->eof = true;
    }
}

void Table::prior()
{
    d->checkOpen();
    d->endPending();
    Row r;
    if (d->cur.valid && d->priorOf(d->cur, r)) {
        d->cur = std::move(r);
        d->bof = d->eof = false;
        emit currentChanged();
    } else {
        d->bof = true;
        if (!d->cur.valid)
            d->eof = true;
    }
}

bool Table::bof() const
{
    return !d->db || d->bof;
}

bool Table::eof() const
{
    return !d->db || d->eof;
}

int Table::recordCount() const
{
    if (!d->db)
        return 0;
    qint64 version = -1;
    {
        StmtUse s(d->cache.get("PRAGMA data_version"));
        if (sqlite3_step(s) == SQLITE_ROW)
            version = sqlite3_column_int64(s, 0);
    }
    if (d->count >= 0 && version == d->countVersion)
        return int(d->count);
    StmtUse s(d->cache.get("SELECT COUNT(*)" + d->from));
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW)
        raise(d->db, rc, d->file);
    d->count = sqlite3_column_int64(s, 0);
    d->countVersion = version;
    return int(d->count);
}

bool Table::isEmpty() const
{
    if (!d->db)
        return true;
    StmtUse s(d->cache.get("SELECT 1" + d->from + " LIMIT 1"));
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raise(d->db, rc, d->file);
    return rc == SQLITE_DONE;
}

Bookmark Table::bookmark() const
{
    return Bookmark{d->cur.valid ? d->cur.id : 0};
}

void Table::gotoBookmark(const Bookmark& mark)
{
    d->checkOpen();
    if (!mark.isValid())
        throw StoreError(
            QStringLiteral("Закладка таблицы %1 не указывает на запись.").arg(d->file));
    d->endPending();
    Row r;
    if (!d->fetchById(mark.id, r))
        throw StoreError(QStringLiteral("Запись не найдена в таблице %1.").arg(d->file));
    d->cur = std::move(r);
    d->bof = d->eof = false;
    emit currentChanged();
}

void Table::findNearest(const QString& value)
{
    d->checkOpen();
    const IndexInfo& x = d->ix();
    // The key in the type of the index, converted before anything moves.
    QVariant key;
    const FieldType type = x.keyType;
    if (type == FieldType::AutoInc || type == FieldType::Integer) {
        if (!value.trimmed().isEmpty()) {
            auto n = parseInteger(value);
            if (!n)
                throw StoreError(notIntegerText(value));
            key = QVariant(qlonglong(*n));
        }
    } else if (type == FieldType::Date) {
        if (!isBlankDate(value)) {
            auto dt = parseDate(value);
            if (!dt)
                throw StoreError(notDateText(value));
            key = QVariant(dt->toString(Qt::ISODate).toLatin1());
        }
    } else if (!value.isEmpty()) {
        key = QVariant(value.toUtf8());
    }
    if (!key.isValid()) {
        // An empty text stands for the lowest key: the first row.
        first();
        return;
    }
    d->endPending();
    Row r;
    bool found;
    {
        StmtUse s(d->seekStmt(SeekNearest));
        bindRaw(s, 1, key);
        found = d->fetch(s, r);
    }
    if (!found)
        d->seek(SeekLast, nullptr, r);
    d->cur = std::move(r);
    d->bof = d->eof = !d->cur.valid;
    emit currentChanged();
}

// --- editing ----------------------------------------------------------------------------------

void Table::insert()
{
    d->checkOpen();
    d->endPending();
    d->buf.assign(d->def->fields.size(), QVariant());
    d->modified = false;
    d->setState(State::Insert);
    emit currentChanged();
    if (afterInsert)
        afterInsert(*this);
}

void Table::edit()
{
    d->checkOpen();
    if (d->pending())
        return;
    if (!d->cur.valid) {
        // Nothing to edit: the engine begins a new row instead.
        insert();
        return;
    }
    Row r;
    if (!d->fetchById(d->cur.id, r))
        throw StoreError(
            QStringLiteral("Запись таблицы %1 удалена другой программой.").arg(d->file));
    const bool changed = r.values != d->cur.values;
    d->cur = std::move(r);
    d->buf = d->cur.values;
    d->modified = false;
    d->setState(State::Edit);
    if (changed)
        emit currentChanged();
    if (afterEdit)
        afterEdit(*this);
}

void Table::post()
{
    d->checkEditing();
    if (beforePost)
        beforePost(*this);
    if (!d->pending())
        return; // the handler ended the edit itself
    if (d->state == State::Edit && !d->modified) {
        // Nothing was written: the stored row stays as it is.
        d->buf.clear();
        d->setState(State::Browse);
        emit currentChanged();
        return;
    }
    const auto& fields = d->def->fields;
    qint64 id = 0;
    FileStamp before;
    const bool known = d->stamp(before);
    d->adoptReadAhead(known, before);
    const std::vector<QVariant> oldKeys =
        d->state == State::Edit ? d->keysBeforeWrite(d->cur.id) : std::vector<QVariant>();
    if (d->state == State::Insert) {
        QByteArray cols, marks;
        for (const auto& f : fields) {
            if (f.type == FieldType::AutoInc)
                continue;
            if (!cols.isEmpty()) {
                cols += ", ";
                marks += ", ";
            }
            cols += quoted(f.name);
            marks += "?";
        }
        StmtUse s(d->cache.get("INSERT INTO " + quoted(d->def->name) + " (" + cols + ") VALUES (" +
                               marks + ")"));
        int p = 1;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].type != FieldType::AutoInc)
                bindValue(s, p++, d->buf[i], fields[i].type);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE)
            raise(d->db, rc, d->file);
        id = sqlite3_last_insert_rowid(d->db);
    } else {
        QByteArray sets;
        for (const auto& f : fields) {
            if (f.type == FieldType::AutoInc)
                continue;
            if (!sets.isEmpty())
                sets += ", ";
            sets += quoted(f.name) + " = ?";
        }
        StmtUse s(d->cache.get("UPDATE " + quoted(d->def->name) + " SET " + sets + " WHERE " +
                               d->idExpr() + " = ?"));
        int p = 1;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].type != FieldType::AutoInc)
                bindValue(s, p++, d->buf[i], fields[i].type);
        sqlite3_bind_int64(s, p, d->cur.id);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE)
            raise(d->db, rc, d->file);
        if (sqlite3_changes(d->db) == 0)
            throw StoreError(
                QStringLiteral("Запись таблицы %1 удалена другой программой.").arg(d->file));
        id = d->cur.id;
    }
    d->invalidateCount();
    const bool inserted = d->state == State::Insert;
    Row r;
    if (d->fetchById(id, r))
        d->cur = std::move(r);
    d->ordersAfterWrite(known, before, true, id, inserted, false, oldKeys);
    d->buf.clear();
    d->modified = false;
    d->bof = d->eof = false;
    d->setState(State::Browse);
    emit rowChanged(id, inserted, false);
    emit rowsChanged();
    emit currentChanged();
}

void Table::cancel()
{
    if (!d->pending())
        return;
    d->buf.clear();
    d->modified = false;
    d->setState(State::Browse);
    emit currentChanged();
}

void Table::remove()
{
    d->checkOpen();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (!d->cur.valid)
        throw StoreError(QStringLiteral("Таблица %1 пуста: удалять нечего.").arg(d->file));
    if (beforeDelete)
        beforeDelete(*this);
    FileStamp before;
    const bool known = d->stamp(before);
    d->adoptReadAhead(known, before);
    const std::vector<QVariant> oldKeys = d->keysBeforeWrite(d->cur.id);
    bool wrote;
    {
        StmtUse s(d->cache.get("DELETE" + d->from + " WHERE " + d->idExpr() + " = ?1"));
        sqlite3_bind_int64(s, 1, d->cur.id);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE)
            raise(d->db, rc, d->file);
        wrote = sqlite3_changes(d->db) > 0;
    }
    d->invalidateCount();
    const qint64 removed = d->cur.id;
    d->ordersAfterWrite(known, before, wrote, removed, false, true, oldKeys);
    // The next row becomes current, else the one before.
    Row r;
    if (!d->nextOf(d->cur, r)) {
        r = Row();
        d->priorOf(d->cur, r);
    }
    d->cur = std::move(r);
    d->bof = d->eof = !d->cur.valid;
    emit rowChanged(removed, false, true);
    emit rowsChanged();
    emit currentChanged();
}

void Table::emptyTable()
{
    d->checkOpen();
    if (!d->exclusive)
        throw StoreError(
            QStringLiteral("Чтобы очистить таблицу %1, её нужно открыть монопольно.").arg(d->file));
    cancel();
    // One statement, one transaction; the identity counter is kept.
    exec(d->db, QByteArray("DELETE" + d->from).constData(), d->file);
    d->invalidateCount();
    d->dropOrders();
    d->cur = Row();
    d->bof = d->eof = true;
    emit rowsChanged();
    emit currentChanged();
}

void Table::transact(const std::function<void()>& work)
{
    d->checkOpen();
    if (d->pending() || !sqlite3_get_autocommit(d->db))
        throw StoreError(
            QStringLiteral("Таблица %1: запись одним действием сейчас невозможна.").arg(d->file));
    exec(d->db, "BEGIN IMMEDIATE", d->file);
    // The kept orders, the rows read ahead and the count follow the file's change counter, which
    // moves only at the commit: whatever they learnt inside the transaction is dropped at its end.
    auto forget = [this] {
        d->dropOrders();
        d->ahead = Impl::Ahead();
        d->invalidateCount();
    };
    try {
        work();
        if (d->pending())
            cancel();
        exec(d->db, "COMMIT", d->file);
    } catch (...) {
        if (!sqlite3_get_autocommit(d->db))
            sqlite3_exec(d->db, "ROLLBACK", nullptr, nullptr, nullptr);
        d->buf.clear();
        d->modified = false;
        d->setState(State::Browse);
        forget();
        // The row shown may be one that is gone with the transaction.
        Row r;
        if (!d->cur.valid || !d->fetchById(d->cur.id, r)) {
            d->cur = Row();
            d->seek(SeekFirst, nullptr, d->cur);
        } else {
            d->cur = std::move(r);
        }
        d->bof = d->eof = !d->cur.valid;
        emit rowsChanged();
        emit currentChanged();
        throw;
    }
    forget();
}

bool Table::isModified() const
{
    return d->pending() && d->modified;
}

// --- fields -----------------------------------------------------------------------------------

QString Table::text(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    return asText(d->valueAt(i), d->def->fields[std::size_t(i)].type);
}

int Table::integer(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    const auto& f = d->def->fields[std::size_t(i)];
    return asInteger(d->valueAt(i), f.type, f.name);
}

QDate Table::date(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    const auto& f = d->def->fields[std::size_t(i)];
    return asDate(d->valueAt(i), f.type, f.name);
}

bool Table::isNull(const QString& field) const
{
    return !d->valueAt(d->fieldOrThrow(field)).isValid();
}

bool Table::hasField(const QString& field) const
{
    return d->fieldIndex(field) >= 0;
}

QVariant Table::value(const QString& field) const
{
    int i = d->fieldOrThrow(field);
    return asVariant(d->valueAt(i), d->def->fields[std::size_t(i)].type);
}

void Table::setText(const QString& field, const QString& value)
{
    int i = d->fieldOrThrow(field);
    d->checkEditing();
    const auto& f = d->def->fields[std::size_t(i)];
    d->write(i, fromText(value, f.type, f.name));
}

void Table::setInteger(const QString& field, int value)
{
    int i = d->fieldOrThrow(field);
    d->checkEditing();
    const auto& f = d->def->fields[std::size_t(i)];
    d->write(i, fromInteger(value, f.type, f.name));
}

void Table::setDate(const QString& field, const QDate& value)
{
    int i = d->fieldOrThrow(field);
    d->checkEditing();
    const auto& f = d->def->fields[std::size_t(i)];
    d->write(i, fromDate(value, f.type, f.name));
}

void Table::setValue(const QString& field, const QVariant& value)
{
    int i = d->fieldOrThrow(field);
    d->checkEditing();
    const auto& f = d->def->fields[std::size_t(i)];
    d->write(i, fromVariant(value, f.type, f.name));
}

void Table::clearField(const QString& field)
{
    int i = d->fieldOrThrow(field);
    d->checkEditing();
    const auto& f = d->def->fields[std::size_t(i)];
    if (f.type == FieldType::AutoInc)
        throw StoreError(QStringLiteral("Поле %1 нельзя изменять.").arg(QLatin1String(f.name)));
    d->write(i, QVariant());
}

int Table::fieldSize(const QString& field) const
{
    const auto& f = d->def->fields[std::size_t(d->fieldOrThrow(field))];
    return f.type == FieldType::Text ? f.size : 0;
}

int Table::fieldIndex(const QString& field) const
{
    return d->fieldIndex(field);
}

// --- grids ------------------------------------------------------------------------------------

std::vector<qint64> Table::identities() const
{
    if (!d->db)
        return {};
    return d->orderOf(d->active);
}

std::vector<std::pair<qint64, QStringList>> Table::rowTexts(const std::vector<qint64>& ids,
                                                            const std::vector<int>& fields) const
{
    std::vector<std::pair<qint64, QStringList>> out;
    if (!d->db || ids.empty())
        return out;
    QByteArray sql = "SELECT " + d->idExpr();
    for (int f : fields)
        sql += ", " + quoted(d->def->fields[std::size_t(f)].name);
    sql += d->from + " WHERE " + d->idExpr() + " IN (";
    for (int i = 0; i < kRowsPerStatement; ++i)
        sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* stmt = d->cache.get(sql);
    out.reserve(ids.size());
    for (std::size_t at = 0; at < ids.size(); at += kRowsPerStatement) {
        StmtUse s(stmt);
        const std::size_t n = std::min<std::size_t>(kRowsPerStatement, ids.size() - at);
        for (std::size_t i = 0; i < n; ++i)
            sqlite3_bind_int64(s, int(i) + 1, ids[at + i]);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            QStringList texts;
            texts.reserve(qsizetype(fields.size()));
            for (std::size_t c = 0; c < fields.size(); ++c) {
                const FieldType type = d->def->fields[std::size_t(fields[c])].type;
                texts.append(asText(readColumn(s, int(c) + 1, type), type));
            }
            out.emplace_back(sqlite3_column_int64(s, 0), std::move(texts));
        }
        if (rc != SQLITE_DONE)
            raise(d->db, rc, d->file);
    }
    return out;
}

std::size_t Table::positionAmong(qint64 id, const std::vector<qint64>& ordered) const
{
    if (!d->db)
        return 0;
    if (d->ix().keyField < 0)
        return std::size_t(std::lower_bound(ordered.begin(), ordered.end(), id) - ordered.begin());
    ReadTransaction read(d->db);
    QVariant key;
    if (!d->keyById(id, key))
        return ordered.size();
    const bool collated = d->collatedKey();
    std::size_t lo = 0, hi = ordered.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        QVariant k;
        // A row gone meanwhile counts as before, which keeps the search going.
        if (!d->keyById(ordered[mid], k) || compareInIndex(k, ordered[mid], key, id, collated) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool Table::comesBefore(qint64 a, qint64 b) const
{
    if (!d->db)
        return false;
    QVariant ka, kb;
    if (!d->keyById(a, ka) || !d->keyById(b, kb))
        return false;
    return compareInIndex(ka, a, kb, b, d->collatedKey()) < 0;
}

} // namespace store
