// Bringing table files of an older layout to the current one, in place.

#include "ddl.h"
#include "errors.h"
#include "schema.h"
#include "sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace store {

namespace {

// Reads the number SQLite keeps in the file header, 0 in a file where it was not set. The
// statement is finalized before the result is judged, so it is released on both paths.
int readVersion(sqlite3* db, const QString& file)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &raw, nullptr);
    if (rc != SQLITE_OK)
        detail::raise(db, rc, file);
    int version = 0;
    rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW)
        version = sqlite3_column_int(raw, 0);
    sqlite3_finalize(raw);
    if (rc != SQLITE_ROW)
        detail::raise(db, rc, file);
    return version;
}

// Names come back in lower case because SQLite compares column names without regard to case; a
// caller must lower its own name before the lookup. A table that does not exist gives no rows and
// so an empty set, not an error.
QSet<QString> columnNames(sqlite3* db, const TableDef& def, const QString& file)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &raw, nullptr);
    if (rc != SQLITE_OK)
        detail::raise(db, rc, file);
    sqlite3_bind_text(raw, 1, def.name, -1, SQLITE_STATIC);
    QSet<QString> names;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        names.insert(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0))).toLower());
    sqlite3_finalize(raw);
    if (rc != SQLITE_DONE)
        detail::raise(db, rc, file);
    return names;
}

/// A connection and our own lock on one file, released in the right order: SQLite's POSIX
/// locks go with any descriptor of the file, so the connection closes first.
struct FileUse
{
    sqlite3* db = nullptr;
    int lockFd = -1;
    ~FileUse()
    {
        detail::closeConnection(db);
        if (lockFd >= 0)
            ::close(lockFd);
    }
};

QString refusal(const QString& shown, const QString& reason)
{
    return QStringLiteral("Файл таблицы %1 не удалось перевести на формат этой версии "
                          "программы и он оставлен без изменений. %2")
        .arg(shown, reason);
}

void upgradeFile(const QString& dir, const TableDef& def)
{
    const QString file = QString::fromLatin1(def.file);
    const QString path = QDir(dir).filePath(file);
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        return;
    FileUse use;
    int version = 0;
    try {
        use.db = detail::openConnection(path, file, false);
        version = readVersion(use.db, file);
    } catch (const StoreError&) {
        return; // not a table file: the open says so
    }
    if (version == kLayoutVersion)
        return;
    // Refused before anything is written. The throw stands outside the try below, so its text goes
    // out without the wrapping of refusal().
    if (version > kLayoutVersion)
        throw StoreError(
            QStringLiteral("Файл таблицы %1 создан более новой версией программы (формат %2; "
                           "эта версия знает формат %3) и оставлен без изменений. Установите "
                           "новую версию программы.")
                .arg(shown)
                .arg(version)
                .arg(kLayoutVersion));
    try {
        if (sqlite3_db_readonly(use.db, "main") == 1)
            throw StoreError(QStringLiteral("Файл доступен только для чтения."));
        // SQLite creates its journal beside the file, so a writable file in a folder that is not
        // writable still could not be changed.
        if (::access(QFile::encodeName(dir).constData(), W_OK) != 0)
            throw StoreError(QStringLiteral("Папка %1 доступна только для чтения.")
                                 .arg(QDir::toNativeSeparators(dir)));
        // Another copy of the program holds the file shared while it has it open.
        use.lockFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (use.lockFd >= 0) {
            int locked;
            // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; the loop
            // only repeats a call that a signal interrupted.
            while ((locked = ::flock(use.lockFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
            }
            if (locked != 0 && errno == EWOULDBLOCK)
                throw StoreError(QStringLiteral("Таблица %1 занята другой программой.").arg(file));
        }
        // IMMEDIATE takes the write lock now, so no other connection can change the columns
        // between reading them and adding the absent ones.
        detail::exec(use.db, "BEGIN IMMEDIATE", file);
        try {
            const QSet<QString> present = columnNames(use.db, def, file);
            // A file without the fields of its own version is no table of ours: the open
            // names what it lacks.
            for (const auto& f : def.fields)
                if (f.since <= version && !present.contains(QString::fromLatin1(f.name).toLower())) {
                    sqlite3_exec(use.db, "ROLLBACK", nullptr, nullptr, nullptr);
                    return;
                }
            // Adds the fields newer than the file: with version 1, a field with since 2 is added,
            // while one with since 1 was checked above. A column already there is passed over, as
            // adding it again would be an SQL error.
            for (const auto& f : def.fields)
                if (f.since > version && !present.contains(QString::fromLatin1(f.name).toLower()))
                    detail::exec(use.db, detail::addColumnSql(def, f).constData(), file);
            const QByteArray stamp =
                "PRAGMA user_version = " + QByteArray::number(kLayoutVersion);
            detail::exec(use.db, stamp.constData(), file);
            detail::exec(use.db, "COMMIT", file);
        } catch (...) {
            // The result is ignored so that the first error is the one rethrown.
            sqlite3_exec(use.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const StoreError& e) {
        throw StoreError(refusal(shown, e.message()));
    }
}

} // namespace

// A failure ends the loop: files upgraded before it stay so, and a later run passes over them by
// their version.
void upgradeDataFiles(const QString& dir)
{
    for (const auto& def : allTables())
        upgradeFile(dir, def);
}

int layoutVersion(const QString& path)
{
    const QString file = QFileInfo(path).fileName();
    FileUse use;
    use.db = detail::openConnection(path, file, true);
    return readVersion(use.db, file);
}

} // namespace store
