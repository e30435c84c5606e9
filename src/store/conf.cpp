/*
 * Decides whether a data folder's tables live on a server or in files. serverOf() reduces the
 * settings file to its one meaningful line and passes it to checkedConninfo(), which lets libpq
 * parse it without connecting; holdsTable() builds on that result. An absent settings file is an
 * ordinary answer, while a bad one raises StoreError.
 */
#include "conf.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <libpq-fe.h>

namespace store {

QByteArray checkedConninfo(const QString& text, const QString& where)
{
    const QByteArray line = text.trimmed().toUtf8();
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(line.constData(), &error);
    if (!options) {
        QString why = QString::fromUtf8(error ? error : "").trimmed();
        PQfreemem(error);
        // The message adds its own full stop, so those of libpq are cut.
        while (why.endsWith(u'.'))
            why.chop(1);
        throw StoreError(
            QStringLiteral("Строка подключения в %1 не разобрана: %2.").arg(where, why), true);
    }
    // The finding is kept in a flag so that the options are freed before the throw. An empty
    // "password=" passes, and PGPASSWORD goes unnoticed, since PQconninfoParse() reports only what
    // the string itself holds.
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            password = true;
    PQconninfoFree(options);
    if (password)
        throw StoreError(
            QStringLiteral("В %1 записан пароль. Пароль здесь не хранится: укажите его в файле "
                           "~/.pgpass, в переменной окружения PGPASSWORD или в файле служб "
                           "(pg_service.conf), а из строки подключения уберите.")
                .arg(where),
            true);
    return line;
}

std::optional<QByteArray> serverOf(const QString& dataDir)
{
    const QString path = QDir(dataDir).filePath(QLatin1String(kSettingsFile));
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QString shown = QDir::toNativeSeparators(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(
            QStringLiteral("Не удалось прочитать файл %1: %2.").arg(shown, f.errorString()),
            true);
    QStringList lines;
    // A comment, a blank line and "host=db" count as one line; trimming also removes the carriage
    // return of Windows line ends.
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString l = raw.trimmed();
        if (!l.isEmpty() && !l.startsWith(u'#'))
            lines << l;
    }
    if (lines.size() != 1)
        throw StoreError(
            QStringLiteral("В файле %1 должна быть одна строка подключения к серверу базы "
                           "данных, а их %2.")
                .arg(shown)
                .arg(lines.size()),
            true);
    return checkedConninfo(lines.first(), QStringLiteral("файле %1").arg(shown));
}

bool holdsTable(const QString& dataDir, const char* file)
{
    // With a server named, the file is not looked for.
    return serverOf(dataDir) || QFileInfo::exists(QDir(dataDir).filePath(QLatin1String(file)));
}

} // namespace store
