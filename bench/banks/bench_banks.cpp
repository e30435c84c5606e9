// The BIK directory: loading a generated ED807 file of many entries (the XML and the zip) with
// kvital-banks, its time and peak memory; and the lookup that leaving a BIK makes.
// Prints BENCH|<figure>|<measured>|<floor>|<ratio>|<target> lines.

#include <ed807file.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <banks/ed807.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <store/schema.h>
#include <store/table.h>
#include <sys/resource.h>
#include <ui/bankfill.h>
#include <vector>
#include <zip.h>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QString bikOf(int i)
{
    // Nine digits, spread over the regions as real BIKs are.
    return QStringLiteral("04%1").arg(i * 7 % 10000000, 7, 10, QLatin1Char('0'));
}

// Writes a directory of `entries` entries to `path` a thousand entries at a time.
void generate(const QString& path, int entries)
{
    using testsupport::Ed807Entry;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(testsupport::cp1251(testsupport::ed807Head("2026-12-18")));
    QString batch;
    for (int i = 0; i < entries; ++i) {
        Ed807Entry e;
        e.bik = bikOf(i);
        e.name = QStringLiteral("ПАО «Региональный коммерческий банк № %1»").arg(i);
        e.nnp = i % 3 ? QStringLiteral("Москва") : QStringLiteral("Нижний Новгород");
        const bool treasury = i % 10 == 5;
        e.ptType = treasury ? "52" : i % 4 == 1 ? "30" : "20";
        e.status = i % 50 == 7 ? "PSDL" : "PSAC";
        if (i % 40 == 3) {
            e.rstr = "LWRS";
            e.rstrDate = "2026-11-20";
        }
        static const char* const accounts[] = {"30101810400000000225", "40102810545370000036"};
        if (i % 25 != 11)
            e.accounts.push_back({accounts[treasury ? 1 : 0], treasury ? "UTRA" : "CRSA"});
        if (i % 6 == 0)
            e.accounts.push_back({"30101810000000000999", "CRSA", "ACDL", "2019-04-01"});
        batch += testsupport::ed807EntryXml(e);
        if (i % 1000 == 999) {
            f.write(testsupport::cp1251(batch));
            batch.clear();
        }
    }
    batch += testsupport::ed807Tail();
    f.write(testsupport::cp1251(batch));
}

void zipFile(const QString& xml, const QString& zipPath)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    zip_source_t* src = zip_source_file(z, QFile::encodeName(xml).constData(), 0, -1);
    zip_file_add(z, "ED807_full.xml", src, ZIP_FL_OVERWRITE);
    zip_close(z);
}

struct Run
{
    double bestMs = 1e300;
    double cpuMs = 1e300; ///< user and system time of the child, the least of the runs
    double peakMb = 0;
};

double childCpuMs()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

// The best of `times` runs of kvital-banks on `file`, and the peak memory of the largest.
Run load(const QString& dir, const QString& file, int times)
{
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath("kvital-banks");
    Run r;
    for (int i = 0; i < times; ++i) {
        QProcess p;
        const double cpu0 = childCpuMs();
        const auto t0 = Clock::now();
        p.start(tool, {dir, file});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            qFatal("kvital-banks failed: %s", p.readAllStandardError().constData());
        r.bestMs = std::min(r.bestMs, ms(Clock::now() - t0));
        r.cpuMs = std::min(r.cpuMs, childCpuMs() - cpu0);
    }
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    r.peakMb = double(ru.ru_maxrss) / 1024.0;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir tmp;
    store::createDataFiles(tmp.path());
    const QString xml = tmp.filePath("ED807.xml");
    const QString zip = tmp.filePath("ED807.zip");
    generate(xml, entries);
    zipFile(xml, zip);
    const double xmlMb = double(QFileInfo(xml).size()) / (1 << 20);

    // The floor: reading the XML alone, in this process, storing nothing.
    double readMs = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        auto source = banks::openSource(xml);
        banks::read(*source, xml, [](const banks::Entry&, const banks::Summary&) {});
        readMs = std::min(readMs, ms(Clock::now() - t0));
    }
    const Run fromXml = load(tmp.path(), xml, 3);
    const Run fromZip = load(tmp.path(), zip, 3);
    const QString size = QStringLiteral("%1 entries, %2 MB").arg(entries).arg(xmlMb, 0, 'f', 0);
    std::printf("BENCH|load BIK directory (%s XML)|%.2f s|reading alone %.2f s|x%.1f|<=2 s\n",
                qPrintable(size), fromXml.bestMs / 1000, readMs / 1000, fromXml.bestMs / readMs);
    std::printf("BENCH|load BIK directory (%d entries, zip)|%.2f s|processor time %.2f s|-|<=2 s\n",
                entries, fromZip.bestMs / 1000, fromZip.cpuMs / 1000);
    std::printf("BENCH|load BIK directory, peak memory of kvital-banks|%.0f MB|-|-|<=100 MB\n",
                std::max(fromXml.peakMb, fromZip.peakMb));

    // Lookups as leaving a BIK makes them: known BIKs in random order, and unknown ones.
    store::Table banks(store::TableId::Banks);
    banks.setDirectory(tmp.path());
    banks.open();
    std::mt19937 rng(7);
    std::vector<double> times;
    int found = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString bik = i % 5 ? bikOf(int(rng() % unsigned(entries))) : QStringLiteral("049999999");
        const auto t0 = Clock::now();
        found += ui::findBank(&banks, bik).has_value() ? 1 : 0;
        times.push_back(ms(Clock::now() - t0));
    }
    std::sort(times.begin(), times.end());
    if (found != 16000)
        qFatal("lookups found %d", found);
    std::printf("BENCH|lookup of a BIK left (median; 99th percentile %.3f ms)|%.3f ms|-|-|<=1 ms\n",
                times[times.size() * 99 / 100], times[times.size() / 2]);
    return 0;
}
