// kvital-mkdata DIR [--demo]: creates DIR when needed and the six empty table files in it; with
// --demo also a few payers, recipients and purpose examples.

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <store/errors.h>
#include <store/schema.h>
#include <sys/stat.h>

namespace {

void say(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        say(QStringLiteral("Использование: kvital-mkdata ПАПКА [--demo]"));
        return 2;
    }
    const QString dir = args.first();
    // The tables hold the firm's payments: the folder made here is the user's alone (0700) and
    // so is each table (0600); SQLite gives the files it makes beside a table the table's mode.
    ::umask(077);
    if (!QDir().mkpath(dir)) {
        say(QStringLiteral("Не удалось создать папку %1.").arg(QDir::toNativeSeparators(dir)));
        return 1;
    }
    try {
        store::createDataFiles(dir);
        if (demo)
            store::addDemoRows(dir);
    } catch (const store::StoreError& e) {
        say(e.message());
        return 1;
    } catch (const std::exception& e) {
        say(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
