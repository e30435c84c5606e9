// bench_store [ROWS]: the data store's figures over ROWS payment orders (default 10^6), each
// beside a floor measured in the same run with the bare sqlite3 API on the same file and the
// same query shape. Prints BENCH|<figure>|<measured>|<floor>|<ratio>|<target> lines.

#include "gen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <store/collation.h>
#include <store/datasource.h>
#include <store/table.h>
#include <store/tablemodel.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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

int gRows = 1000000;
int gFailures = 0;

// One line; `floor` < 0 when the figure has none. `limit` and `ratioLimit` (0: none) decide
// whether the figure is met.
void report(const char* figure, double measured, double floor, double limit, double ratioLimit,
            const char* target)
{
    const QString name =
        QStringLiteral("store %1 (%2 orders)").arg(QLatin1String(figure), rowsLabel(gRows));
    std::string floorText = floor >= 0 ? "sqlite3 " + ms(floor) : "-";
    std::string ratioText = "-";
    bool met = measured <= limit;
    if (floor > 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2fx", measured / floor);
        ratioText = buf;
        if (ratioLimit > 0 && measured / floor > ratioLimit)
            met = false;
    }
    if (!met) {
        ++gFailures;
        std::fprintf(stderr, "not met: %s\n", figure);
    }
    std::printf("BENCH|%s|%s|%s|%s|%s\n", name.toUtf8().constData(), ms(measured).c_str(),
                floorText.c_str(), ratioText.c_str(), target);
    std::fflush(stdout);
}

// The bare connection of the floors.
class Bare
{
public:
    explicit Bare(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        store::detail::registerCollation(db);
        sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE", nullptr, nullptr,
                     nullptr);
    }
    ~Bare()
    {
        for (auto* s : stmts)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    sqlite3_stmt* prepare(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::exit(1);
        }
        stmts.push_back(s);
        return s;
    }
    // Steps once and reads every column as a caller would; false when no row.
    static bool row(sqlite3_stmt* s, long long& sink)
    {
        const bool got = sqlite3_step(s) == SQLITE_ROW;
        if (got) {
            const int n = sqlite3_column_count(s);
            for (int i = 0; i < n; ++i) {
                if (sqlite3_column_type(s, i) == SQLITE_INTEGER)
                    sink += sqlite3_column_int64(s, i);
                else if (const unsigned char* t = sqlite3_column_text(s, i))
                    sink += t[0] + sqlite3_column_bytes(s, i);
            }
        }
        sqlite3_reset(s);
        return got;
    }
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> stmts;
};

std::string columns()
{
    std::string c = "N";
    for (const auto& f : store::tableDef(store::TableId::Plat).fields)
        c += std::string(", \"") + f.name + "\"";
    return c;
}

void bindText(sqlite3_stmt* s, int i, const QString& v)
{
    QByteArray b = v.toUtf8();
    sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// The row that Insert + Post stores, field by field.
const std::vector<std::pair<const char*, QString>>& newRow()
{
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

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        gRows = std::max(100, std::atoi(argv[1]));
    const QString cacheRoot = benchgen::cacheRoot();
    const QString dir = QDir(cacheRoot).filePath(QStringLiteral("store-orders-%1").arg(gRows));
    if (!benchgen::madeInChild(dir, "payment orders", [&] { benchgen::dataDir(cacheRoot, gRows); })) {
        std::fprintf(stderr, "generation failed\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const QString path = QDir(dir).filePath("Plat.db");

    store::Table t(store::TableId::Plat);
    t.setDirectory(dir);
    t.open();
    Bare bare(path);
    const std::string cols = columns();
    long long sink = 0;

    t.setIndex("");
    t.last();
    const qint64 maxId = t.bookmark().id;
    t.setIndex("pl_data");

    std::mt19937_64 rng(42);
    std::uniform_int_distribution<qint64> anyId(1, maxId);
    const int K = 2000;

    // Warm the caches of both connections along the paths measured.
    for (int i = 0; i < 2000; ++i) {
        t.gotoBookmark({anyId(rng)});
        t.next();
    }

    // --- First and Last --------------------------------------------------------------------
    {
        auto* sf = bare.prepare("SELECT " + cols + " FROM Plat ORDER BY Data, N LIMIT 1");
        auto* sl = bare.prepare("SELECT " + cols + " FROM Plat ORDER BY Data DESC, N DESC LIMIT 1");
        std::vector<double> mf, ml, ff, fl;
        for (int i = 0; i < K; ++i) {
            auto t0 = Clock::now();
            t.first();
            mf.push_back(msSince(t0));
            t0 = Clock::now();
            Bare::row(sf, sink);
            ff.push_back(msSince(t0));
            t0 = Clock::now();
            t.last();
            ml.push_back(msSince(t0));
            t0 = Clock::now();
            Bare::row(sl, sink);
            fl.push_back(msSince(t0));
        }
        report("First", median(mf), median(ff), 0.5, 10, "<=0.5 ms, <=10x");
        report("Last", median(ml), median(fl), 0.5, 10, "<=0.5 ms, <=10x");
    }

    // --- Next and Prior from any row --------------------------------------------------------
    {
        auto* eqN = bare.prepare("SELECT " + cols +
                                 " FROM Plat WHERE Data = ?1 AND N > ?2 ORDER BY Data, N LIMIT 1");
        auto* gtN =
            bare.prepare("SELECT " + cols + " FROM Plat WHERE Data > ?1 ORDER BY Data, N LIMIT 1");
        auto* eqP = bare.prepare("SELECT " + cols +
                                 " FROM Plat WHERE Data = ?1 AND N < ?2 ORDER BY Data DESC, N "
                                 "DESC LIMIT 1");
        auto* ltP = bare.prepare("SELECT " + cols +
                                 " FROM Plat WHERE Data < ?1 ORDER BY Data DESC, N DESC LIMIT 1");
        std::vector<double> mn, mp, fn, fp;
        for (int i = 0; i < K; ++i) {
            const qint64 id = anyId(rng);
            t.gotoBookmark({id});
            const QString iso = t.date("Data").toString(Qt::ISODate);
            auto t0 = Clock::now();
            t.next();
            mn.push_back(msSince(t0));
            t.gotoBookmark({id});
            t0 = Clock::now();
            t.prior();
            mp.push_back(msSince(t0));

            t0 = Clock::now();
            bindText(eqN, 1, iso);
            sqlite3_bind_int64(eqN, 2, id);
            if (!Bare::row(eqN, sink)) {
                bindText(gtN, 1, iso);
                Bare::row(gtN, sink);
            }
            fn.push_back(msSince(t0));
            t0 = Clock::now();
            bindText(eqP, 1, iso);
            sqlite3_bind_int64(eqP, 2, id);
            if (!Bare::row(eqP, sink)) {
                bindText(ltP, 1, iso);
                Bare::row(ltP, sink);
            }
            fp.push_back(msSince(t0));
        }
        report("Next", median(mn), median(fn), 0.5, 10, "<=0.5 ms, <=10x");
        report("Prior", median(mp), median(fp), 0.5, 10, "<=0.5 ms, <=10x");
    }

    // --- Nearest-key search: text, integer and date keys ------------------------------------
    {
        struct Probe
        {
            const char* figure;
            const char* index;
            std::string sql;
            std::function<QString(std::mt19937_64&)> value;
            std::function<void(sqlite3_stmt*, const QString&)> bind;
        };
        const std::vector<Probe> probes = {
            {"nearest-key search, text", "pl_name_pol",
             "SELECT " + cols +
                 " FROM Plat WHERE Name_pol COLLATE KVNOCASE >= ?1 ORDER BY Name_pol COLLATE "
                 "KVNOCASE, N LIMIT 1",
             [](std::mt19937_64& r) {
                 QString name = benchgen::recipientName(unsigned(r() % 3000));
                 return name.left(4 + int(r() % 6));
             },
             [](sqlite3_stmt* s, const QString& v) { bindText(s, 1, v); }},
            {"nearest-key search, integer", "pl_n_pp",
             "SELECT " + cols + " FROM Plat WHERE N_pp >= ?1 ORDER BY N_pp, N LIMIT 1",
             [](std::mt19937_64& r) {
                 return QString::number(1 + qint64(r() % std::uint64_t(gRows / 10 + 1)));
             },
             [](sqlite3_stmt* s, const QString& v) { sqlite3_bind_int64(s, 1, v.toLongLong()); }},
            {"nearest-key search, date", "pl_data",
             "SELECT " + cols + " FROM Plat WHERE Data >= ?1 ORDER BY Data, N LIMIT 1",
             [](std::mt19937_64& r) {
                 return QDate(2016, 1, 1)
                     .addDays(qint64(r() % 3700))
                     .toString(QStringLiteral("dd.MM.yyyy"));
             },
             [](sqlite3_stmt* s, const QString& v) {
                 bindText(s, 1,
                          QDate::fromString(v, QStringLiteral("dd.MM.yyyy")).toString(Qt::ISODate));
             }},
        };
        for (const auto& p : probes) {
            t.setIndex(p.index);
            auto* s = bare.prepare(p.sql);
            std::vector<double> m, f;
            for (int i = 0; i < K; ++i) {
                const QString v = p.value(rng);
                auto t0 = Clock::now();
                t.findNearest(v);
                m.push_back(msSince(t0));
                t0 = Clock::now();
                p.bind(s, v);
                Bare::row(s, sink);
                f.push_back(msSince(t0));
            }
            report(p.figure, median(m), median(f), 0.5, 10, "<=0.5 ms, <=10x");
        }
        t.setIndex("pl_data");
    }

    // --- Going to a bookmark -----------------------------------------------------------------
    {
        auto* s = bare.prepare("SELECT " + cols + " FROM Plat WHERE N = ?1");
        std::vector<double> m, f;
        for (int i = 0; i < K; ++i) {
            const qint64 id = anyId(rng);
            auto t0 = Clock::now();
            t.gotoBookmark({id});
            m.push_back(msSince(t0));
            t0 = Clock::now();
            sqlite3_bind_int64(s, 1, id);
            Bare::row(s, sink);
            f.push_back(msSince(t0));
        }
        report("go to a bookmark", median(m), median(f), 0.5, 10, "<=0.5 ms, <=10x");
    }

    // --- Walking with Next and reading every field (what an export does) ----------------------
    {
        const int walk = std::min(100000, gRows);
        QStringList fields;
        for (const auto& f : store::tableDef(store::TableId::Plat).fields)
            if (QLatin1String(f.name) != QLatin1String("N"))
                fields << QLatin1String(f.name);
        auto* all = bare.prepare("SELECT " + cols + " FROM Plat ORDER BY Data, N");
        std::vector<double> m, f;
        for (int run = 0; run < 3; ++run) {
            auto t0 = Clock::now();
            t.first();
            for (int i = 0; i < walk && !t.eof(); ++i) {
                for (const QString& name : fields)
                    sink += t.text(name).size();
                t.next();
            }
            m.push_back(msSince(t0));

            // The floor: one statement stepped through the same rows, every column read.
            t0 = Clock::now();
            for (int i = 0; i < walk && sqlite3_step(all) == SQLITE_ROW; ++i)
                for (int c = 0, n = sqlite3_column_count(all); c < n; ++c)
                    if (const unsigned char* x = sqlite3_column_text(all, c))
                        sink += x[0];
            sqlite3_reset(all);
            f.push_back(msSince(t0));
        }
        const std::string figure =
            "walk " + rowsLabel(walk).toStdString() + " rows with Next, every field read";
        report(figure.c_str(), median(m), median(f), 500, 0, "<=500 ms");
    }

    // --- Set index ---------------------------------------------------------------------------
    {
        std::vector<double> m;
        for (int i = 0; i < 200; ++i) {
            auto t0 = Clock::now();
            t.setIndex(i % 2 ? "pl_data" : "pl_name_pol");
            m.push_back(msSince(t0));
        }
        t.setIndex("pl_data");
        report("set index", median(m), -1, 5, 0, "<=5 ms");
    }

    // --- Insert + Post, durable --------------------------------------------------------------
    {
        QByteArray names, marks;
        for (const auto& [f, v] : newRow()) {
            names += QByteArray(names.isEmpty() ? "" : ", ") + "\"" + f + "\"";
            marks += marks.isEmpty() ? "?" : ", ?";
        }
        auto* ins = bare.prepare("INSERT INTO Plat (N_pp, Data, " + names.toStdString() +
                                 ") VALUES (?, ?, " + marks.toStdString() + ")");
        std::vector<double> m, f;
        const QDate today(2026, 1, 15);
        for (int i = 0; i < 200; ++i) {
            auto t0 = Clock::now();
            t.insert();
            t.setInteger("N_pp", 900000 + i);
            t.setDate("Data", today);
            for (const auto& [field, v] : newRow())
                t.setText(QLatin1String(field), v);
            t.post();
            m.push_back(msSince(t0));

            t0 = Clock::now();
            sqlite3_bind_int(ins, 1, 900000 + i);
            bindText(ins, 2, today.toString(Qt::ISODate));
            int p = 3;
            for (const auto& [field, v] : newRow())
                bindText(ins, p++, v);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            f.push_back(msSince(t0));
        }
        report("Insert + Post (durable)", median(m), median(f), 2, 3, "<=2 ms, <=3x");
    }

    // --- Opening a table and reaching its last row -------------------------------------------
    {
        std::vector<double> m, f;
        const QByteArray native = QFile::encodeName(path);
        const std::string lastSql =
            "SELECT " + cols + " FROM Plat ORDER BY Data DESC, N DESC LIMIT 1";
        for (int i = 0; i < 50; ++i) {
            t.close();
            auto t0 = Clock::now();
            t.open();
            t.last();
            m.push_back(msSince(t0));

            t0 = Clock::now();
            sqlite3* db = nullptr;
            sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, lastSql.c_str(), -1, &s, nullptr);
            Bare::row(s, sink);
            sqlite3_finalize(s);
            sqlite3_close(db);
            f.push_back(msSince(t0));
        }
        report("open and go to the last row", median(m), median(f), 5, 0, "<=5 ms");
    }

    // --- The grid: first show, then 40-row windows anywhere -----------------------------------
    {
        const QList<store::GridColumn> gridColumns = {
            {"N_pp", "Номер"}, {"Data", "Дата"},    {"Name_pol", "Получатель"},
            {"S", "Сумма"},    {"Sch_pol", "Счёт"}, {"Naz", "Назначение"}};
        store::DataSource source(&t);
        std::vector<double> show, fshow;
        auto* all = bare.prepare("SELECT N FROM Plat ORDER BY Data, N");
        for (int i = 0; i < 5; ++i) {
            // Reopened: nothing of the last show is kept.
            t.close();
            t.open();
            auto t0 = Clock::now();
            store::TableModel model(&source, gridColumns);
            const int n = model.rowCount();
            for (int r = 0; r < std::min(40, n); ++r)
                for (int c = 0; c < model.columnCount(); ++c)
                    sink += model.data(model.index(r, c)).toString().size();
            sink += model.currentRow();
            show.push_back(msSince(t0));

            t0 = Clock::now();
            std::vector<long long> ids;
            while (sqlite3_step(all) == SQLITE_ROW)
                ids.push_back(sqlite3_column_int64(all, 0));
            sqlite3_reset(all);
            fshow.push_back(msSince(t0));
        }
        report("grid over the whole table, first show", median(show), median(fshow), 300, 0,
               "<=300 ms");

        store::TableModel model(&source, gridColumns);
        const int n = model.rowCount();
        std::string in = "SELECT N, N_pp, Data, Name_pol, S, Sch_pol, Naz FROM Plat WHERE N IN (?";
        for (int i = 1; i < 40; ++i)
            in += ",?";
        in += ")";
        auto* window = bare.prepare(in);
        std::uniform_int_distribution<int> anyRow(0, std::max(0, n - 40));
        std::vector<double> m, f;
        long long sinkIds = 0;
        for (int i = 0; i < 300; ++i) {
            const int first = anyRow(rng);
            auto t0 = Clock::now();
            for (int r = first; r < first + 40 && r < n; ++r)
                for (int c = 0; c < model.columnCount(); ++c)
                    sink += model.data(model.index(r, c)).toString().size();
            m.push_back(msSince(t0));

            const qint64 base = anyId(rng);
            t0 = Clock::now();
            for (int k = 0; k < 40; ++k)
                sqlite3_bind_int64(window, k + 1, std::min(maxId, base + k));
            while (sqlite3_step(window) == SQLITE_ROW)
                for (int c = 0; c < 7; ++c)
                    if (const unsigned char* x = sqlite3_column_text(window, c))
                        sinkIds += x[0];
            sqlite3_reset(window);
            f.push_back(msSince(t0));
        }
        sink += sinkIds;
        report("grid, a 40-row window at any position", median(m), median(f), 2, 0, "<=2 ms");

        // Another index while the grid is shown: the rows reordered, the current row found and
        // the 40 rows around it read. Each index once at once after the grid is first shown;
        // then, a second later, every one after every other.
        {
            const char* order[] = {"pl_n_pp", "pl_data", "pl_name_pol", "pl_s", "pl_sch_pol"};
            auto show = [&] {
                const int rows = model.rowCount();
                const int at = std::max(0, model.currentRow() - 20);
                for (int r = at; r < std::min(at + 40, rows); ++r)
                    for (int c = 0; c < model.columnCount(); ++c)
                        sink += model.data(model.index(r, c)).toString().size();
            };
            t.close();
            t.open();
            t.gotoBookmark({anyId(rng)});
            show();
            std::vector<double> first, again;
            for (const char* to : order) {
                if (t.indexName() == QLatin1String(to))
                    continue;
                auto t0 = Clock::now();
                t.setIndex(to);
                show();
                first.push_back(msSince(t0));
            }
            ::usleep(1000000);
            for (int round = 0; round < 4; ++round)
                for (const char* from : order)
                    for (const char* to : order) {
                        if (from == to)
                            continue;
                        if (t.indexName() != QLatin1String(from)) {
                            t.setIndex(from);
                            show();
                        }
                        auto t0 = Clock::now();
                        t.setIndex(to);
                        show();
                        again.push_back(msSince(t0));
                    }
            t.setIndex("pl_data");
            report("set index with the grid shown, at once after its first show (worst)",
                   *std::max_element(first.begin(), first.end()), -1, 300, 0, "-");
            report("set index with the grid shown (median)", median(again), -1, 50, 0, "<=50 ms");
            report("set index with the grid shown (worst)",
                   *std::max_element(again.begin(), again.end()), -1, 50, 0, "<=50 ms");
        }

        // A save while the grid is shown: the new row is put in its place, not reread.
        std::vector<double> p;
        for (int i = 0; i < 50; ++i) {
            auto t0 = Clock::now();
            t.insert();
            t.setInteger("N_pp", 800000 + i);
            t.setDate("Data", QDate(2020, 6, 1).addDays(i * 37));
            for (const auto& [field, v] : newRow())
                t.setText(QLatin1String(field), v);
            t.post();
            sink += model.currentRow();
            p.push_back(msSince(t0));
        }
        report("Insert + Post with the grid shown", median(p), -1, 10, 0, "<=10 ms");
    }

    // Leave the cached file as it was made.
    t.close();
    sqlite3_exec(bare.db, "PRAGMA secure_delete=OFF", nullptr, nullptr, nullptr);
    sqlite3_stmt* del = nullptr;
    sqlite3_prepare_v2(bare.db, "DELETE FROM Plat WHERE N > ?1", -1, &del, nullptr);
    sqlite3_bind_int64(del, 1, maxId);
    sqlite3_step(del);
    sqlite3_finalize(del);

    struct rusage ru
    {
    };
    ::getrusage(RUSAGE_SELF, &ru);
    const double peakMb = double(ru.ru_maxrss) / 1024.0;
    const QString name = QStringLiteral("store peak memory (%1 orders)").arg(rowsLabel(gRows));
    std::printf("BENCH|%s|%.1f MB|-|-|<=150 MB\n", name.toUtf8().constData(), peakMb);
    if (peakMb > 150)
        ++gFailures;
    std::fprintf(stderr, "(checksum %lld)\n", sink);
    return 0;
}
