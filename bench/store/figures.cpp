/*
 * Times operations of the store's table and grid against the same work on a bare database
 * connection, through either SQLite or libpq. A measurement builds its SQL from the floor's
 * spelling methods, then in each repeat times the store first and the floor second, and returns
 * the medians of both. Statements are prepared before the clock starts, except in startUp(), where
 * connecting and preparing belong to the cost. The measurements share one Bench, so its random
 * sequence and the table's state carry over from one to the next. Rows stored by insertPost() stay
 * until removeAdded() is called.
 */
#include "figures.h"

#include "gen.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <store/collation.h>
#include <store/datasource.h>
#include <store/schema.h>
#include <store/table.h>
#include <store/tablemodel.h>

namespace benchfig {

// Shows fewer decimals as the value grows: 0.0512 gives "0.0512 ms", 3.14159 gives "3.142 ms" and
// 250 gives "250.0 ms". The bounds test the unrounded value, so 9.9996 prints as "10.000 ms".
std::string ms(double v)
{
    char buf[64];
    if (v < 0.1)
        std::snprintf(buf, sizeof buf, "%.4f ms", v);
    else if (v < 10)
        std::snprintf(buf, sizeof buf, "%.3f ms", v);
    else
        std::snprintf(buf, sizeof buf, "%.1f ms", v);
    return buf;
}

// Only these three exact sizes become powers of ten; 50000 stays "50000". The label is part of the
// figure's name, so changing it renames the BENCH lines.
QString rowsLabel(int rows)
{
    if (rows == 1000000)
        return QStringLiteral("10^6");
    if (rows == 100000)
        return QStringLiteral("10^5");
    if (rows == 10000)
        return QStringLiteral("10^4");
    return QString::number(rows);
}

// A line adds one failure however many of its bounds it misses. With measured 3, floor 2 and a
// ratio limit of 1.4 it shows 1.50x and is not met; with only overFloor 1 it is met, because 3
// does not exceed 2 + 1.
void Report::line(const std::string& figure, double measured, double floor, const char* floorName,
                  const Target& target)
{
    const QString name = QStringLiteral("%1 %2 (%3 orders)")
                             .arg(prefix_, QString::fromStdString(figure), rowsLabel(rows_));
    const std::string floorText = floor >= 0 ? std::string(floorName) + " " + ms(floor) : "-";
    std::string ratioText = "-";
    bool met = target.limit <= 0 || measured <= target.limit;
    // A floor of exactly 0 is printed but gets no ratio, as there is nothing to divide by. The
    // unrounded quotient is compared, so 1.504 shows as 1.50x and still misses a limit of 1.5.
    if (floor > 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2fx", measured / floor);
        ratioText = buf;
        if (target.ratio > 0 && measured / floor > target.ratio)
            met = false;
    }
    if (floor >= 0 && target.overFloor >= 0 && measured > floor + target.overFloor)
        met = false;
    if (!met) {
        ++failures_;
        std::fprintf(stderr, "not met: %s\n", name.toUtf8().constData());
    }
    std::printf("BENCH|%s|%s|%s|%s|%s\n", name.toUtf8().constData(), ms(measured).c_str(),
                floorText.c_str(), ratioText.c_str(), target.text);
    // Into a pipe stdout is block-buffered; without the flush, lines would come out long after
    // their "not met" messages on stderr.
    std::fflush(stdout);
}

// --- the floors ---------------------------------------------------------------------------------

namespace {

// A handle is an index into stmts_, which owns the statements until the destructor runs. Errors in
// opening, preparing or stepping end the process, so they cannot pass for a fast result.
class SqliteFloor final : public Floor
{
public:
    explicit SqliteFloor(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), sqlite3_errmsg(db_));
            std::exit(1);
        }
        // Collations belong to a connection, not to the file. SQLite refuses to prepare a
        // statement that names an unknown one, and key() puts KVNOCASE into text keys.
        store::detail::registerCollation(db_);
        // The table's own readers (a grid's orders read ahead) may hold the file a moment.
        sqlite3_busy_timeout(db_, 10000);
        // With synchronous=FULL each commit waits for the disk, so the INSERT that insertPost()
        // times here is a durable one. Relaxing it would lower the floor and raise the ratios.
        sqlite3_exec(db_, "PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE; "
                          "PRAGMA secure_delete=OFF",
                     nullptr, nullptr, nullptr);
    }
    ~SqliteFloor() override
    {
        // Statements go first: sqlite3_close() refuses to close a connection that still has
        // unfinalized ones.
        for (auto* s : stmts_)
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    const char* name() const override { return "sqlite3"; }
    int prepare(const std::string& sql) override
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db_));
            std::exit(1);
        }
        stmts_.push_back(s);
        return int(stmts_.size()) - 1;
    }
    // The arguments fill parameters 1, 2, 3 and on in order. An INSERT or DELETE yields no rows
    // and returns 0, and nextPrior() relies on 0 also meaning that a seek found nothing.
    int run(int statement, const std::vector<Arg>& args) override
    {
        sqlite3_stmt* s = stmts_[std::size_t(statement)];
        int p = 1;
        for (const Arg& a : args) {
            switch (a.kind) {
            case Arg::Integer:
                sqlite3_bind_int64(s, p++, a.integer);
                break;
            case Arg::Text:
                // SQLITE_TRANSIENT makes SQLite copy the text, since the binding outlives this
                // call while the caller's arguments may not.
                sqlite3_bind_text(s, p++, a.text.constData(), int(a.text.size()),
                                  SQLITE_TRANSIENT);
                break;
            case Arg::Ids:
                // A list takes one parameter per identity, so its length has to equal the count
                // given to idsIn(). With a shorter list the remaining parameters would keep their
                // values from the previous run.
                for (qint64 id : a.ids)
                    sqlite3_bind_int64(s, p++, id);
                break;
            }
        }
        int rows = 0;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++rows;
            for (int i = 0, n = sqlite3_column_count(s); i < n; ++i) {
                // Integers are added as they are, other values by their first byte and length as
                // text. A NULL comes back as a null pointer and adds nothing.
                if (sqlite3_column_type(s, i) == SQLITE_INTEGER)
                    sink += sqlite3_column_int64(s, i);
                else if (const unsigned char* t = sqlite3_column_text(s, i))
                    sink += t[0] + sqlite3_column_bytes(s, i);
            }
        }
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(db_));
            std::exit(1);
        }
        // Without the reset the next run could not bind: SQLite rejects new values on a statement
        // that has been stepped and not reset.
        sqlite3_reset(s);
        return rows;
    }
    std::string param(int n) const override { return "?" + std::to_string(n); }
    std::string key(const char* field, bool text) const override
    {
        // The collation is spelled out so that comparison and ORDER BY use the same key order,
        // whatever the column declares.
        return std::string("\"") + field + "\"" + (text ? " COLLATE KVNOCASE" : "");
    }
    // The parameter needs no COLLATE of its own, because the one on the key to its left governs
    // the comparison.
    std::string keyParam(int n, bool) const override { return param(n); }
    // SQLite sorts NULL below every other value, so it already comes first ascending and last
    // descending; ServerFloor has to say so in words.
    std::string ascending() const override { return ""; }
    std::string descending() const override { return ""; }
    std::string idsIn(int count) const override
    {
        // Builds "?,?,?" for a count of 3. The marks carry no number and are counted from 1, which
        // holds while the list is the statement's first parameter.
        std::string in = "\"N\" IN (?";
        for (int i = 1; i < count; ++i)
            in += ",?";
        return in + ")";
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> stmts_;
};

class ServerFloor final : public Floor
{
public:
    explicit ServerFloor(const QByteArray& conninfo)
    {
        conn_ = PQconnectdb(conninfo.constData());
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::fprintf(stderr, "%s", PQerrorMessage(conn_));
            std::exit(1);
        }
    }
    ~ServerFloor() override { PQfinish(conn_); }
    const char* name() const override { return "libpq"; }
    int prepare(const std::string& sql) override
    {
        // Statements are named "f0", "f1" and so on, and the handle is that number; run() rebuilds
        // the name from it.
        const std::string name = "f" + std::to_string(count_++);
        check(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr), sql);
        return count_ - 1;
    }
    int run(int statement, const std::vector<Arg>& args) override
    {
        std::vector<QByteArray> values;
        for (const Arg& a : args) {
            switch (a.kind) {
            case Arg::Integer:
                values.push_back(QByteArray::number(a.integer));
                break;
            case Arg::Text:
                values.push_back(a.text);
                break;
            case Arg::Ids: {
                // The whole list travels as one array literal: identities 7 and 8 give "{7,8}",
                // and an empty list gives "{}". The size test is above 1 once the opening brace is
                // followed by a number.
                QByteArray list = "{";
                for (qint64 id : a.ids)
                    list += (list.size() > 1 ? "," : "") + QByteArray::number(id);
                values.push_back(list + "}");
                break;
            }
            }
        }
        // These pointers refer to the buffers held by values, which therefore has to stay alive
        // and unchanged until the call below returns.
        std::vector<const char*> pointers;
        std::vector<int> lengths;
        for (const QByteArray& v : values) {
            pointers.push_back(v.constData());
            lengths.push_back(int(v.size()));
        }
        const std::string name = "f" + std::to_string(statement);
        // The null formats argument sends the parameters as zero-terminated text, and the final 0
        // asks for text results, so the server converts both ways.
        PGresult* r = check(PQexecPrepared(conn_, name.c_str(), int(values.size()),
                                           pointers.data(), lengths.data(), nullptr, 0),
                            name);
        const int rows = PQntuples(r);
        for (int i = 0; i < rows; ++i)
            for (int c = 0, n = PQnfields(r); c < n; ++c)
                if (!PQgetisnull(r, i, c))
                    sink += PQgetvalue(r, i, c)[0] + PQgetlength(r, i, c);
        PQclear(r);
        return rows;
    }
    std::string param(int n) const override { return "$" + std::to_string(n); }
    std::string key(const char* field, bool text) const override
    {
        // A text key is ordered by the column of its key the schema keeps beside it.
        return std::string("\"") + (text ? "kv_" : "") + field + "\"";
    }
    std::string keyParam(int n, bool text) const override
    {
        // The parameter goes through kv_key() to become comparable with the kv_ column that key()
        // names. COLLATE "C" compares bytes instead of following the database's locale.
        return text ? "(kv_key(" + param(n) + ") COLLATE \"C\")" : param(n);
    }
    // PostgreSQL by default sorts NULL last ascending and first descending. Both are reversed
    // here, so the rows come in the same order as from SQLite.
    std::string ascending() const override { return " NULLS FIRST"; }
    std::string descending() const override { return " NULLS LAST"; }
    // One array parameter serves a list of any length, so the count is not needed, but the list
    // must be the first argument.
    std::string idsIn(int) const override { return "\"N\" = ANY ($1::bigint[])"; }

private:
    PGresult* check(PGresult* r, const std::string& what)
    {
        // PREPARE, INSERT and DELETE report COMMAND_OK, a SELECT reports TUPLES_OK. libpq gives a
        // null result the status of a fatal error, so that case ends here too.
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "%s: %s\n", what.c_str(), PQerrorMessage(conn_));
            std::exit(1);
        }
        return r;
    }
    PGconn* conn_ = nullptr;
    int count_ = 0;
};

// Equal keys are ordered by N in the same direction as the key. This gives each row one definite
// place, which the seeks of nextPrior() depend on.
std::string orderBy(const Floor& f, const std::string& key, bool desc)
{
    return desc ? " ORDER BY " + key + " DESC" + f.descending() + ", \"N\" DESC"
                : " ORDER BY " + key + f.ascending() + ", \"N\"";
}

// The value of a key field as the floor binds it.
Arg keyArg(const store::Table& t, const char* field)
{
    // Reads the row the table stands on, so the cursor must be placed first. A date is bound as
    // ISO text such as 2025-03-14, the form in which fillPaymentOrders() stores it.
    const QVariant v = t.value(QLatin1String(field));
    if (v.metaType().id() == QMetaType::QDate)
        return Arg::of(v.toDate().toString(Qt::ISODate));
    if (v.metaType().id() == QMetaType::QString)
        return Arg::of(v.toString());
    return Arg::of(qint64(v.toLongLong()));
}

// N plus the same six fields as gridColumns(); the two lists have to change together, or grid and
// floor would read different amounts.
const char* const kGridSelect = "SELECT \"N\", \"N_pp\", \"Data\", \"Name_pol\", \"S\", "
                                "\"Sch_pol\", \"Naz\" FROM \"Plat\"";

// Reads every cell of rows [from, to) of the grid.
void readRows(const store::TableModel& model, int from, int to, long long& sink)
{
    // The range is cut to the rows that exist: from -29 to 11 reads rows 0 to 10. Converting each
    // cell to text makes the model deliver its value.
    for (int r = std::max(0, from); r < std::min(to, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            sink += model.data(model.index(r, c)).toString().size();
}

} // namespace

std::unique_ptr<Floor> sqliteFloor(const QString& path)
{
    return std::make_unique<SqliteFloor>(path);
}

std::unique_ptr<Floor> serverFloor(const QByteArray& conninfo)
{
    return std::make_unique<ServerFloor>(conninfo);
}

std::string columns()
{
    // N is put first by hand and skipped in the loop, so it appears once wherever the definition
    // has it.
    std::string c = "\"N\"";
    for (const auto& f : store::tableDef(store::TableId::Plat).fields)
        if (std::string(f.name) != "N")
            c += std::string(", \"") + f.name + "\"";
    return c;
}

const std::vector<std::pair<const char*, QString>>& newRow()
{
    // The store and the floor both write these values, which keeps the two inserts equal in size.
    // The tax quoted in Naz is a sixth of S: 12345.67 / 6 = 2057.61.
    static const std::vector<std::pair<const char*, QString>> row = {
        {"Vid", QStringLiteral("электронно")},
        {"S_p", QStringLiteral("Двенадцать тысяч триста сорок пять рублей 67 копеек")},
        {"INN_pl", QStringLiteral("7701234560")},
        {"Name_pl", QStringLiteral("ООО \"Северный ветер\"")},
        {"S", QStringLiteral("12345.67")},
        {"Sch_pl", QStringLiteral("40702810200000001234")},
        {"NameBank_pl", QStringLiteral("ПАО «Банк Северный», г. Москва")},
        {"BIK_pl", QStringLiteral("044525101")},
        {"SchBank_pl", QStringLiteral("30101810100000000101")},
        {"BIK_pol", QStringLiteral("043601207")},
        {"SchBank_pol", QStringLiteral("30101810600000000207")},
        {"NameBank_pol", QStringLiteral("АО «Волжский кредит», г. Самара")},
        {"INN_pol", QStringLiteral("6316098765")},
        {"Name_pol", QStringLiteral("АО \"Волгаэнергосбыт\"")},
        {"Sch_pol", QStringLiteral("40702810200000000450")},
        {"Vid_op", QStringLiteral("01")},
        {"Ocher", QStringLiteral("5")},
        {"Naz", QStringLiteral("Оплата электроэнергии по договору № 118-Э за март. В том числе "
                               "НДС 20% - 2057.61 руб.")},
    };
    return row;
}

const QList<store::GridColumn>& gridColumns()
{
    static const QList<store::GridColumn> c = {
        {"N_pp", "Номер"}, {"Data", "Дата"},    {"Name_pol", "Получатель"},
        {"S", "Сумма"},    {"Sch_pol", "Счёт"}, {"Naz", "Назначение"}};
    return c;
}

// --- the measurements ---------------------------------------------------------------------------

qint64 Bench::anyId()
{
    // Both ends are included. maxId must be at least 1, so it has to be set before the first call:
    // the default of 0 would make the range invalid.
    return std::uniform_int_distribution<qint64>(1, maxId)(rng);
}

void Bench::warm()
{
    // Draws 2000 values from the shared rng, so changing the count also changes which rows the
    // later measurements pick.
    for (int i = 0; i < 2000; ++i) {
        table.gotoBookmark({anyId()});
        table.next();
    }
}

std::pair<Figure, Figure> nextPrior(Bench& b, const char* index, const char* field, bool text)
{
    Floor& f = b.floor;
    const std::string cols = "SELECT " + columns() + " FROM \"Plat\" WHERE ";
    const std::string k = f.key(field, text), kp = f.keyParam(1, text), id = f.param(2);
    // Two seeks replace one step. With rows (key 5, N 3), (5, 9) and (6, 1), the step from (5, 3)
    // finds (5, 9) through eqN; from (5, 9) eqN finds nothing and gtN returns (6, 1). eqP and ltP
    // do the same backwards.
    const int eqN = f.prepare(cols + k + " = " + kp + " AND \"N\" > " + id + orderBy(f, k, false) +
                              " LIMIT 1");
    const int gtN = f.prepare(cols + k + " > " + kp + orderBy(f, k, false) + " LIMIT 1");
    const int eqP = f.prepare(cols + k + " = " + kp + " AND \"N\" < " + id + orderBy(f, k, true) +
                              " LIMIT 1");
    const int ltP = f.prepare(cols + k + " < " + kp + orderBy(f, k, true) + " LIMIT 1");
    b.table.setIndex(QLatin1String(index));
    std::vector<double> mn, mp, fn, fp;
    for (int i = 0; i < b.repeats; ++i) {
        const qint64 row = b.anyId();
        b.table.gotoBookmark({row});
        // The key is taken before next() moves the cursor, as the floor has to start from this
        // same row.
        const Arg key = keyArg(b.table, field);
        auto t0 = Clock::now();
        b.table.next();
        mn.push_back(msSince(t0));
        // Next has moved on, so the cursor is put back first; only the step itself is timed, not
        // the seek to the row.
        b.table.gotoBookmark({row});
        t0 = Clock::now();
        b.table.prior();
        mp.push_back(msSince(t0));

        t0 = Clock::now();
        if (f.run(eqN, {key, Arg::of(row)}) == 0)
            f.run(gtN, {key});
        fn.push_back(msSince(t0));
        t0 = Clock::now();
        if (f.run(eqP, {key, Arg::of(row)}) == 0)
            f.run(ltP, {key});
        fp.push_back(msSince(t0));
    }
    return {{median(mn), median(fn)}, {median(mp), median(fp)}};
}

const std::vector<Probe>& probes()
{
    // The kind decides how nearest() makes its search value and whether the key is spelled as
    // text, so it must suit the field beside it.
    static const std::vector<Probe> p = {
        {"nearest-key search, text", "pl_name_pol", "Name_pol", Probe::TextKey},
        {"nearest-key search, integer", "pl_n_pp", "N_pp", Probe::IntegerKey},
        {"nearest-key search, date", "pl_data", "Data", Probe::DateKey},
    };
    return p;
}

Figure nearest(Bench& b, const Probe& p)
{
    Floor& f = b.floor;
    const bool text = p.kind == Probe::TextKey;
    const std::string k = f.key(p.field, text);
    const int s = f.prepare("SELECT " + columns() + " FROM \"Plat\" WHERE " + k +
                            " >= " + f.keyParam(1, text) + orderBy(f, k, false) + " LIMIT 1");
    b.table.setIndex(QLatin1String(p.index));
    std::vector<double> m, fl;
    for (int i = 0; i < b.repeats; ++i) {
        QString v;
        Arg a;
        switch (p.kind) {
        case Probe::TextKey:
            // The first 4 to 9 characters of a name. Seeds 0 to 2999 are those of the recipients
            // in the generated table, so the search starts from names the data can hold.
            v = benchgen::recipientName(unsigned(b.rng() % 3000)).left(4 + int(b.rng() % 6));
            a = Arg::of(v);
            break;
        case Probe::IntegerKey: {
            // Numbers restart each year and the data spans ten years, so they reach about a tenth
            // of the rows: for 100000 rows this draws 1 to 10001.
            const qint64 n = 1 + qint64(b.rng() % std::uint64_t(b.rows / 10 + 1));
            v = QString::number(n);
            a = Arg::of(n);
            break;
        }
        case Probe::DateKey: {
            // The generated dates cover 3653 days from here, so the last 47 offsets lie beyond
            // them and may find no row. The store gets the date as typed text, the floor the same
            // day in ISO form.
            const QDate d = QDate(2016, 1, 1).addDays(qint64(b.rng() % 3700));
            v = d.toString(QStringLiteral("dd.MM.yyyy"));
            a = Arg::of(d.toString(Qt::ISODate));
            break;
        }
        }
        auto t0 = Clock::now();
        b.table.findNearest(v);
        m.push_back(msSince(t0));
        t0 = Clock::now();
        f.run(s, {a});
        fl.push_back(msSince(t0));
    }
    return {median(m), median(fl)};
}

Figure insertPost(Bench& b, int number, int repeats)
{
    Floor& f = b.floor;
    std::string names, marks;
    // Parameters 1 and 2 are N_pp and Data, so the fields of newRow() start at 3. The arguments
    // below must follow this same order.
    int p = 3;
    for (const auto& [field, v] : newRow()) {
        names += std::string(", \"") + field + "\"";
        marks += ", " + f.param(p++);
    }
    const int ins = f.prepare("INSERT INTO \"Plat\" (\"N_pp\", \"Data\"" + names + ") VALUES (" +
                              f.param(1) + ", " + f.param(2) + marks + ")");
    std::vector<double> m, fl;
    const QDate today(2026, 1, 15);
    for (int i = 0; i < repeats; ++i) {
        auto t0 = Clock::now();
        // Each repeat leaves two rows with the same N_pp, one from the store and one from the
        // floor. The floor's clock also covers building its arguments, as the store's covers
        // setting the fields.
        b.table.insert();
        b.table.setInteger("N_pp", number + i);
        b.table.setDate("Data", today);
        for (const auto& [field, v] : newRow())
            b.table.setText(QLatin1String(field), v);
        b.table.post();
        m.push_back(msSince(t0));

        t0 = Clock::now();
        std::vector<Arg> args = {Arg::of(qint64(number + i)), Arg::of(today.toString(Qt::ISODate))};
        for (const auto& [field, v] : newRow())
            args.push_back(Arg::of(v));
        f.run(ins, args);
        fl.push_back(msSince(t0));
    }
    return {median(m), median(fl)};
}

Figure gridWindow(Bench& b, int repeats)
{
    Floor& f = b.floor;
    store::DataSource source(&b.table);
    store::TableModel model(&source, gridColumns());
    const int n = model.rowCount();
    const int s = f.prepare(std::string(kGridSelect) + " WHERE " + f.idsIn(40));
    // The last possible start is n - 40, so that a full window fits. With fewer than 40 rows the
    // start is always 0 and readRows() stops at the end.
    std::uniform_int_distribution<int> anyRow(0, std::max(0, n - 40));
    std::vector<double> m, fl;
    long long sink = 0;
    for (int i = 0; i < repeats; ++i) {
        const int first = anyRow(b.rng);
        auto t0 = Clock::now();
        readRows(model, first, first + 40, sink);
        m.push_back(msSince(t0));

        // Near the end of the range the identities repeat maxId. The list keeps the 40 entries the
        // statement expects, though the query returns each matching row just once.
        const qint64 base = b.anyId();
        std::vector<qint64> ids;
        for (int k = 0; k < 40; ++k)
            ids.push_back(std::min(b.maxId, base + k));
        t0 = Clock::now();
        f.run(s, {Arg::of(std::move(ids))});
        fl.push_back(msSince(t0));
    }
    f.sink += sink;
    return {median(m), median(fl)};
}

Figure startUp(Bench& b, const std::function<std::unique_ptr<Floor>()>& connect, int repeats)
{
    std::vector<double> m, fl;
    long long sink = 0;
    for (int i = 0; i < repeats; ++i) {
        // Closing stays outside the clock, so each repeat times a complete opening.
        b.table.close();
        auto t0 = Clock::now();
        {
            b.table.open();
            store::DataSource source(&b.table);
            store::TableModel model(&source, gridColumns());
            b.table.last();
            const int row = model.currentRow();
            // Forty rows ending with the current one: for row 99999 these are 99960 to 99999.
            readRows(model, row - 39, row + 1, sink);
            m.push_back(msSince(t0));
        }

        t0 = Clock::now();
        {
            // A new connection is made in each repeat, since b.floor is already connected and
            // would hide that cost. Its sink is copied out before the connection is destroyed.
            std::unique_ptr<Floor> f = connect();
            const std::string k = f->key("Data", false);
            f->run(f->prepare(std::string(kGridSelect) + orderBy(*f, k, true) + " LIMIT 40"));
            sink += f->sink;
        }
        fl.push_back(msSince(t0));
    }
    b.floor.sink += sink;
    return {median(m), median(fl)};
}

void removeAdded(Bench& b)
{
    // Depends on maxId being the highest identity from before the inserts. Left at 0 it would
    // match every positive identity and empty the table.
    b.floor.run(b.floor.prepare("DELETE FROM \"Plat\" WHERE \"N\" > " + b.floor.param(1)),
                {Arg::of(b.maxId)});
}

} // namespace benchfig
