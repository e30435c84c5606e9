#pragma once
// The start of a page benchmark: the application (offscreen unless QT_QPA_PLATFORM names a
// platform), the number of payment orders from the command line, and the cached data directory
// of the store's generator with that many, under bench-data/ beside the program.

#include "gen.h"

#include <QApplication>
#include <QString>
#include <cstdlib>

namespace benchsupport {

struct OffscreenPlatform
{
    OffscreenPlatform()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

class PageBench : private OffscreenPlatform
{
public:
    /// `bench [ROWS]`, ROWS 10^6 when not given.
    PageBench(int& argc, char** argv)
        : app_(argc, argv), rows(argc > 1 ? std::atoi(argv[1]) : 1000000),
          dir(benchgen::dataDir(
              QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data"), rows))
    {
    }

private:
    QApplication app_;

public:
    const int rows;
    const QString dir;
};

} // namespace benchsupport
