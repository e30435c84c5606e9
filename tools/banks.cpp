// kvital-banks DATA_DIR FILE: loads the Bank of Russia's BIK directory (the published zip or the
// XML inside it) into DATA_DIR/Banks.db, for a daily run by a scheduler. Prints the report on
// standard output and exits 0; otherwise says why on standard error and exits 1 (2: usage),
// leaving the directory as it was.

#include "cli.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <banks/ed807.h>
#include <cstdio>
#include <store/errors.h>

namespace {

using cli::say;

// Another load or a program writing the directory is waited for this long.
constexpr int kWaitMs = 60000;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 2 || args[0].startsWith(u'-') || args[1].startsWith(u'-')) {
        say(stderr, QStringLiteral("Использование: kvital-banks ПАПКА_ДАННЫХ ФАЙЛ_СПРАВОЧНИКА"));
        return 2;
    }
    const QString dir = args[0];
    if (!QFileInfo(dir).isDir()) {
        say(stderr, QStringLiteral("Папка %1 не найдена.").arg(QDir::toNativeSeparators(dir)));
        return 1;
    }
    return cli::run([&] {
        say(stdout, banks::reportText(banks::load(dir, args[1], {}, kWaitMs)));
        return 0;
    });
}
