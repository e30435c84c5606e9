#pragma once
// The database server of the store tests: KVITAL_TEST_PG names it (a connection string; the
// test run starts a throwaway server and sets it). Each test gets a schema of its own, dropped
// at its end, so that tests may run side by side against one server.

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <store/pg.h>
#include <unistd.h>

namespace storetest {

/// The connection string of the test server; empty when none is configured.
inline QByteArray testServer()
{
    const QByteArray s = qgetenv("KVITAL_TEST_PG");
    return s.isEmpty() ? qgetenv("KVITAL_STORE_ON_SERVER") : s;
}

/// The tables of this run are on the test server (the run of the store's tests on that engine).
inline bool tablesOnServer()
{
    return !qgetenv("KVITAL_STORE_ON_SERVER").isEmpty();
}

/// Skips the running test when the tables are on the server: it is about the table files.
#define KVITAL_FILES_ONLY()                                                                  \
    do {                                                                                     \
        if (::storetest::tablesOnServer())                                                   \
            GTEST_SKIP() << "about the table files";                                         \
    } while (0)

/// Skips the running test when there is no test server.
#define KVITAL_NEED_SERVER()                                                                   \
    do {                                                                                       \
        if (::storetest::testServer().isEmpty())                                               \
            GTEST_SKIP() << "KVITAL_TEST_PG is not set: no database server to test against"; \
    } while (0)

/// A fresh empty schema on the test server; conninfo() reaches it (as the search path).
class ServerSchema
{
public:
    ServerSchema()
    {
        static int serial = 0;
        name_ = "kvt_" + QByteArray::number(qint64(::getpid())) + "_" +
                QByteArray::number(++serial);
        admin_.open(testServer());
        admin_.run("CREATE SCHEMA " + name_);
    }
    ~ServerSchema()
    {
        try {
            admin_.run("DROP SCHEMA " + name_ + " CASCADE");
        } catch (const std::exception&) {
        }
    }
    ServerSchema(const ServerSchema&) = delete;
    ServerSchema& operator=(const ServerSchema&) = delete;

    const QByteArray& name() const { return name_; }
    QByteArray conninfo() const
    {
        return testServer() + " application_name=" + name_ + " options='-csearch_path=" +
               name_ + "'";
    }
    /// A connection of the test's own (to look at or spoil what the program stored).
    store::detail::pg::Connection& admin()
    {
        admin_.run("SET search_path = " + name_);
        return admin_;
    }

private:
    QByteArray name_;
    store::detail::pg::Connection admin_;
};

} // namespace storetest
