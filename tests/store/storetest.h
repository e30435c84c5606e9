#pragma once
// Fixtures of the store tests: a temporary data directory with the six empty tables, tables
// opened over it, and a recorder of a table's events and signals.

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <gtestapp.h>
#include <memory>
#include "servertest.h"

#include <QFile>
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

/// The values of a field along the whole table in the active order.
inline QStringList walk(store::Table& t, const char* field)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.text(QLatin1String(field));
    return out;
}

} // namespace storetest
