// bench_pg [ROWS]: the store's figures on a database server over ROWS payment orders (default
// 10^6), each beside a floor measured in the same run with bare libpq on the same server and
// the same query shapes, and the same figures on the table file of the same rows (floor: bare
// sqlite3). A throwaway server (scripts/pgtest.sh, durable: fsync and synchronous_commit on)
// is started for the run, loaded by COPY from the cached table file, and stopped at the end,
// however the measurements end. Prints BENCH|<figure>|<measured>|<floor>|<ratio>|<target>.

#include "../store/figures.h"
#include "../store/gen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <map>
#include <store/datasource.h>
#include <store/pg.h>
#include <store/pgschema.h>
#include <store/table.h>
#include <store/tablemodel.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace benchfig;

namespace {

// Runs scripts/pgtest.sh with `args`; whether it succeeded.
bool pgtest(const std::vector<std::string>& args)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(KVITAL_PGTEST_SCRIPT)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

volatile sig_atomic_t gChild = 0;

void forward(int sig)
{
    if (gChild > 0)
        ::kill(pid_t(gChild), sig);
}

struct Result
{
    std::string figure;
    Figure value;
    Target target;
};

const Target kStep{1, 3, -1, "<=1 ms, <=3x"};

// Every figure both engines share, on the open table of `b`. `connect` makes a fresh floor for
// the start-up's.
std::vector<Result> measure(Bench& b, const std::function<std::unique_ptr<Floor>()>& connect)
{
    std::vector<Result> out;
    b.table.setIndex("pl_data");
    b.warm();
    struct Order
    {
        const char* name;
        const char* index;
        const char* field;
        bool text;
    };
    for (const Order& o : {Order{"by date", "pl_data", "Data", false},
                           Order{"by recipient", "pl_name_pol", "Name_pol", true}}) {
        auto [next, prior] = nextPrior(b, o.index, o.field, o.text);
        out.push_back({std::string("Next, ") + o.name, next, kStep});
        out.push_back({std::string("Prior, ") + o.name, prior, kStep});
    }
    for (const Probe& p : probes())
        out.push_back({p.figure, nearest(b, p), kStep});
    b.table.setIndex("pl_data");
    out.push_back({"Insert + Post (durable)", insertPost(b, 900000, 200), {5, 0, -1, "<=5 ms"}});
    out.push_back({"grid, a 40-row window at any position", gridWindow(b, 300), {3, 0, -1, "<=3 ms"}});
    out.push_back({"start-up to the latest order (open, grid, last row's window)",
                   startUp(b, connect, 7),
                   {0, 0, 300, "<=floor+300 ms"}});
    return out;
}

// Another client's grid over the same table in the order of `index`, its current row the last
// (`atLast`) or one in the middle: from a save of b.table until that grid shows one row more,
// events processed meanwhile.
Figure othersChange(Bench& b, const QString& clientDir, const char* index, bool atLast,
                    int repeats)
{
    store::Table other(store::TableId::Plat);
    other.setDirectory(clientDir);
    other.open();
    other.setIndex(QLatin1String(index));
    if (atLast)
        other.last();
    else
        other.gotoBookmark({b.maxId / 2});
    store::DataSource source(&other);
    store::TableModel model(&source, gridColumns());
    long long sink = 0;
    auto show = [&] {
        const int at = std::max(0, model.currentRow() - 20);
        for (int r = at; r < std::min(at + 40, model.rowCount()); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                sink += model.data(model.index(r, c)).toString().size();
    };
    show();
    std::vector<double> m;
    for (int i = 0; i < repeats; ++i) {
        const int before = model.rowCount();
        b.table.insert();
        b.table.setInteger("N_pp", (atLast ? 700000 : 710000) + i);
        b.table.setDate("Data", QDate(2021, 3, 1).addDays(i * 11));
        for (const auto& [field, v] : newRow())
            b.table.setText(QLatin1String(field), v);
        b.table.post();
        const auto t0 = Clock::now();
        while (model.rowCount() == before && msSince(t0) < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        show();
        m.push_back(msSince(t0));
        // The next save a while later, at a random moment of the event loop's round.
        const auto quiet = Clock::now();
        const double pause = 300 + double(b.rng() % 500);
        while (msSince(quiet) < pause) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(500);
        }
    }
    b.floor.sink += sink;
    return {median(m), -1};
}

int run(int argc, char** argv, int rows, const QString& dataDir, const QString& serverDir)
{
    QCoreApplication app(argc, argv);
    const QByteArray conninfo = "host=" + QFile::encodeName(serverDir) + " user=kvital dbname=postgres";
    try {
        // The rows, copied as kvital-mkdata --copy copies them; then the statistics and the
        // visibility map that the server's own vacuum makes soon after a bulk load.
        auto t0 = Clock::now();
        store::createServerTables(conninfo);
        store::copyDataFiles(dataDir, conninfo);
        store::detail::pg::Connection admin;
        admin.open(conninfo);
        admin.run("VACUUM ANALYZE \"Plat\"");
        std::fprintf(stderr, "loaded %d orders into the server in %.1f s\n", rows,
                     msSince(t0) / 1000);
        for (const char* setting : {"fsync", "synchronous_commit"})
            if (admin.exec(QByteArray("SHOW ") + setting).bytes(0, 0) != "on") {
                std::fprintf(stderr, "the server is not durable: %s is off\n", setting);
                return 1;
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "loading failed: %s\n", e.what());
        return 1;
    }

    const QString clientDir = QDir(serverDir).filePath("client");
    QDir().mkpath(clientDir);
    {
        QFile conf(QDir(clientDir).filePath("kvital.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write(conninfo + "\n");
    }

    // Each engine in turn: the figures of both, then the server's own.
    std::map<std::string, std::vector<Result>> by;
    Figure changeAtLast, changeInMiddle;
    for (const char* engine : {"server", "file"}) {
        const bool server = QByteArray(engine) == "server";
        store::Table t(store::TableId::Plat);
        t.setDirectory(server ? clientDir : dataDir);
        t.open();
        const QString path = QDir(dataDir).filePath("Plat.db");
        auto connect = [&]() -> std::unique_ptr<Floor> {
            return server ? serverFloor(conninfo) : sqliteFloor(path);
        };
        std::unique_ptr<Floor> floor = connect();
        Bench b{t, *floor};
        b.rows = rows;
        t.setIndex("");
        t.last();
        b.maxId = t.bookmark().id;
        try {
            by[engine] = measure(b, connect);
            if (server) {
                changeAtLast = othersChange(b, clientDir, "pl_data", true, 9);
                changeInMiddle = othersChange(b, clientDir, "pl_name_pol", false, 9);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", engine, e.what());
            removeAdded(b);
            return 1;
        }
        t.close();
        removeAdded(b); // the cached file stays as it was made
        std::fprintf(stderr, "(%s checksum %lld)\n", engine, floor->sink);
    }

    Report server(QStringLiteral("store on PostgreSQL:"), rows);
    Report file(QStringLiteral("store on SQLite:"), rows);
    for (std::size_t i = 0; i < by["server"].size(); ++i) {
        const Result& s = by["server"][i];
        const Result& f = by["file"][i];
        server.line(s.figure, s.value.store, s.value.floor, "libpq", s.target);
        file.line(f.figure, f.value.store, f.value.floor, "sqlite3", f.target);
    }
    server.line("a change by another client shown in the grid, at the latest order by date",
                changeAtLast.store, -1, "", {1000, 0, -1, "<=1 s"});
    server.line("a change by another client shown in the grid, mid-table by recipient",
                changeInMiddle.store, -1, "", {1000, 0, -1, "<=1 s"});
    struct rusage ru
    {
    };
    ::getrusage(RUSAGE_SELF, &ru);
    std::fprintf(stderr, "peak memory %.1f MB\n", double(ru.ru_maxrss) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1000000;
    const QString cacheRoot = benchgen::cacheRoot();
    const QString dataDir = QDir(cacheRoot).filePath(QStringLiteral("store-orders-%1").arg(rows));
    if (!benchgen::madeInChild(dataDir, "payment orders",
                               [&] { benchgen::dataDir(cacheRoot, rows); })) {
        std::fprintf(stderr, "generation failed\n");
        return 1;
    }
    const std::string serverDir =
        QDir::temp().filePath(QStringLiteral("kvital-bench-pg-%1").arg(::getpid())).toStdString();
    if (!pgtest({"start", serverDir, "--durable"})) {
        std::fprintf(stderr, "the database server did not start\n");
        return 1;
    }
    // The measurements run in a child: however they end (failure, crash, a signal passed on),
    // the server is stopped here afterwards.
    std::signal(SIGINT, forward);
    std::signal(SIGTERM, forward);
    std::signal(SIGHUP, forward);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        const int rc = run(argc, argv, rows, dataDir, QString::fromStdString(serverDir));
        std::fflush(nullptr);
        ::_exit(rc);
    }
    gChild = child;
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    pgtest({"stop", serverDir});
    if (child < 0 || !WIFEXITED(status)) {
        std::fprintf(stderr, "the measurements did not finish\n");
        return 1;
    }
    return WEXITSTATUS(status);
}
