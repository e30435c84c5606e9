// bench_store_upgrade [ROWS]: bringing a Plat.db of the first layout (ROWS payment orders, default
// 10^6, user_version 0) to the current one at start-up. Prints the time of upgradeDataFiles
// and the extra disk it needed: the peak, while it ran, of the file's growth plus its
// journal (rollback or WAL). Prints BENCH|<figure>|<measured>|<floor>|<ratio>|<target> lines.

#include "gen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <store/errors.h>
#include <store/schema.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

long long sizeOf(const QByteArray& path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0 ? (long long)st.st_size : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1000000;
    const QString label = rows == 1000000 ? QStringLiteral("10^6") : QString::number(rows);
    const QString cacheRoot = benchgen::cacheRoot();
    const QString older = QDir(cacheRoot).filePath(QStringLiteral("store-orders-v0-%1").arg(rows));
    if (!benchgen::madeInChild(older, "payment orders of the first layout",
                               [&] { benchgen::olderDataDir(cacheRoot, rows); }))
        return 1;

    // The upgrade changes the file: it runs on a fresh copy of the cached one.
    const QString work = QDir(cacheRoot).filePath(QStringLiteral("upgrade-%1").arg(rows));
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QString plat = QDir(work).filePath("Plat.db");
    if (!QFile::copy(QDir(older).filePath("Plat.db"), plat)) {
        std::fprintf(stderr, "cannot copy the cached file\n");
        return 1;
    }
    ::sync();
    const QByteArray file = QFile::encodeName(plat);
    const QByteArray journal = file + "-journal", wal = file + "-wal";
    const long long before = sizeOf(file);

    // A watcher samples the file and its journals as fast as it can; a journal lives at least
    // across its flush, far longer than a sample.
    std::atomic<bool> done{false};
    long long peakExtra = 0, peakJournal = 0, samples = 0;
    std::thread watcher([&] {
        while (!done.load(std::memory_order_relaxed)) {
            const long long j = sizeOf(journal) + sizeOf(wal);
            peakJournal = std::max(peakJournal, j);
            peakExtra = std::max(peakExtra, sizeOf(file) - before + j);
            ++samples;
        }
    });
    const auto t0 = std::chrono::steady_clock::now();
    try {
        store::upgradeDataFiles(work);
    } catch (const store::StoreError& e) {
        done = true;
        watcher.join();
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    done = true;
    watcher.join();
    const long long after = sizeOf(file);
    peakExtra = std::max(peakExtra, after - before);
    if (store::layoutVersion(plat) != store::kLayoutVersion) {
        std::fprintf(stderr, "the file was not stamped with the current layout\n");
        return 1;
    }

    const double mb = 1024.0 * 1024.0;
    std::fprintf(stderr, "file %.1f MB before, %.1f MB after; peak journal %.1f KB; %lld samples\n",
                 double(before) / mb, double(after) / mb, double(peakJournal) / 1024.0, samples);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms", ms);
    std::printf("BENCH|store upgrade of Plat.db, first layout (%s orders)|%s|-|-|<=1000 ms\n",
                label.toUtf8().constData(), buf);
    std::snprintf(buf, sizeof buf, "%.3f MB", double(peakExtra) / mb);
    char target[64];
    std::snprintf(target, sizeof target, "<=%.1f MB (the file)", double(before) / mb);
    std::printf("BENCH|store upgrade extra disk, first layout (%s orders)|%s|-|-|%s\n",
                label.toUtf8().constData(), buf, target);
    if (ms > 1000)
        std::fprintf(stderr, "not met: upgrade time\n");
    if (peakExtra > before)
        std::fprintf(stderr, "not met: upgrade extra disk\n");
    QDir(work).removeRecursively();
    return 0;
}
