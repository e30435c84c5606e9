// Start-up time of the program over a large Plat.db, against a bare Qt window.
//
// Both run as processes of their own under the same platform plugin, and both print "painted"
// after their first paint and end (the program does so when KVITAL_EXIT_AFTER_PAINT=1). The
// time is taken from starting the process to reading that line, so process creation, loading
// Qt and creating the first window cost the same on both sides; the difference is what the
// program adds: its window, its pages and opening the six tables on the latest payment order.
//
// The program finds its tables in Data beside the program file, so it runs from a copy in a
// temporary directory whose Data is a link to the generated tables.

#include "timing.h"

#include "gen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

/// The bare window: shown, painted once, gone.
int bareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    struct Probe : QObject
    {
        bool fired = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && !fired) {
                fired = true;
                QTimer::singleShot(0, qApp, [] {
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            }
            return false;
        }
    } probe;
    QWidget window;
    window.resize(735, 538);
    window.setWindowTitle(QStringLiteral("bare"));
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}

/// Milliseconds from starting `program` to its "painted" line; nothing when it fails.
std::optional<double> timeToPaint(const QString& program, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVITAL_EXIT_AFTER_PAINT"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    QByteArray out;
    while (!out.contains("painted\n")) {
        if (!process.waitForReadyRead(30000)) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        out += process.readAllStandardOutput();
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    process.waitForFinished(10000);
    return ms;
}

using benchtime::median;

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--bare")
        return bareWindow(argc, argv);

    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    const QString here = QCoreApplication::applicationDirPath();
    const QString data = benchgen::dataDir(here + QStringLiteral("/bench-data"), rows);

    QTemporaryDir run;
    const QString program = QDir(run.path()).filePath(QStringLiteral("kvital"));
    if (!QFile::copy(QDir(here).filePath(QStringLiteral("kvital")), program) ||
        !QFile::link(data, QDir(run.path()).filePath(QStringLiteral("Data")))) {
        std::fprintf(stderr, "bench_app: cannot prepare %s\n", qPrintable(run.path()));
        return 1;
    }
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QString self = QCoreApplication::applicationFilePath();

    // One warm-up each (page cache, font cache), then alternating runs.
    if (!timeToPaint(program, {}) || !timeToPaint(self, {QStringLiteral("--bare")})) {
        std::fprintf(stderr, "bench_app: a window did not paint\n");
        return 1;
    }
    std::vector<double> kvital, bare;
    for (int i = 0; i < 9; ++i) {
        const auto a = timeToPaint(program, {});
        const auto b = timeToPaint(self, {QStringLiteral("--bare")});
        if (!a || !b) {
            std::fprintf(stderr, "bench_app: a window did not paint\n");
            return 1;
        }
        kvital.push_back(*a);
        bare.push_back(*b);
    }
    const double k = median(kvital), b = median(bare);
    std::printf("BENCH|start-up to latest payment order|%.1f ms|bare Qt window %.1f ms|+%.1f "
                "ms|<=150 ms more\n",
                k, b, k - b);
    return 0;
}
