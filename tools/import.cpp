// kvital-import PARADOX_DIR DATA_DIR [--append]: brings the rows of the Paradox tables of the
// first folder into the tables of the second (created when it has none) and prints what became
// of each table.

#include "cli.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <import/importer.h>

using cli::say;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    import::ImportOptions options;
    options.append = args.removeAll(QStringLiteral("--append")) > 0;
    if (args.size() != 2 || args[0].startsWith(u'-') || args[1].startsWith(u'-')) {
        say(stderr, QStringLiteral("Использование: kvital-import ПАПКА_PARADOX ПАПКА_ДАННЫХ [--append]"));
        return 2;
    }
    options.progress = [](const QString& line) { say(stderr, line); };
    const import::ImportResult result = import::importParadox(args[0], args[1], options);
    const QString report = import::reportText(result);
    say(result.ok() ? stdout : stderr, report);
    if (!result.occupied.isEmpty())
        say(stderr, QStringLiteral("Чтобы добавить записи к имеющимся, запустите импорт с ключом "
                                   "--append: занятые номера N будут заменены новыми."));
    return result.ok() ? 0 : 1;
}
