// bench_exchange [ROWS]: the bank exchange file over ROWS payment orders (default 10^6, the
// store's generated data, cached under bench-data/ beside the program). Writing 10^4 orders of
// one payer's account and reading that file back into the same table, each beside the time to
// merely read the same rows from the store. Prints BENCH|<figure>|<measured>|<floor>|<ratio>|
// <target> lines.

#include "gen.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exchange/import.h>
#include <exchange/upload.h>
#include <store/table.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString rowsLabel(int rows)
{
    return rows == 1000000 ? QStringLiteral("10^6")
           : rows == 10000 ? QStringLiteral("10^4")
                           : QString::number(rows);
}

int gFailures = 0;

void report(const QString& figure, double measured, double floor, double limit, const char* target)
{
    const bool met = measured <= limit;
    if (!met) {
        ++gFailures;
        std::fprintf(stderr, "not met: %s\n", figure.toUtf8().constData());
    }
    std::printf("BENCH|%s|%.1f ms|store read %.1f ms|%.2fx|%s\n", figure.toUtf8().constData(),
                measured, floor, floor > 0 ? measured / floor : 0.0, target);
    std::fflush(stdout);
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

    QTemporaryDir out;
    const QString file = out.filePath("1c_to_kl.txt");
    std::vector<double> floorMs, writeMs, readMs;
    std::size_t written = 0;
    exchange::ImportReport back;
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

        t0 = Clock::now();
        const exchange::Upload u = exchange::prepareUpload(t, request);
        const auto docs = exchange::withoutFaults(u.documents, u.faults);
        exchange::writeUpload(request, docs, file);
        writeMs.push_back(msSince(t0));
        written = docs.size();

        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        t0 = Clock::now();
        back = exchange::importFile(t, 1, bytes);
        readMs.push_back(msSince(t0));
    }
    if (back.added != 0 || back.read != int(written)) {
        std::fprintf(stderr, "read back %d of %zu, added %d: not what was written\n", back.read,
                     written, back.added);
        return 1;
    }
    const QString label = QString::number(written);
    const QString table = rowsLabel(rows);
    report(QStringLiteral("exchange: write %1 payment orders (%2 in the table)").arg(label, table),
           median(writeMs), median(floorMs), 200, "<=200 ms");
    report(
        QStringLiteral("exchange: read them back, all found stored (%1 in the table)").arg(table),
        median(readMs), median(floorMs), 300, "<=300 ms");
    return sink < 0 ? 2 : (gFailures ? 1 : 0);
}
