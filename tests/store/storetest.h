#pragma once
// Fixtures of the store tests: a temporary data directory with the six empty tables, tables
// opened over it, and a recorder of a table's events and signals.

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <gtestapp.h>
#include <functional>
#include <memory>
#include "servertest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <sqlite3.h>
#include <store/collation.h>
#include <store/pg.h>
#include <store/conf.h>
#include <store/errors.h>
#include <store/pgschema.h>
#include <store/schema.h>
#include <store/table.h>

namespace storetest {

/// A temporary data folder with the empty tables: its files, or (when this run has the tables
/// on the server) a kvital.conf naming a fresh schema on the test server that holds them.
class DataDir
{
public:
    explicit DataDir(bool onServer = tablesOnServer())
    {
        if (!onServer) {
            store::createDataFiles(dir.path());
            return;
        }
        server = std::make_unique<ServerSchema>();
        store::createServerTables(server->conninfo());
        QFile conf(dir.filePath(QLatin1String(store::kSettingsFile)));
        if (!conf.open(QIODevice::WriteOnly) || conf.write(server->conninfo() + "\n") < 0)
            throw store::StoreError(QStringLiteral("kvital.conf не записан"));
    }

    QString path() const { return dir.path(); }
    QString file(store::TableId id) const
    {
        return dir.filePath(QLatin1String(store::tableDef(id).file));
    }

    std::unique_ptr<store::Table> open(store::TableId id, bool exclusive = false) const
    {
        auto t = std::make_unique<store::Table>(id);
        t->setDirectory(dir.path());
        t->setExclusive(exclusive);
        t->open();
        return t;
    }

    QTemporaryDir dir;
    std::unique_ptr<ServerSchema> server; // dropped after the tables that use it are closed
};

/// Stores one payment order and returns its identity.
inline qint64 addOrder(store::Table& t, int number, const QDate& date, const QString& name = {},
                       const QString& amount = {})
{
    t.insert();
    t.setInteger("N_pp", number);
    t.setDate("Data", date);
    if (!name.isEmpty())
        t.setText("Name_pol", name);
    if (!amount.isEmpty())
        t.setText("S", amount);
    t.post();
    return t.bookmark().id;
}

/// Stores one recipient by name and returns its identity.
inline qint64 addRecipient(store::Table& t, const QString& name, const QString& note = {})
{
    t.insert();
    t.setText("Name_pol", name);
    if (!note.isEmpty())
        t.setText("Prim", note);
    t.post();
    return t.bookmark().id;
}

/// The events (AfterInsert, AfterEdit, BeforePost, BeforeDelete) and signals (state:X, rows,
/// current) of a table, in the order they came.
class Recorder
{
public:
    explicit Recorder(store::Table& t)
    {
        t.afterInsert = [this](store::Table&) { log << "AfterInsert"; };
        t.afterEdit = [this](store::Table&) { log << "AfterEdit"; };
        t.beforePost = [this](store::Table&) { log << "BeforePost"; };
        t.beforeDelete = [this](store::Table&) { log << "BeforeDelete"; };
        QObject::connect(&t, &store::Table::stateChanged, &t, [this](store::State s) {
            static const char* names[] = {"Inactive", "Browse", "Edit", "Insert"};
            log << QStringLiteral("state:%1").arg(QLatin1String(names[int(s)]));
        });
        QObject::connect(&t, &store::Table::rowsChanged, &t, [this] { log << "rows"; });
    }
    /// The log so far, joined by blanks; emptied.
    QString take()
    {
        QString s = log.join(u' ');
        log.clear();
        return s;
    }
    QStringList log;
};

/// Plat as another program reaches it, on a connection of its own: the file, or the server.
class Stored
{
public:
    Stored(const Stored&) = delete;
    Stored& operator=(const Stored&) = delete;
    explicit Stored(DataDir& data) : server_(data.server ? &data.server->admin() : nullptr)
    {
        if (server_)
            return;
        sqlite3_open_v2(QFile::encodeName(data.file(store::TableId::Plat)).constData(), &db_,
                        SQLITE_OPEN_READWRITE, nullptr);
        store::detail::registerCollation(db_);
        sqlite3_busy_timeout(db_, 3000);
    }
    ~Stored() { sqlite3_close(db_); }
    bool onServer() const { return server_ != nullptr; }

    // A statement in the SQL both engines read (identifiers quoted).
    void exec(const QByteArray& sql)
    {
        if (server_) {
            server_->run(sql);
            return;
        }
        ASSERT_EQ(sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql.constData();
    }

    // The identities in the order of `field` (nullptr: by identity alone), as the stored
    // table's own ORDER BY gives them.
    std::vector<qint64> order(const char* field)
    {
        const store::TableDef& def = store::tableDef(store::TableId::Plat);
        QByteArray by = "\"N\"";
        const store::FieldDef* f = field ? store::findField(def, QLatin1String(field)) : nullptr;
        if (f) {
            QByteArray key = server_ ? store::detail::pg::keyExpression(def, *f) + " NULLS FIRST"
                                     : "\"" + QByteArray(f->name) + "\"";
            if (!server_ && f->type == store::FieldType::Text)
                key += " COLLATE KVNOCASE";
            by = key + ", " + by;
        }
        const QByteArray sql = "SELECT \"N\" FROM \"Plat\" ORDER BY " + by;
        std::vector<qint64> ids;
        if (server_) {
            store::detail::pg::Result r = server_->exec(sql);
            for (int i = 0; i < r.rows(); ++i)
                ids.push_back(r.int64(i, 0));
            return ids;
        }
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, sql.constData(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        return ids;
    }

    // `rows` orders in one transaction, with many equal keys, empty and missing ones, case
    // variants of one name, and one identity beyond 32 bits.
    void fill(int rows)
    {
        const char* names[] = {"Гусев", "гусев", "Абрамов", "", nullptr, "ёлкин", "Елкин", "Zeta"};
        const char* days[] = {"2024-01-05", "2023-12-31", nullptr, "2024-01-05", "2024-02-29"};
        exec("BEGIN");
        // N_pp, Data, Name_pol, S, Sch_pol of row i; nullptr for NULL.
        auto each = [&](const std::function<void(const char* const*)>& row) {
            for (int i = 0; i < rows; ++i) {
                const QByteArray number = QByteArray::number((i * 7) % 41);
                const QByteArray amount = QByteArray::number((i * 13) % 97) + ".50";
                const char* account = i % 3 ? "40702810000000000001" : "40702810000000000002";
                const char* values[] = {number.constData(), days[i % 5], names[(i / 3) % 8],
                                        i % 11 ? amount.constData() : nullptr,
                                        i % 4 ? account : nullptr};
                row(values);
            }
        };
        if (server_) {
            QByteArray text;
            each([&](const char* const* values) {
                for (int c = 0; c < 5; ++c)
                    text += (c ? "\t" : "") + QByteArray(values[c] ? values[c] : "\\N");
                text += '\n';
            });
            bool sent = false;
            server_->copyIn("COPY \"Plat\" (\"N_pp\", \"Data\", \"Name_pol\", \"S\", \"Sch_pol\") "
                            "FROM STDIN",
                            [&](QByteArray& chunk) {
                                if (sent)
                                    return false;
                                chunk = text;
                                return sent = true;
                            });
        } else {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db_,
                               "INSERT INTO Plat (N_pp, Data, Name_pol, S, Sch_pol) VALUES "
                               "(?1, ?2, ?3, ?4, ?5)",
                               -1, &s, nullptr);
            each([&](const char* const* values) {
                for (int c = 0; c < 5; ++c)
                    if (values[c])
                        sqlite3_bind_text(s, c + 1, values[c], -1, SQLITE_TRANSIENT);
                sqlite3_step(s);
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            });
            sqlite3_finalize(s);
        }
        exec("INSERT INTO \"Plat\" (\"N\", \"N_pp\", \"Data\", \"Name_pol\") VALUES "
             "(5000000000, 7, '2024-01-05', 'Гусев')");
        exec("COMMIT");
    }

    // On the server another program's commit reaches a table with the server's notice, a
    // moment later: waited for until `t` has heard it (any table of this thread hears for all).
    void heardBy(store::Table& t)
    {
        if (!server_)
            return;
        bool heard = false;
        auto c = QObject::connect(&t, &store::Table::rowsChanged, &t, [&] { heard = true; });
        QElapsedTimer clock;
        clock.start();
        while (!heard && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        QObject::disconnect(c);
        ASSERT_TRUE(heard) << "the server's notice did not come";
    }

private:
    store::detail::pg::Connection* server_ = nullptr;
    sqlite3* db_ = nullptr;
};

/// The values of a field along the whole table in the active order.
inline QStringList walk(store::Table& t, const char* field)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.text(QLatin1String(field));
    return out;
}

} // namespace storetest
