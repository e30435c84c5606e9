/*
 * Wraps libpq so that callers work with owned results and ServerError exceptions instead of raw
 * pointers and status codes. A connection is made either in one blocking call or by startOpen()
 * followed by repeated pollOpen(); both ways end in settle(), which sets the session up before the
 * first statement. exec() and run() pass what libpq returns to check(), which either gives it an
 * owner or hands it to fail(), and fail() decides between a lost connection and a refused
 * statement. Prepared statement names belong to the session, so they are forgotten together with
 * it in close().
 */
#include "pg.h"

#include <cctype>
#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>

namespace store::detail::pg {

namespace {

QString serverText(const char* s)
{
    QString t = QString::fromUtf8(s ? s : "").trimmed();
    // The messages put their own full stop after this text, so "timeout." is cut to "timeout" to
    // avoid a doubled one.
    while (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

// The user's text for a failed statement, by its SQLSTATE.
QString failureText(const QByteArray& state, const QString& what, const QString& detail)
{
    const QString table = what.isEmpty() ? QStringLiteral("базы данных") : what;
    // The exact codes must come before the class prefixes below: 23505 is told as a duplicate
    // here, while 23502 falls through to the general "23" case.
    if (state == "23505")
        return QStringLiteral("Такая запись уже есть в таблице %1.").arg(table);
    // A lock waited for too long (the row being edited is told by the engine itself).
    if (state == "55P03" || state == "40001" || state == "40P01")
        return QStringLiteral("Таблица %1 занята другим пользователем. Повторите команду.")
            .arg(table);
    if (state == "42P01")
        return QStringLiteral("В базе данных нет таблицы %1.").arg(table);
    if (state == "53100")
        return QStringLiteral("Недостаточно места на сервере базы данных для таблицы %1.")
            .arg(table);
    if (state == "25006")
        return QStringLiteral("База данных доступна только для чтения.");
    if (state.startsWith("42501") || state.startsWith("28"))
        return QStringLiteral("Нет доступа к таблице %1 на сервере базы данных (%2).")
            .arg(table, detail);
    if (state.startsWith("22") || state.startsWith("23"))
        return QStringLiteral("Таблица %1 не приняла запись (%2).").arg(table, detail);
    return QStringLiteral("Ошибка сервера базы данных, таблица %1: %2.").arg(table, detail);
}

} // namespace

QString lostConnectionText()
{
    return QStringLiteral("Связь с сервером базы данных прервана. Введённое не потеряно: "
                          "повторите команду, программа подключится заново.");
}

// --- Result ---------------------------------------------------------------------------------

Result::~Result()
{
    if (r_)
        PQclear(r_);
}

Result& Result::operator=(Result&& o) noexcept
{
    // Without this test a self-assignment would free the result and then drop the pointer to it.
    if (this != &o) {
        if (r_)
            PQclear(r_);
        r_ = o.r_;
        o.r_ = nullptr;
    }
    return *this;
}

int Result::rows() const
{
    return r_ ? PQntuples(r_) : 0;
}

int Result::columns() const
{
    return r_ ? PQnfields(r_) : 0;
}

bool Result::isNull(int row, int column) const
{
    return PQgetisnull(r_, row, column) != 0;
}

const char* Result::data(int row, int column) const
{
    // The pointer belongs to the result and dies with this object. A null reads as an empty
    // string, so only isNull() tells the two apart.
    return PQgetvalue(r_, row, column);
}

int Result::length(int row, int column) const
{
    return PQgetlength(r_, row, column);
}

QByteArray Result::bytes(int row, int column) const
{
    return QByteArray(PQgetvalue(r_, row, column), PQgetlength(r_, row, column));
}

QString Result::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(r_, row, column), PQgetlength(r_, row, column));
}

qint64 Result::int64(int row, int column) const
{
    if (isNull(row, column))
        return 0;
    return std::strtoll(PQgetvalue(r_, row, column), nullptr, 10);
}

qint64 Result::affected() const
{
    // libpq gives an empty string for a command that has no row count, such as SET; that becomes
    // 0.
    const char* n = r_ ? PQcmdTuples(r_) : "";
    return *n ? std::strtoll(n, nullptr, 10) : 0;
}

// --- Params ---------------------------------------------------------------------------------

Params& Params::null()
{
    // The empty placeholder keeps values_ and null_ the same length, so that position i in both
    // stands for $i+1.
    values_.emplace_back();
    null_.push_back(true);
    return *this;
}

Params& Params::text(QByteArray utf8)
{
    values_.push_back(std::move(utf8));
    null_.push_back(false);
    return *this;
}

const char* const* Params::values() const
{
    // The pointers are rebuilt on each call because adding a parameter may move the stored arrays.
    // They hold only until this object is changed or destroyed.
    pointers_.resize(values_.size());
    for (std::size_t i = 0; i < values_.size(); ++i)
        pointers_[i] = null_[i] ? nullptr : values_[i].constData();
    return pointers_.data();
}

const int* Params::lengths() const
{
    lengths_.resize(values_.size());
    for (std::size_t i = 0; i < values_.size(); ++i)
        lengths_[i] = int(values_[i].size());
    return lengths_.data();
}

// --- Connection -----------------------------------------------------------------------------

namespace {

// Connects to `conninfo`, waiting (PQconnectdbParams) or not (PQconnectStartParams).
PGconn* connectTo(const QByteArray& conninfo, bool wait)
{
    // The settings every statement relies on go with the connection request itself.
    // (A name and a timeout the connection string gives stand.)
    // A server out of reach (a network cut) is told within seconds rather than when the
    // system gives up; a connection string or PGCONNECT_TIMEOUT may say otherwise.
    const char* timeout = qEnvironmentVariableIsSet("PGCONNECT_TIMEOUT") ? nullptr : "5";
    // Likewise a statement whose data the server stops acknowledging.
    const char* keys[] = {"application_name", "connect_timeout", "tcp_user_timeout", "dbname",
                          "client_encoding", nullptr};
    // With the last argument 1, libpq expands dbname as a whole connection string, and later
    // entries override earlier ones. What stands before dbname is therefore a default, while
    // client_encoding after it wins over the string; text() relies on that UTF-8. A null timeout
    // counts as not given, which leaves PGCONNECT_TIMEOUT in force.
    const char* values[] = {"kvital", timeout, "10000", conninfo.constData(), "UTF8", nullptr};
    PGconn* c = wait ? PQconnectdbParams(keys, values, 1) : PQconnectStartParams(keys, values, 1);
    if (!c)
        throw ServerError(QStringLiteral("Не хватает памяти для подключения к серверу."), {}, true);
    // A connection only started is neither bad nor OK yet, so CONNECTION_OK is demanded only after
    // the waiting call.
    if (PQstatus(c) == CONNECTION_BAD || (wait && PQstatus(c) != CONNECTION_OK)) {
        // The message lives inside the connection object, so it is copied before PQfinish frees
        // it, and the object is freed before the throw because nobody else owns it yet.
        const QString why = serverText(PQerrorMessage(c));
        PQfinish(c);
        throw ServerError(
            QStringLiteral("Не удалось подключиться к серверу базы данных: %1.").arg(why), {},
            true);
    }
    return c;
}

} // namespace

void Connection::open(const QByteArray& conninfo)
{
    close();
    conninfo_ = conninfo;
    conn_ = connectTo(conninfo, true);
    settle();
}

void Connection::settle()
{
    // If the settings are refused the connection is closed, so no caller goes on with a session
    // whose dates or intervals come in another format.
    try {
        run("SET datestyle = 'ISO, YMD'; SET intervalstyle = 'iso_8601'; "
            "SET client_min_messages = 'warning'");
    } catch (...) {
        close();
        throw;
    }
}

void Connection::startOpen(const QByteArray& conninfo)
{
    close();
    conninfo_ = conninfo;
    conn_ = connectTo(conninfo, false);
    opening_ = true;
    openingSince_.start();
    // libpq asks for the first wait to be for writing, as if a poll had just returned that.
    polled_ = PGRES_POLLING_WRITING;
}

bool Connection::pollOpen()
{
    // With no connecting under way this only reports whether there is a working connection, so
    // calling it again after success is harmless.
    if (!opening_)
        return isOpen() && !isBroken();
    auto failed = [this] {
        const QString why = serverText(PQerrorMessage(conn_));
        close();
        throw ServerError(
            QStringLiteral("Не удалось подключиться к серверу базы данных: %1.").arg(why), {},
            true);
    };
    // One call goes through as many handshake steps as the socket allows and leaves when the next
    // would have to wait. The socket is asked for on every turn, since libpq may change it while
    // connecting.
    for (;;) {
        // Polled only when the socket is ready for what the last poll waits for.
        pollfd ready{PQsocket(conn_), short(polled_ == PGRES_POLLING_READING ? POLLIN : POLLOUT),
                     0};
        const int n = ::poll(&ready, 1, 0);
        if (n == 0) {
            // connect_timeout has no effect on a polled connection, so the limit of 10 seconds
            // since startOpen() is kept here. It is tested only when the socket has nothing ready.
            if (openingSince_.hasExpired(10000)) {
                close();
                throw ServerError(QStringLiteral("Не удалось подключиться к серверу базы данных: "
                                                 "сервер не отвечает."),
                                  {}, true);
            }
            return false;
        }
        if (n < 0 && errno != EINTR)
            failed();
        polled_ = PQconnectPoll(conn_);
        if (polled_ == PGRES_POLLING_FAILED)
            failed();
        if (polled_ == PGRES_POLLING_OK) {
            opening_ = false;
            // Only now can the session take statements. These settings do wait for the server's
            // answer, unlike the polling before them.
            settle();
            return true;
        }
    }
}

void Connection::close()
{
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    opening_ = false;
    // A new session knows none of the old names; a kept entry would make exec() run a statement
    // that does not exist there. conninfo_ is left as it was.
    prepared_.clear();
}

bool Connection::isBroken() const
{
    // Also true between startOpen() and the end of connecting, when the status is not yet OK;
    // false for a closed connection. A cut shows only after some libpq call has noticed it.
    return conn_ && PQstatus(conn_) != CONNECTION_OK;
}

void Connection::fail(pg_result* r)
{
    // Takes over r, which may be null when libpq had no result to give; the text then comes from
    // the connection. State and message are copied before PQclear, since they point into r.
    const char* st = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    QByteArray state = st ? QByteArray(st) : QByteArray();
    const QString detail =
        serverText(r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : PQerrorMessage(conn_));
    if (r)
        PQclear(r);
    // The status alone is not enough: a server shutting down may send its error (57P01) while the
    // socket still looks good. Class 08 holds the connection errors.
    const bool lost = PQstatus(conn_) != CONNECTION_OK || state.startsWith("08") ||
                      state == "57P01" || state == "57P02" || state == "57P03";
    if (lost)
        throw ServerError(lostConnectionText(), state, true);
    throw ServerError(failureText(state, what_, detail), state, false);
}

Result Connection::check(pg_result* r)
{
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return Result(r);
    fail(r);
}

Result Connection::exec(const QByteArray& sql, const Params& params)
{
    if (!conn_)
        throw ServerError(lostConnectionText(), {}, true);
    // The exact SQL text is the key. The parameter types are fixed at the first call, so later
    // calls with the same text must pass the same number of parameters.
    auto it = prepared_.constFind(sql);
    QByteArray name;
    if (it == prepared_.constEnd()) {
        // Entries are removed only all at once, so size + 1 is a free name: with two statements
        // kept, the next is s3. A failed prepare throws before the insert and uses up no name.
        name = "s" + QByteArray::number(prepared_.size() + 1);
        // A parameter the statement does not name still travels (statements of one family
        // share their parameters); the server needs a type for it.
        std::vector<unsigned> types(std::size_t(params.size()), 0);
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray mark = "$" + QByteArray::number(i + 1);
            qsizetype at = -1;
            bool named = false;
            // A match followed by a digit is a longer placeholder: looking for $1, the "$1" in
            // "$12" does not count and the search goes on. With two parameters and only $1 in the
            // text, types becomes {0, 25}, where 0 lets the server infer the type.
            while (!named && (at = sql.indexOf(mark, at + 1)) >= 0)
                named = at + mark.size() >= sql.size() || !std::isdigit(uchar(sql[at + mark.size()]));
            if (!named)
                types[std::size_t(i)] = 25; // text
        }
        check(PQprepare(conn_, name.constData(), sql.constData(), params.size(), types.data()));
        prepared_.insert(sql, name);
    } else {
        name = it.value();
    }
    return check(PQexecPrepared(conn_, name.constData(), params.size(), params.values(),
                                params.lengths(), nullptr, 0));
}

void Connection::run(const QByteArray& sql)
{
    if (!conn_)
        throw ServerError(lostConnectionText(), {}, true);
    // PQexec accepts several statements separated by semicolons and returns only the last result,
    // or the error that stopped them.
    check(PQexec(conn_, sql.constData()));
}

void Connection::copyIn(const QByteArray& sql, const std::function<bool(QByteArray&)>& next)
{
    if (!conn_)
        throw ServerError(lostConnectionText(), {}, true);
    pg_result* r = PQexec(conn_, sql.constData());
    if (!r || PQresultStatus(r) != PGRES_COPY_IN)
        fail(r);
    PQclear(r);
    QByteArray chunk;
    bool ok = true;
    // After a failed send, next is not asked again. An empty chunk is skipped without ending the
    // copy, and the buffer is handed over empty each time.
    while (ok && next(chunk)) {
        if (!chunk.isEmpty() && PQputCopyData(conn_, chunk.constData(), int(chunk.size())) != 1)
            ok = false;
        chunk.clear();
    }
    // A non-null message makes the server fail the COPY, so a partly sent set of rows is not
    // stored.
    PQputCopyEnd(conn_, ok ? nullptr : "aborted");
    pg_result* failed = nullptr;
    // The results must be read until null before the connection takes another command. So the
    // first failure is kept aside and raised only after the loop; the rest are freed.
    while (pg_result* res = PQgetResult(conn_)) {
        if (!failed && PQresultStatus(res) != PGRES_COMMAND_OK)
            failed = res;
        else
            PQclear(res);
    }
    if (failed)
        fail(failed);
}

bool Connection::inTransaction() const
{
    if (!conn_)
        return false;
    const PGTransactionStatusType t = PQtransactionStatus(conn_);
    // A failed block counts too, because it still needs a ROLLBACK. A bad connection reports an
    // unknown state and gives false.
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

std::vector<Connection::Notice> Connection::notifications()
{
    std::vector<Notice> out;
    if (!conn_)
        return out;
    // Takes in what has already reached the socket; PQnotifies by itself only looks at input
    // already read.
    PQconsumeInput(conn_);
    const int self = PQbackendPID(conn_);
    while (PGnotify* n = PQnotifies(conn_)) {
        out.push_back(
            {QByteArray(n->relname), QByteArray(n->extra), n->be_pid == self, n->be_pid});
        PQfreemem(n);
    }
    return out;
}

int Connection::backendPid() const
{
    return conn_ ? PQbackendPID(conn_) : 0;
}

int Connection::socket() const
{
    return conn_ ? PQsocket(conn_) : -1;
}

// --- Transaction ----------------------------------------------------------------------------

Transaction::~Transaction()
{
    // PQexec is called directly because run() throws, which a destructor must not do. On a lost
    // connection there is nothing to send: the server rolls back when the session ends.
    if (!done_ && c_.isOpen() && !c_.isBroken()) {
        Result r(PQexec(c_.raw(), "ROLLBACK"));
    }
}

void Transaction::commit()
{
    c_.run("COMMIT");
    // Set only after COMMIT came back without an error; if run() throws, the destructor still
    // tries the rollback.
    done_ = true;
}

} // namespace store::detail::pg
