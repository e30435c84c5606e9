// bench_exchange [ROWS]: the bank exchange file over ROWS payment orders (default 10^6, the
// store's generated data, cached under bench-data/ beside the program). Writing 10^4 orders of
// one payer's account, and reading the file written back, every document of it found stored:
// each beside the time to merely read the same rows from the store (for the writing, as the
// upload reads them, the period's orders of the account picked out by the store, with a walk of
// the date index beside it). Reading a file of 10^4 new orders of the same days into the table,
// as a user's import does, and the same orders as a new year's, numbered from 1, every number
// held by the earlier years (the rows added are removed again after each run): each beside what
// SQLite alone takes to store those rows anew in the same file, durably, by a bare connection.
// Prints BENCH|<figure>|<measured>|<floor>|<ratio>|<target> lines.

#include "timing.h"

#include "figures.h"
#include "gen.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <exchange/format.h>
#include <exchange/import.h>
#include <exchange/upload.h>
#include <store/table.h>
#include <vector>

namespace {

using benchtime::Clock;
using benchtime::median;
using benchtime::msSince;

QString rowsLabel(int rows)
{
    return rows == 1000000 ? QStringLiteral("10^6")
           : rows == 10000 ? QStringLiteral("10^4")
                           : QString::number(rows);
}

int gFailures = 0;

// `walked`, when given, is the plain walk of the date index, shown beside a floor read as a
// range.
void report(const QString& figure, double measured, double floor, double limit, const char* target,
            double walked = 0, const char* floorName = "store read")
{
    const bool met = limit <= 0 || measured <= limit;
    if (!met) {
        ++gFailures;
        std::fprintf(stderr, "not met: %s\n", figure.toUtf8().constData());
    }
    const QByteArray beside =
        walked > 0 ? QByteArray(" (walk ") + QByteArray::number(walked, 'f', 1) + " ms)"
                   : QByteArray();
    std::printf("BENCH|%s|%.1f ms|%s %.1f ms%s|%.2fx|%s\n", figure.toUtf8().constData(),
                measured, floorName, floor, beside.constData(), floor > 0 ? measured / floor : 0.0,
                target);
    std::fflush(stdout);
}

// The new orders' numbers start here, above any the generator gives in a year.
constexpr int kNewNumbers = 500000;
// The first day after the generated orders' years.
const QDate kAfterGenerated(2026, 1, 1);
// How far on a new year's orders are moved: into years the table holds no order of.
constexpr int kYearsOn = 10;

// Removes the rows of `t` whose identity is above `last`, in one transaction.
void removeAbove(store::Table& t, qint64 last)
{
    const QString index = t.indexName();
    t.setIndex(QString());
    t.last();
    if (!t.isEmpty() && t.bookmark().id > last)
        t.transact([&] {
            while (!t.isEmpty() && t.bookmark().id > last)
                t.remove();
        });
    t.setIndex(index);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    const QString dir = benchgen::dataDir(
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data"), rows);
    const int wanted = std::min(10000, rows / 10);

    store::Table t(store::TableId::Plat);
    t.setDirectory(dir);
    t.open();

    // Rows an interrupted run added (numbered from kNewNumbers on, or dated after the
    // generated years) go first.
    auto removeFrom = [&](const char* index, const char* field, const QString& key,
                          const std::function<bool()>& left) {
        t.setIndex(QLatin1String(index));
        t.findNearest(key);
        std::vector<qint64> ids;
        for (; !t.eof() && !t.isNull(QLatin1String(field)) && left(); t.next())
            ids.push_back(t.bookmark().id);
        if (!ids.empty())
            t.transact([&] {
                for (qint64 id : ids) {
                    t.gotoBookmark({id});
                    t.remove();
                }
            });
    };
    removeFrom("pl_n_pp", "N_pp", QString::number(kNewNumbers),
               [&] { return t.integer("N_pp") >= kNewNumbers; });
    removeFrom("pl_data", "Data", kAfterGenerated.toString("dd.MM.yyyy"),
               [&] { return t.date("Data") >= kAfterGenerated; });
    t.setIndex(QString());
    t.last();
    const qint64 lastStored = t.bookmark().id;

    // A period from 01.01.2020 holding `wanted` orders of the first payer's account.
    t.setIndex("pl_data");
    t.first();
    const QString account = t.text("Sch_pl");
    const QDate from(2020, 1, 1);
    QDate to = from;
    {
        int n = 0;
        t.findNearest(from.toString("dd.MM.yyyy"));
        for (; !t.eof() && n < wanted; t.next())
            if (t.text("Sch_pl") == account) {
                ++n;
                to = t.date("Data");
            }
    }
    exchange::UploadRequest request;
    request.kind = 1;
    request.from = from;
    request.to = to;
    request.account = account;
    request.created = QDateTime::currentDateTime();
    const std::vector<QString> fields = exchange::documentFields(1, t.def());
    std::vector<int> positions;
    for (const QString& f : fields)
        positions.push_back(t.fieldIndex(f));
    store::RangeQuery range;
    range.index = QStringLiteral("pl_data");
    range.from = from.toString("dd.MM.yyyy");
    range.to = to.toString("dd.MM.yyyy");
    range.field = QStringLiteral("Sch_pl");
    range.equals = account;

    // The bare insert: the period's rows of that account stored again under new numbers, in
    // their order, 16 rows a statement in one transaction, with the page cache the store lends
    // its transactions of many writes; removed again after each run.
    std::vector<qint64> periodIds;
    t.findNearest(from.toString("dd.MM.yyyy"));
    for (; !t.eof() && t.date("Data") <= to; t.next())
        if (t.text("Sch_pl") == account)
            periodIds.push_back(t.bookmark().id);
    const auto bare = benchfig::sqliteFloor(t.filePath());
    std::string others;
    for (const auto& f : t.def().fields)
        if (std::string(f.name) != "N" && std::string(f.name) != "N_pp")
            others += std::string(", \"") + f.name + "\"";
    const int bareCache = bare->prepare("PRAGMA cache_size=-262144");
    const int bareBegin = bare->prepare("BEGIN IMMEDIATE");
    const int bareCommit = bare->prepare("COMMIT");
    constexpr std::size_t kGroup = 16;
    auto bareInsertOf = [&](std::size_t rows) {
        return bare->prepare("INSERT INTO \"Plat\" (\"N_pp\"" + others + ") SELECT \"N\" + " +
                             std::to_string(kNewNumbers) + others + " FROM \"Plat\" WHERE " +
                             bare->idsIn(int(rows)) + " ORDER BY \"N\"");
    };
    const int bareGroup = bareInsertOf(kGroup);
    const int bareRest = periodIds.size() % kGroup ? bareInsertOf(periodIds.size() % kGroup) : -1;
    const int bareRemove = bare->prepare("DELETE FROM \"Plat\" WHERE \"N\" > ?1");
    bare->run(bareCache);
    std::vector<double> bareMs;

    QTemporaryDir out;
    const QString file = out.filePath("1c_to_kl.txt");
    std::vector<double> floorMs, rangeMs, writeMs, readMs, yearMs, againMs;
    std::size_t written = 0;
    exchange::ImportReport fresh, ofYear, again;
    long long sink = 0;
    for (int run = 0; run < 5; ++run) {
        // The floor: the same rows walked in the store, every field the file carries read.
        auto t0 = Clock::now();
        t.findNearest(from.toString("dd.MM.yyyy"));
        for (; !t.eof() && t.date("Data") <= to; t.next())
            if (t.text("Sch_pl") == account)
                for (const QString& f : fields)
                    sink += t.text(f).size();
        floorMs.push_back(msSince(t0));
        // The same rows as the upload reads them: picked out by the store, every field read.
        t0 = Clock::now();
        t.readRange(range, positions, [&](qint64, std::vector<QString>& texts) {
            for (const QString& text : texts)
                sink += text.size();
        });
        rangeMs.push_back(msSince(t0));

        t0 = Clock::now();
        exchange::Upload u = exchange::prepareUpload(t, request);
        const auto docs = exchange::withoutFaults(std::move(u.documents), u.faults);
        exchange::writeUpload(request, docs, file);
        writeMs.push_back(msSince(t0));
        written = docs.size();

        // The same orders under numbers no stored order of theirs has: all of them new.
        std::vector<exchange::Document> renumbered = docs;
        for (std::size_t i = 0; i < renumbered.size(); ++i)
            renumbered[i][exchange::Field::N_pp] = QString::number(kNewNumbers + int(i));
        exchange::Header h;
        h.created = request.created;
        h.from = from;
        h.to = to;
        h.accounts = {account};
        const QByteArray newOrders = exchange::writeFile(h, renumbered);
        t0 = Clock::now();
        fresh = exchange::importFile(t, 1, newOrders);
        readMs.push_back(msSince(t0));
        removeAbove(t, lastStored);

        // The same orders years on, numbered from 1 as a new year's are: each number is held
        // by orders of the earlier years, none of theirs.
        std::vector<exchange::Document> nextYear = renumbered;
        for (std::size_t i = 0; i < nextYear.size(); ++i) {
            nextYear[i][exchange::Field::N_pp] = QString::number(1 + int(i));
            nextYear[i][exchange::Field::Data] =
                exchange::dateOf(nextYear[i][exchange::Field::Data])
                    .addYears(kYearsOn)
                    .toString("dd.MM.yyyy");
        }
        h.from = from.addYears(kYearsOn);
        h.to = to.addYears(kYearsOn);
        const QByteArray yearOrders = exchange::writeFile(h, nextYear);
        t0 = Clock::now();
        ofYear = exchange::importFile(t, 1, yearOrders);
        yearMs.push_back(msSince(t0));
        removeAbove(t, lastStored);

        t0 = Clock::now();
        bare->run(bareBegin);
        for (std::size_t i = 0; i < periodIds.size(); i += kGroup) {
            const std::size_t n = std::min(kGroup, periodIds.size() - i);
            bare->run(n == kGroup ? bareGroup : bareRest,
                      {benchfig::Arg::of(std::vector<qint64>(periodIds.begin() + qint64(i),
                                                             periodIds.begin() + qint64(i + n)))});
        }
        bare->run(bareCommit);
        bareMs.push_back(msSince(t0));
        bare->run(bareBegin);
        bare->run(bareRemove, {benchfig::Arg::of(lastStored)});
        bare->run(bareCommit);

        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        t0 = Clock::now();
        again = exchange::importFile(t, 1, bytes);
        againMs.push_back(msSince(t0));
    }
    if (written == 0 || fresh.added != int(written) || !fresh.renumbered.empty() ||
        ofYear.added != int(written) || !ofYear.renumbered.empty() || again.added != 0 ||
        again.read != int(written)) {
        std::fprintf(stderr,
                     "wrote %zu (none: the cached data of bench-data/ are of an older generator); "
                     "new ones added %d, renumbered %zu; a new year's added %d, renumbered %zu; "
                     "written ones read %d, added %d\n",
                     written, fresh.added, fresh.renumbered.size(), ofYear.added,
                     ofYear.renumbered.size(), again.read, again.added);
        return 1;
    }
    const QString label = QString::number(written);
    const QString table = rowsLabel(rows);
    report(QStringLiteral("exchange: write %1 payment orders (%2 in the table)").arg(label, table),
           median(writeMs), median(rangeMs), 200, "<=200 ms", median(floorMs));
    report(QStringLiteral("exchange: read back the %1 written, all found stored (%2)")
               .arg(label, table),
           median(againMs), median(rangeMs), 300, "<=300 ms", median(floorMs));
    // Adding new orders is bound by SQLite's own durable insert under the table's indexes:
    // measured against that, the store read shown on the bare line.
    report(QStringLiteral("exchange: read %1 new ones into the table (%2)").arg(label, table),
           median(readMs), median(bareMs), 0, "-", 0, "bare SQLite insert");
    report(QStringLiteral("exchange: the same %1 rows stored by bare SQLite (%2)").arg(label, table),
           median(bareMs), median(floorMs), 0, "-");
    report(QStringLiteral("exchange: read %1 of a new year numbered from 1 into the table (%2)")
               .arg(label, table),
           median(yearMs), median(bareMs), 0, "-", 0, "bare SQLite insert");
    return sink < 0 ? 2 : (gFailures ? 1 : 0);
}
