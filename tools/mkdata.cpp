// kvital-mkdata DIR [--demo]: creates DIR when needed and the six empty table files in it; with
// --demo also a few payers, recipients and purpose examples.
// kvital-mkdata --pg CONNINFO: creates the tables in an empty database of a server.
// kvital-mkdata --copy DIR --pg CONNINFO: copies every row of the table files in DIR into them.

#include "cli.h"
#include "demorows.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <store/conf.h>
#include <store/errors.h>
#include <store/pgschema.h>
#include <store/schema.h>
#include <sys/stat.h>

namespace {

void say(const QString& text)
{
    cli::say(stderr, text);
}

// The value after `option`, removed from `args` with it; "" when absent, nothing when the
// option has no value.
std::optional<QString> takeValue(QStringList& args, const QString& option)
{
    const qsizetype at = args.indexOf(option);
    if (at < 0)
        return QString();
    if (at + 1 >= args.size())
        return std::nullopt;
    const QString v = args.at(at + 1);
    args.remove(at, 2);
    return v;
}

int run(QStringList args)
{
    const auto server = takeValue(args, QStringLiteral("--pg"));
    const auto copyFrom = takeValue(args, QStringLiteral("--copy"));
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    const bool toServer = server && !server->isEmpty();
    const bool usage = !server || !copyFrom || (copyFrom->size() && !toServer) ||
                       (toServer ? !args.isEmpty() || demo
                                 : args.size() != 1 || args.first().startsWith(u'-'));
    if (usage) {
        say(QStringLiteral("Использование: kvital-mkdata ПАПКА [--demo]\n"
                           "               kvital-mkdata --pg СТРОКА_ПОДКЛЮЧЕНИЯ\n"
                           "               kvital-mkdata --copy ПАПКА --pg СТРОКА_ПОДКЛЮЧЕНИЯ"));
        return 2;
    }
    if (toServer) {
        const QByteArray conninfo =
            store::checkedConninfo(*server, QStringLiteral("строке подключения"));
        if (copyFrom->isEmpty()) {
            store::createServerTables(conninfo);
            return 0;
        }
        for (const auto& c : store::copyDataFiles(*copyFrom, conninfo))
            say(QStringLiteral("%1: %2").arg(QLatin1String(c.table)).arg(c.rows));
        return 0;
    }
    const QString dir = args.first();
    // The tables hold the firm's payments: the folder made here is the user's alone (0700) and
    // so is each table (0600); SQLite gives the files it makes beside a table the table's mode.
    ::umask(077);
    if (!QDir().mkpath(dir)) {
        say(QStringLiteral("Не удалось создать папку %1.").arg(QDir::toNativeSeparators(dir)));
        return 1;
    }
    store::createDataFiles(dir);
    if (demo)
        demo::addRows(dir);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return cli::run([] { return run(QCoreApplication::arguments().mid(1)); });
}
