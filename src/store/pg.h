#pragma once
// A thin layer over libpq for the server engine: one connection, statements prepared once by
// their text, parameters always bound (never written into the SQL), results owned, failures
// turned into StoreError with the user's text.

#include "errors.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store::detail::pg {

/// A failure the server or the connection reported. `state()` is the SQLSTATE ("55P03"); a
/// lost connection has an empty state and lost() true, and is told as it stands.
class ServerError : public StoreError
{
public:
    ServerError(const QString& message, QByteArray state, bool lost)
        : StoreError(message, lost), state_(std::move(state)), lost_(lost)
    {
    }
    const QByteArray& state() const { return state_; }
    bool lost() const { return lost_; }
    bool lockNotAvailable() const { return state_ == "55P03"; }
    bool uniqueViolation() const { return state_ == "23505"; }

private:
    QByteArray state_;
    bool lost_;
};

/// The user's text for a lost connection.
QString lostConnectionText();

/// One result; the rows of a query in text form.
class Result
{
public:
    Result() = default;
    explicit Result(pg_result* r) : r_(r) {}
    ~Result();
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result& operator=(Result&& o) noexcept;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    const char* data(int row, int column) const;
    int length(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    QString text(int row, int column) const;
    qint64 int64(int row, int column) const; ///< 0 for null
    qint64 affected() const;                 ///< rows an INSERT, UPDATE or DELETE touched

private:
    pg_result* r_ = nullptr;
};

/// Bound parameters, all sent as text; a null stays null.
class Params
{
public:
    Params& null();
    Params& text(QByteArray utf8);
    Params& text(const QString& s) { return text(s.toUtf8()); }
    Params& integer(qint64 v) { return text(QByteArray::number(v)); }

    int size() const { return int(values_.size()); }
    const char* const* values() const;
    const int* lengths() const;

private:
    std::vector<QByteArray> values_;
    std::vector<bool> null_;
    mutable std::vector<const char*> pointers_;
    mutable std::vector<int> lengths_;
};

/// One connection to the server. `what` names the table (or tool) in messages.
class Connection
{
public:
    explicit Connection(QString what = {}) : what_(std::move(what)) {}
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Connects (UTF-8 client encoding, ISO dates); raises ServerError.
    void open(const QByteArray& conninfo);
    /// Begins connecting without waiting for the server; pollOpen() goes on. Raises ServerError
    /// when it cannot even begin.
    void startOpen(const QByteArray& conninfo);
    /// Goes on with connecting, without waiting: true once open, false while the server has
    /// not answered yet; raises ServerError when it failed or the server kept silent too long.
    bool pollOpen();
    /// Between startOpen() and the end of connecting.
    bool opening() const { return opening_; }
    void close();
    bool isOpen() const { return conn_ != nullptr; }
    /// The connection was opened and is now known to be gone.
    bool isBroken() const;
    const QByteArray& conninfo() const { return conninfo_; }

    /// Runs `sql` (placeholders $1, $2...) prepared once on this connection; raises ServerError.
    Result exec(const QByteArray& sql, const Params& params = {});
    /// Runs statements without parameters or results (DDL, BEGIN...); raises ServerError.
    void run(const QByteArray& sql);
    /// COPY ... FROM STDIN: `next` fills the following chunk of rows (text format) and returns
    /// false when there are no more. Raises ServerError.
    void copyIn(const QByteArray& sql, const std::function<bool(QByteArray&)>& next);
    /// Inside a transaction block (or a failed one).
    bool inTransaction() const;

    struct Notice
    {
        QByteArray channel, payload;
        bool own;  ///< sent by this connection's own session
        int sender; ///< the sending session's process
    };
    /// Waiting notifications, read without blocking.
    std::vector<Notice> notifications();
    int socket() const;
    int backendPid() const;
    pg_conn* raw() const { return conn_; }

private:
    [[noreturn]] void fail(pg_result* r);
    Result check(pg_result* r);
    void settle(); // the session's settings, on a connection just made

    QString what_;
    QByteArray conninfo_;
    pg_conn* conn_ = nullptr;
    bool opening_ = false;
    QElapsedTimer openingSince_;
    int polled_ = 0; // what the last PQconnectPoll waits for
    QHash<QByteArray, QByteArray> prepared_; // SQL text -> statement name
};

/// A transaction that is rolled back unless committed.
class Transaction
{
public:
    explicit Transaction(Connection& c) : c_(c) { c_.run("BEGIN"); }
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& c_;
    bool done_ = false;
};

} // namespace store::detail::pg
