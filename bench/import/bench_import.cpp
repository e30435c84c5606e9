// bench_import [ROWS]: kvital-import over ROWS payment orders (default 10^5) kept in a Paradox
// table with its memo file: the program's wall time and peak memory, into an empty data folder
// that it makes. The Paradox files are written once, from the generated orders, and cached
// under bench-data/ beside the executable. Prints BENCH|<figure>|<measured>|-|-|<target> lines.
#include "paradoxfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <gen.h>
#include <import/layout.h>
#include <fcntl.h>
#include <spawn.h>
#include <store/table.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

QString rowsLabel(int rows)
{
    return rows == 100000 ? QStringLiteral("10^5") : QString::number(rows);
}

/// Plat.db and Plat.MB in the old layout, with the rows of the generated data directory.
QString paradoxDir(const QString& cacheRoot, int rows)
{
    const QString dir = QDir(cacheRoot).filePath(QStringLiteral("paradox-orders-%1").arg(rows));
    if (QFileInfo::exists(QDir(dir).filePath("complete")))
        return dir;
    const QString source = benchgen::dataDir(cacheRoot, rows);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    store::Table t(store::TableId::Plat);
    t.setDirectory(source);
    t.open();
    t.setIndex(QString());
    const auto fields = paradoxfiles::layoutOf(store::TableId::Plat);
    paradoxfiles::Writer w(dir, "Plat.db", fields, 1251, rows, qint64(rows) * 400);
    for (t.first(); !t.eof(); t.next()) {
        paradoxfiles::Row row;
        for (const auto& f : fields) {
            const QVariant v = t.value(f.name);
            if (v.isValid())
                row[f.name] = v;
        }
        // Amounts as the old program kept them, with a decimal comma.
        row["S"] = t.text("S").replace(u'.', u',');
        w.add(row);
    }
    w.close();
    QFile marker(QDir(dir).filePath("complete"));
    marker.open(QIODevice::WriteOnly);
    return dir;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    const QString here = QCoreApplication::applicationDirPath();
    const QString cacheRoot = here + "/bench-data";
    // The files are made in a child so that the generator's memory stays out of the figures.
    if (!QFileInfo::exists(
            QDir(cacheRoot).filePath(QStringLiteral("paradox-orders-%1/complete").arg(rows)))) {
        std::fprintf(stderr, "writing %d payment orders as a Paradox table ...\n", rows);
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                paradoxDir(cacheRoot, rows);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    const QString from = QDir(cacheRoot).filePath(QStringLiteral("paradox-orders-%1").arg(rows));
    const QString to = QDir(cacheRoot).filePath("import-target");
    QDir(to).removeRecursively();

    const QByteArray program = QFile::encodeName(here + "/kvital-import");
    const QByteArray a1 = QFile::encodeName(from), a2 = QFile::encodeName(to);
    char* args[] = {const_cast<char*>(program.constData()), const_cast<char*>(a1.constData()),
                    const_cast<char*>(a2.constData()), nullptr};
    QElapsedTimer clock;
    clock.start();
    // The report goes nowhere; what it says is checked below by the rows stored.
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.constData(), &quiet, nullptr, args, environ);
    ::posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        std::fprintf(stderr, "kvital-import did not start\n");
        return 1;
    }
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kvital-import failed\n");
        return 1;
    }
    store::Table t(store::TableId::Plat);
    t.setDirectory(to);
    t.open();
    if (t.recordCount() != rows) {
        std::fprintf(stderr, "imported %d rows of %d\n", t.recordCount(), rows);
        return 1;
    }
    const double peakMb = double(ru.ru_maxrss) / 1024.0;
    const QByteArray label = rowsLabel(rows).toUtf8();
    std::printf("BENCH|import of %s payment orders from Paradox|%.2f s|-|-|<=5 s\n",
                label.constData(), seconds);
    std::printf("BENCH|import of %s payment orders, peak memory|%.1f MB|-|-|<=100 MB\n",
                label.constData(), peakMb);
    int failures = 0;
    if (rows == 100000 && seconds > 5) {
        std::fprintf(stderr, "not met: import time\n");
        ++failures;
    }
    if (rows == 100000 && peakMb > 100) {
        std::fprintf(stderr, "not met: import peak memory\n");
        ++failures;
    }
    return failures ? 1 : 0;
}
