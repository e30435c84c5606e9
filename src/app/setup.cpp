#include "setup.h"

#include "icons.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace app {

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("kvital"));
    // No display name: the window system would append it to every title (" — Квиталь"), which
    // cuts the titles of narrow boxes. The main window's title is the program's name itself.
    QApplication::setApplicationVersion(QStringLiteral("3.1"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kvital"));
    QApplication::setWindowIcon(programIcon());

    // The documents are Russian whatever the session's locale (LANG=C included).
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    static QTranslator qtTranslation;
    static bool installed = false;
    if (!installed &&
        qtTranslation.load(QStringLiteral("qtbase_ru"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installed = QApplication::installTranslator(&qtTranslation);
}

} // namespace app
