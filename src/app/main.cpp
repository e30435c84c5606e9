// Квиталь: payment orders, demands and demand-orders of a small firm.

#include "setup.h"
#include "tplatmain.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

namespace {

/// KVITAL_EXIT_AFTER_PAINT=1 (start-up measurements): once the main window has painted for
/// the first time, print "painted" and end.
class FirstPaintProbe : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !fired_) {
            fired_ = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool fired_ = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    app::setUpApplication();

    app::Tplatmain platmain;
    FirstPaintProbe probe;
    if (qEnvironmentVariableIntValue("KVITAL_EXIT_AFTER_PAINT") == 1)
        platmain.installEventFilter(&probe);
    platmain.show(); // runs the start-up sequence
    if (platmain.endRequested())
        return 1; // the tables could not be opened; the user has been told
    return application.exec();
}
