// bench_store [ROWS]: the data store's figures over ROWS payment orders (default 10^6), each
// beside a floor measured in the same run with the bare sqlite3 API on the same file and the
// same query shape. Prints BENCH|<figure>|<measured>|<floor>|<ratio>|<target> lines.

#include "figures.h"
#include "gen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <store/datasource.h>
#include <store/table.h>
#include <store/tablemodel.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace benchfig;

namespace {

int gRows = 1000000;

// The text spells out the two numbers before it, 0.5 ms and 10 times the floor, so they have to be
// changed together.
const Target kStep{0.5, 10, -1, "<=0.5 ms, <=10x"};

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 100, as is any smaller count.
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
    // The floor reads the same file through a connection of its own, so its caches are separate
    // from the store's.
    std::unique_ptr<Floor> bare = sqliteFloor(path);
    Floor& f = *bare;
    Report report(QStringLiteral("store"), gRows);
    const std::string cols = columns();
    long long sink = 0;

    // maxId is taken before pl_data is set: in date order the last row is the one with the latest
    // date, which need not have the highest id.
    t.setIndex("");
    t.last();
    Bench b{t, f};
    b.rows = gRows;
    b.maxId = t.bookmark().id;
    t.setIndex("pl_data");

    // Warm the caches of both connections along the paths measured.
    b.warm();

    // --- First and Last --------------------------------------------------------------------
    {
        // N settles the order of rows with equal dates. The statement for Last reverses both
        // columns, making it the exact mirror of this one.
        const int sf = f.prepare("SELECT " + cols + " FROM Plat ORDER BY Data, N LIMIT 1");
        const int sl = f.prepare("SELECT " + cols + " FROM Plat ORDER BY Data DESC, N DESC LIMIT 1");
        std::vector<double> mf, ml, ff, fl;
        for (int i = 0; i < b.repeats; ++i) {
            // Store and floor take turns within each repeat, so a slow spell of the machine
            // affects both sides of the ratio. The statements were prepared beforehand, so the
            // floor is charged for running them only.
            auto t0 = Clock::now();
            t.first();
            mf.push_back(msSince(t0));
            t0 = Clock::now();
            f.run(sf);
            ff.push_back(msSince(t0));
            t0 = Clock::now();
            t.last();
            ml.push_back(msSince(t0));
            t0 = Clock::now();
            f.run(sl);
            fl.push_back(msSince(t0));
        }
        report.line("First", median(mf), median(ff), f.name(), kStep);
        report.line("Last", median(ml), median(fl), f.name(), kStep);
    }

    // --- Next and Prior from any row --------------------------------------------------------
    {
        const auto [next, prior] = nextPrior(b, "pl_data", "Data", false);
        report.line("Next", next.store, next.floor, f.name(), kStep);
        report.line("Prior", prior.store, prior.floor, f.name(), kStep);
    }

    // --- Nearest-key search: text, integer and date keys ------------------------------------
    for (const Probe& p : probes()) {
        const Figure n = nearest(b, p);
        report.line(p.figure, n.store, n.floor, f.name(), kStep);
    }
    // The sections below count on date order, so pl_data is set again after the searches by other
    // keys.
    t.setIndex("pl_data");

    // --- Going to a bookmark -----------------------------------------------------------------
    {
        const int s = f.prepare("SELECT " + cols + " FROM Plat WHERE N = ?1");
        std::vector<double> m, fl;
        for (int i = 0; i < b.repeats; ++i) {
            // The id is drawn before the clock starts and used for both sides, so they fetch the
            // same row.
            const qint64 id = b.anyId();
            auto t0 = Clock::now();
            t.gotoBookmark({id});
            m.push_back(msSince(t0));
            t0 = Clock::now();
            f.run(s, {Arg::of(id)});
            fl.push_back(msSince(t0));
        }
        report.line("go to a bookmark", median(m), median(fl), f.name(), kStep);
    }

    // --- Walking with Next and reading every field (what an export does) ----------------------
    {
        // A smaller table is walked whole; the figure's label uses this count, not the table's
        // size.
        const int walk = std::min(100000, gRows);
        QStringList fields;
        // N is left out: it is the row id that bookmarks carry, as the query above shows.
        for (const auto& fd : store::tableDef(store::TableId::Plat).fields)
            if (QLatin1String(fd.name) != QLatin1String("N"))
                fields << QLatin1String(fd.name);
        // The floor: one statement stepped through the same rows, every column read.
        const int all = f.prepare("SELECT " + cols + " FROM Plat ORDER BY Data, N LIMIT ?1");
        std::vector<double> m, fl;
        // With three runs the median is the middle one, so a single slow run does not decide the
        // figure.
        for (int run = 0; run < 3; ++run) {
            auto t0 = Clock::now();
            t.first();
            // Stops at the end of the table even if it holds fewer rows than expected. The text
            // sizes go into sink, which is printed at the end, so the reads count as used.
            for (int i = 0; i < walk && !t.eof(); ++i) {
                for (const QString& name : fields)
                    sink += t.text(name).size();
                t.next();
            }
            m.push_back(msSince(t0));

            t0 = Clock::now();
            f.run(all, {Arg::of(qint64(walk))});
            fl.push_back(msSince(t0));
        }
        const std::string figure =
            "walk " + rowsLabel(walk).toStdString() + " rows with Next, every field read";
        report.line(figure, median(m), median(fl), f.name(), {500, 2, -1, "<=500 ms, <=2x"});
    }

    // --- Set index ---------------------------------------------------------------------------
    {
        std::vector<double> m;
        // Starting from pl_data, even rounds choose pl_name_pol and odd ones pl_data, so each call
        // is a real change of index.
        for (int i = 0; i < 200; ++i) {
            auto t0 = Clock::now();
            t.setIndex(i % 2 ? "pl_data" : "pl_name_pol");
            m.push_back(msSince(t0));
        }
        t.setIndex("pl_data");
        // No floor is measured here: -1 with an empty name takes its place, and the target has a
        // time limit only.
        report.line("set index", median(m), -1, "", {5, 0, -1, "<=5 ms"});
    }

    // --- Insert + Post, durable --------------------------------------------------------------
    {
        // These rows stay in the table until removeAdded at the end, so the sections from here on
        // run over a slightly larger table.
        const Figure ins = insertPost(b, 900000, 200);
        report.line("Insert + Post (durable)", ins.store, ins.floor, f.name(),
                    {2, 3, -1, "<=2 ms, <=3x"});
    }

    // --- Opening a table and reaching its last row -------------------------------------------
    {
        std::vector<double> m, fl;
        const std::string lastSql =
            "SELECT " + cols + " FROM Plat ORDER BY Data DESC, N DESC LIMIT 1";
        for (int i = 0; i < 50; ++i) {
            // Closing is left off the clock; opening and the move to the last row are on it.
            t.close();
            auto t0 = Clock::now();
            t.open();
            t.last();
            m.push_back(msSince(t0));

            t0 = Clock::now();
            {
                // A new connection each round, so the floor pays for opening and preparing as
                // well. Its sink is read before the closing brace destroys it, and that
                // destruction still falls inside the timing.
                std::unique_ptr<Floor> fresh = sqliteFloor(path);
                fresh->run(fresh->prepare(lastSql));
                sink += fresh->sink;
            }
            fl.push_back(msSince(t0));
        }
        report.line("open and go to the last row", median(m), median(fl), f.name(),
                    {5, 0, -1, "<=5 ms"});
    }

    // --- The grid: first show, then 40-row windows anywhere -----------------------------------
    {
        // The models below are attached to the table through this source, so moves and changes
        // made on t are made with the grid present.
        store::DataSource source(&t);
        std::vector<double> show, fshow;
        // Reads just the ids, but of the whole table in date order, whereas the store's side also
        // reads the cells of the first 40 rows.
        const int all = f.prepare("SELECT N FROM Plat ORDER BY Data, N");
        for (int i = 0; i < 5; ++i) {
            // Reopened: nothing of the last show is kept.
            t.close();
            t.open();
            auto t0 = Clock::now();
            // The model is built inside the timing and destroyed at the end of each round, so no
            // round inherits rows from an earlier model.
            store::TableModel model(&source, gridColumns());
            const int n = model.rowCount();
            for (int r = 0; r < std::min(40, n); ++r)
                for (int c = 0; c < model.columnCount(); ++c)
                    sink += model.data(model.index(r, c)).toString().size();
            sink += model.currentRow();
            show.push_back(msSince(t0));

            t0 = Clock::now();
            f.run(all);
            fshow.push_back(msSince(t0));
        }
        report.line("grid over the whole table, first show", median(show), median(fshow),
                    f.name(), {300, 0, -1, "<=300 ms"});

        const Figure window = gridWindow(b, 300);
        report.line("grid, a 40-row window at any position", window.store, window.floor,
                    f.name(), {2, 0, -1, "<=2 ms"});

        // Lives to the end of this block, so both the index changes and the saves below are timed
        // with it attached.
        store::TableModel model(&source, gridColumns());
        // Another index while the grid is shown: the rows reordered, the current row found and
        // the 40 rows around it read. Each index once at once after the grid is first shown;
        // then, a second later, every one after every other.
        {
            const char* order[] = {"pl_n_pp", "pl_data", "pl_name_pol", "pl_s", "pl_sch_pol"};
            // Reads up to 40 rows around the current one: row 500 gives 480 to 519, row 5 gives 0
            // to 39, and near the end the range is cut at the last row. Inside this block the name
            // hides the vector of timings above.
            auto show = [&] {
                const int rows = model.rowCount();
                const int at = std::max(0, model.currentRow() - 20);
                for (int r = at; r < std::min(at + 40, rows); ++r)
                    for (int c = 0; c < model.columnCount(); ++c)
                        sink += model.data(model.index(r, c)).toString().size();
            };
            t.close();
            t.open();
            // Starts from a random row, so the index changes must find a row that is not simply
            // the first or last.
            t.gotoBookmark({b.anyId()});
            show();
            std::vector<double> first, again;
            for (const char* to : order) {
                // Compares with the index current at that moment, which the loop itself changes.
                // Starting from pl_data, all five are timed; only a start on pl_n_pp would skip
                // one. The list of timings is therefore never empty when its maximum is taken.
                if (t.indexName() == QLatin1String(to))
                    continue;
                auto t0 = Clock::now();
                t.setIndex(to);
                show();
                first.push_back(msSince(t0));
            }
            ::usleep(1000000);
            // Four rounds of 20 ordered pairs give 80 timings.
            for (int round = 0; round < 4; ++round)
                for (const char* from : order)
                    for (const char* to : order) {
                        // A pointer comparison, valid because both loops go through the same
                        // array.
                        if (from == to)
                            continue;
                        // Returning to the starting index and reading its rows is done off the
                        // clock, so only the change from one shown index to another is measured.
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
            report.line("set index with the grid shown, at once after its first show (worst)",
                        *std::max_element(first.begin(), first.end()), -1, "", {300, 0, -1, "-"});
            report.line("set index with the grid shown (median)", median(again), -1, "",
                        {50, 0, -1, "<=50 ms"});
            report.line("set index with the grid shown (worst)",
                        *std::max_element(again.begin(), again.end()), -1, "",
                        {50, 0, -1, "<=50 ms"});
        }

        // A save while the grid is shown: the new row is put in its place, not reread.
        std::vector<double> p;
        for (int i = 0; i < 50; ++i) {
            auto t0 = Clock::now();
            t.insert();
            t.setInteger("N_pp", 800000 + i);
            // The dates run from 1 June 2020 in steps of 37 days, the last 1813 days later, on 19
            // May 2025. In date order the new rows therefore land in different places instead of
            // one after another.
            t.setDate("Data", QDate(2020, 6, 1).addDays(i * 37));
            for (const auto& [field, v] : newRow())
                t.setText(QLatin1String(field), v);
            t.post();
            // Asked inside the timing, so the figure includes the model's answer on where the
            // current row now stands.
            sink += model.currentRow();
            p.push_back(msSince(t0));
        }
        report.line("Insert + Post with the grid shown", median(p), -1, "",
                    {10, 0, -1, "<=10 ms"});
    }

    // Leave the cached file as it was made.
    t.close();
    // Removes the rows added by the insert sections; left in, they would make the next run measure
    // a larger table.
    removeAdded(b);

    struct rusage ru
    {
    };
    ::getrusage(RUSAGE_SELF, &ru);
    // Linux gives ru_maxrss in kilobytes, so 102400 becomes 100.0 MB. RUSAGE_SELF covers this
    // process alone, not its children, and the peak spans the whole run.
    const double peakMb = double(ru.ru_maxrss) / 1024.0;
    const QString name = QStringLiteral("store peak memory (%1 orders)").arg(rowsLabel(gRows));
    std::printf("BENCH|%s|%.1f MB|-|-|<=150 MB\n", name.toUtf8().constData(), peakMb);
    // Printing both sums makes the values read count as used, and stderr keeps the line apart from
    // the BENCH output.
    std::fprintf(stderr, "(checksum %lld)\n", sink + f.sink);
    return 0;
}
