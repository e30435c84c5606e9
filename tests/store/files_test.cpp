// Opening files, exclusive access against a second process, durability of posts, read-only
// files and the tool that makes the files.

#include "pattern.h"
#include "storetest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <functional>
#include <sqlite3.h>
#include <store/collation.h>
#include <store/ddl.h>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace store;
using namespace storetest;

namespace {

// Runs SQL on a file with a bare connection (the key collation registered).
void rawExec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // sqlite3_open creates the file when it is absent, and the callers that remove a file first,
    // or start in an empty folder, rely on that. A failed assertion here leaves only this helper;
    // the calling test goes on with the failure recorded.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // Indexes declared with COLLATE KVNOCASE can only be built or kept up on a connection that
    // knows the collation, so it is registered before the SQL runs.
    detail::registerCollation(db);
    char* err = nullptr;
    // All statements of the string run in turn, up to the first error. The error text is allocated
    // by SQLite, hence sqlite3_free, which accepts null.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

QString integrityOf(const QString& path)
{
    // A whole file gives the single row "ok", so callers compare with exactly that. When the file
    // cannot be opened or the statement not prepared, the loop never runs and the empty result
    // fails the same comparison.
    sqlite3* db = nullptr;
    // Without the CREATE flag an absent file is not made. Write access lets SQLite roll back what
    // a killed or failed writer left beside the file.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    detail::registerCollation(db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    QString result;
    // The text SQLite returns lives only until the next step, so each row is copied into the
    // result at once.
    while (sqlite3_step(s) == SQLITE_ROW)
        result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return result;
}

// What a broken Plat.db holds, and what the message must name.
struct BadFileCase
{
    // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Gets the path of a complete Plat.db and changes or replaces it; no table is open on it at
    // that time.
    std::function<void(const QString& path)> spoil;
    // The start of the expected message; what follows it, such as a path, is not compared.
    const char* message;
};
// GoogleTest finds this by the argument's namespace, so it has to stay beside BadFileCase. It
// makes a failure print the case's name instead of the bytes of the struct.
void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

// The cases go from no file, through a file that is no database, to a sound database whose table,
// index or field is wrong, so each reaches a further check of the open.
const BadFileCase kBadFiles[] = {
    {"missing", [](const QString& p) { QFile::remove(p); }, "Не найден файл таблицы"},
    {"garbage",
     [](const QString& p) {
         QFile::remove(p);
         QFile f(p);
         f.open(QIODevice::WriteOnly);
         // There are enough bytes for a database header, but not the one SQLite looks for, so the
         // content is refused and not the length. The destructor of f writes out the buffer before
         // the table is opened.
         f.write(QByteArray(8192, 'x'));
     },
     "Файл Plat.db повреждён или не является таблицей."},
    {"emptyFile",
     [](const QString& p) {
         // SQLite takes a file of zero length for a valid empty database. The open therefore gets
         // past the format check and fails on the table, with the same message as foreignTable.
         QFile::remove(p);
         QFile f(p);
         f.open(QIODevice::WriteOnly);
     },
     "Файл Plat.db не содержит таблицы Plat."},
    {"foreignTable",
     [](const QString& p) {
         QFile::remove(p);
         rawExec(p, "CREATE TABLE Other (a INTEGER)");
     },
     "Файл Plat.db не содержит таблицы Plat."},
    {"missingIndex", [](const QString& p) { rawExec(p, "DROP INDEX pl_s"); },
     "В таблице Plat.db нет индекса pl_s."},
    {"indexOnAnotherField",
     [](const QString& p) {
         // The index keeps its name and only its leading column changes from S to Naz, so a check
         // of names alone would let it pass.
         rawExec(p, "DROP INDEX pl_s; CREATE INDEX pl_s ON Plat (Naz COLLATE KVNOCASE, N)");
     },
     "Индекс pl_s таблицы Plat.db построен не по полю S."},
    {"missingField",
     [](const QString& p) {
         QFile::remove(p);
         // This table lacks its indexes as well as most fields. The message expected is about
         // Data, so fields have to be checked before indexes, and in their declared order.
         rawExec(p, "CREATE TABLE Plat (N INTEGER PRIMARY KEY, N_pp INTEGER)");
     },
     "В таблице Plat.db нет поля Data."},
};

class BadFiles : public ::testing::TestWithParam<BadFileCase>
{
};

TEST_P(BadFiles, failToOpenWithAClearMessage)
{
    KVITAL_FILES_ONLY();
    DataDir data;
    const QString path = data.file(TableId::Plat);
    GetParam().spoil(path);
    Table t(TableId::Plat);
    t.setDirectory(data.path());
    try {
        t.open();
        // Reached only when the open succeeds. An exception of another type is not caught below
        // and fails the test too.
        FAIL() << "opened";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(GetParam().message)))
            << e.message().toStdString();
    }
    // A failed open must leave the object as if it had not been tried, not half open.
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(t.state(), State::Inactive);
}

// The case name becomes the last part of the test's name, as in
// Table/BadFiles.failToOpenWithAClearMessage/garbage.
INSTANTIATE_TEST_SUITE_P(Table, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Files, theProgramNeverCreatesAFile)
{
    KVITAL_FILES_ONLY();
    DataDir data;
    Table t(TableId::Pol);
    // The whole folder is absent, so the check below covers the folder as well as the file in it.
    t.setDirectory(data.dir.filePath("absent"));
    EXPECT_THROW(t.open(), StoreError);
    EXPECT_FALSE(QFileInfo::exists(data.dir.filePath("absent")));
    // Even the function whose work is making the files refuses a folder that already has them.
    EXPECT_THROW(createDataFiles(data.path()), StoreError) << "existing files are not touched";
}

// A second process holding a table shared; gone when the object is.
class Holder
{
public:
    // Returns once the child has printed "open", so the table is already held when the test goes
    // on. Without that wait the exclusive open could come first and succeed.
    Holder(const QString& dir, const char* file)
    {
        p.start(QStringLiteral(KVITAL_STORE_HELPER), {"hold", dir, QLatin1String(file)});
        EXPECT_TRUE(p.waitForStarted());
        EXPECT_TRUE(p.waitForReadyRead(10000));
        EXPECT_EQ(p.readLine().trimmed(), "open");
    }
    ~Holder()
    {
        // The end of its input ends the child's read loop, and it closes the table in the normal
        // way. Waiting for its exit means that the hold is gone when the destructor returns.
        p.closeWriteChannel();
        p.waitForFinished();
    }
    QProcess p;
};

TEST(Files, exclusiveOpenIsRefusedWhileAnotherProcessHoldsTheTable)
{
    DataDir data;
    {
        // The block closes this program's own open, so the refusal below can only come from the
        // other process.
        auto t = data.open(TableId::Plat);
        addOrder(*t, 1, QDate(2024, 1, 1));
    }
    {
        Holder other(data.path(), "Plat.db");
        Table t(TableId::Plat);
        t.setDirectory(data.path());
        t.setExclusive(true);
        try {
            t.open();
            FAIL() << "opened exclusively";
        } catch (const StoreError& e) {
            // The wording depends on where the tables are kept: on a server the message speaks of
            // other users, for files of another program.
            EXPECT_EQ(e.message(),
                      tablesOnServer()
                          ? QStringLiteral("Таблицу Plat сейчас открыли другие пользователи: "
                                           "удалить все записи можно, когда её закроют все, "
                                           "кроме вас.")
                          : QStringLiteral("Таблица Plat.db занята другой программой."));
        }
        EXPECT_FALSE(t.isOpen());
        // Shared opens go on side by side.
        t.setExclusive(false);
        // The same object is used again after the refusal, which shows that a failed exclusive
        // open leaves nothing behind that would block a shared one.
        t.open();
        EXPECT_EQ(t.recordCount(), 1);
    }
    // Once the other program is gone, the table can be had alone and emptied.
    auto t = data.open(TableId::Plat, true);
    // Holder went with the block above. If its process were still alive, the exclusive open before
    // this line would throw.
    t->emptyTable();
    EXPECT_TRUE(t->isEmpty());
}

TEST(Files, emptyTableNeedsTheExclusiveOpenAndKeepsTheCounter)
{
    DataDir data;
    qint64 lastId;
    {
        auto t = data.open(TableId::Plat);
        addOrder(*t, 1, QDate(2024, 1, 1));
        lastId = addOrder(*t, 2, QDate(2024, 1, 2));
        // The refusal comes before any row is deleted, so both rows must still be there.
        EXPECT_THROW(t->emptyTable(), StoreError);
        EXPECT_EQ(t->recordCount(), 2);
    }
    auto t = data.open(TableId::Plat, true);
    Recorder rec(*t);
    t->emptyTable();
    // Emptying reports itself as one "rows" event, not as one event for each of the two deleted
    // rows.
    EXPECT_EQ(rec.take(), "rows");
    EXPECT_TRUE(t->isEmpty());
    EXPECT_EQ(t->recordCount(), 0);
    // Identities are not used again: the first row after emptying gets a higher one than the last
    // deleted row, so a remembered identity cannot come to mean another row.
    EXPECT_GT(addOrder(*t, 1, QDate(2024, 2, 1)), lastId);
    // Another open inside this program is refused as well while the exclusive one lasts.
    Table shared(TableId::Plat);
    // The table t is still open exclusively here; it is that open, in the same process, which
    // refuses this one.
    shared.setDirectory(data.path());
    EXPECT_THROW(shared.open(), StoreError);
}

TEST(Files, killedInTheMiddleOfPostsLeavesWholeRows)
{
    KVITAL_FILES_ONLY();
    DataDir data;
    const QString path = data.file(TableId::Plat);
    // The most acknowledged posts seen in one round. As rounds only add rows, the table must hold
    // at least that many at the end.
    int acknowledged = 0;
    for (int round = 0; round < 3; ++round) {
        // Each round appends to what the earlier rounds left.
        QProcess p;
        p.start(QStringLiteral(KVITAL_STORE_HELPER), {"post", data.path()});
        ASSERT_TRUE(p.waitForStarted());
        int seen = 0;
        // The rounds are killed after at least 20, 35 and 50 acknowledged posts, so the kill falls
        // at different sizes of the table. The inner loop drains every line that has arrived and
        // may count past the mark.
        while (seen < 20 + 15 * round && p.waitForReadyRead(10000))
            while (p.canReadLine())
                if (p.readLine().startsWith("posted"))
                    ++seen;
        ::kill(pid_t(p.processId()), SIGKILL);
        // The killed process must be gone before the file is examined, or it could still be
        // writing during the integrity check.
        p.waitForFinished();
        acknowledged = std::max(acknowledged, seen);
        ASSERT_EQ(integrityOf(path), "ok");
    }
    auto t = data.open(TableId::Plat);
    t->setIndex("");
    int rows = 0;
    // The helper derives every field from the number, so N_pp alone tells what the rest of the row
    // must be: 3 goes with S "30" and 4 January 2020. A row with parts of two posts would not
    // match. Numbers start again from 1 in each round, so they repeat.
    for (t->first(); !t->eof(); t->next(), ++rows) {
        const int n = t->integer("N_pp");
        ASSERT_EQ(t->text("Name_pol"), recipientOf(n));
        ASSERT_EQ(t->text("S"), QString::number(n * 10));
        ASSERT_EQ(t->text("Naz"), purposeOf(n));
        ASSERT_EQ(t->date("Data"), QDate(2020, 1, 1).addDays(n));
    }
    // There may be more rows than acknowledged posts: the kill can come after a post is stored but
    // before its line is printed or read.
    EXPECT_GE(rows, acknowledged) << "every post that returned is there";
}

// The read-only scenario; "" when it went as it should, else what went wrong.
QString readOnlyScenario(const QString& dir)
{
    // Failures come back as text instead of assertions, because this may run in a forked child
    // whose test results never reach the parent.
    Table t(TableId::Pol);
    t.setDirectory(dir);
    t.open();
    if (t.text("Name_pol") != QStringLiteral("Сидоров"))
        return "the row is not readable";
    // Inserting and setting fields only change the pending row in memory; the refusal is due at
    // post.
    t.insert();
    t.setText("Name_pol", QStringLiteral("Новый"));
    try {
        t.post();
        return "post was not refused";
    } catch (const StoreError& e) {
        if (!e.message().contains(QStringLiteral("только для чтения")))
            return e.message();
    }
    // After a refused post the row is still pending with its text, so the user can cancel it or
    // keep what was typed.
    if (t.state() != State::Insert || t.text("Name_pol") != QStringLiteral("Новый"))
        return "the pending row was lost";
    // Drops the pending insert, so that the edit below starts from the stored row and tests the
    // other way into post.
    t.cancel();
    t.edit();
    t.setText("Prim", "x");
    try {
        t.post();
        return "edit was not refused";
    } catch (const StoreError&) {
    }
    return t.state() == State::Edit ? QString() : "the edit was lost";
}

// Runs a scenario in a forked child and gives back what it returned ("" when all went well).
QString inChild(const std::function<QString()>& scenario)
{
    // fds[0] is the end for reading and fds[1] the end for writing. Each process closes the end it
    // does not use.
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    // Dropped privileges and a lowered hard limit cannot be taken back by an ordinary process, so
    // such scenarios change only a child that ends with them.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray out = scenario().toUtf8();
        // The text is short enough for one write, and a file size limit set by the scenario does
        // not apply to a pipe. The _exit that follows skips destructors; otherwise the child would
        // run its copies of them and remove the temporary folder the parent still uses.
        [[maybe_unused]] auto n = ::write(fds[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its own writing end by now; with it open, the read below would never
    // see the end of the data. Reading comes before waitpid, so a child with much to say does not
    // block on a full pipe.
    QByteArray got;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal may have written nothing, which would look like success, so this
    // is checked before the text is used.
    if (!WIFEXITED(status))
        return "the child died";
    return QString::fromUtf8(got);
}

TEST(Files, readOnlyFileOpensForBrowsingAndRefusesPosts)
{
    KVITAL_FILES_ONLY();
    DataDir data;
    {
        // The row is stored and the table closed while the file can still be written.
        auto t = data.open(TableId::Pol);
        addRecipient(*t, QStringLiteral("Сидоров"));
    }
    QFile::setPermissions(data.file(TableId::Pol),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Others may enter and read the folder but not write in it, so a run as nobody meets a
    // read-only folder as well as a read-only file.
    QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther);
    if (::geteuid() != 0) {
        EXPECT_EQ(readOnlyScenario(data.path()), "");
        return;
    }
    // The superuser writes any file: run the scenario as nobody.
    EXPECT_EQ(inChild([&] {
                  // The group goes first: once the user is no longer root, the process may not
                  // change its group.
                  if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                      return QStringLiteral("cannot drop privileges");
                  return readOnlyScenario(data.path());
              }),
              "");
}

TEST(Files, failedWriteKeepsThePendingRowAndTheFileWhole)
{
    KVITAL_FILES_ONLY();
    DataDir data;
    {
        auto t = data.open(TableId::Pol);
        addRecipient(*t, QStringLiteral("Сидоров"));
    }
    EXPECT_EQ(inChild([&]() -> QString {
                  Table t(TableId::Pol);
                  t.setDirectory(data.path());
                  // Opened before the limit is set, so that the post is the first thing to meet
                  // it.
                  t.open();
                  // Every write past the first kilobyte of any file now fails.
                  ::signal(SIGXFSZ, SIG_IGN);
                  // By default SIGXFSZ would kill the child. With it ignored, a write past the
                  // limit returns an error, which the store has to turn into a StoreError.
                  struct rlimit limit
                  {
                      1024, 1024
                  };
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  t.insert();
                  t.setText("Name_pol", QStringLiteral("Новый"));
                  try {
                      t.post();
                      return "post did not fail";
                  } catch (const StoreError& e) {
                      // The message has to name the file that could not be written; any other text
                      // is handed back as the failure.
                      if (!e.message().contains("Pol.db"))
                          return e.message();
                  }
                  if (t.state() != State::Insert || t.text("Name_pol") != QStringLiteral("Новый"))
                      return "the pending row was lost";
                  return {};
              }),
              "");
    // Checked in the parent, where no limit holds. The count of one below shows that nothing of
    // the failed row was stored.
    EXPECT_EQ(integrityOf(data.file(TableId::Pol)), "ok");
    auto t = data.open(TableId::Pol);
    EXPECT_EQ(t->recordCount(), 1);
}

// A backup copied over an open table cuts the file to nothing first: the program reading it
// says what is wrong meanwhile, and reads the table as it stands once the copy is whole.
TEST(Files, aTableCutUnderTheProgramIsToldAndReadAgain)
{
    KVITAL_FILES_ONLY();
    DataDir data;
    {
        auto t = data.open(TableId::Pol);
        for (const char* name : {"Андреев", "Борисов", "Власов"})
            addRecipient(*t, QString::fromUtf8(name));
    }
    const QString path = data.file(TableId::Pol);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read after the block above has closed the table, so the copy holds all three rows.
    const QByteArray whole = file.readAll();
    file.close();
    // Should reading the cut file crash, only the child dies, and inChild reports that.
    EXPECT_EQ(inChild([&]() -> QString {
                  Table t(TableId::Pol);
                  t.setDirectory(data.path());
                  t.open();
                  t.first();
                  // The file is cut and refilled in place, not replaced by another, so the table's
                  // open connection goes on looking at the same file.
                  QFile cut(path);
                  if (!cut.open(QIODevice::ReadWrite) || !cut.resize(0))
                      return "cannot cut the file";
                  try {
                      // Both outcomes are accepted, a row or a StoreError; what counts is that the
                      // table recovers afterwards.
                      t.next();
                  } catch (const StoreError&) {
                      // told; the table is no table at the moment
                  }
                  // Nothing has moved the position from the start, so the bytes land where they
                  // were. The flush hands them to the system before the table reads again.
                  if (cut.write(whole) != whole.size() || !cut.flush())
                      return "cannot write the file back";
                  // The second row by name is Борисов. Reaching it takes a fresh start and a step,
                  // so both must work on the restored file.
                  t.first();
                  t.next();
                  if (t.text("Name_pol") != QStringLiteral("Борисов"))
                      return "read " + t.text("Name_pol");
                  return {};
              }),
              "");
}

TEST(Files, mkdataMakesTheSixTablesAndDemoDirectories)
{
    KVITAL_FILES_ONLY();
    const QByteArray tool = KVITAL_MKDATA_PATH;
    QTemporaryDir tmp;
    // The folder does not exist yet; the tool has to make it, and its mode is checked below.
    const QString dir = tmp.filePath("Data");
    // QProcess::execute gives a negative number when the tool cannot start or crashes, so
    // comparing with 0 covers that too.
    EXPECT_EQ(QProcess::execute(QString::fromLocal8Bit(tool), {dir, "--demo"}), 0);
    // The firm's payments are the user's own: the folder and the tables are closed to others.
    const auto mode = [](const QString& path) {
        // Only the permission bits are kept. A path that cannot be examined gives -1, which equals
        // none of the expected modes.
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(dir), 0700);
    for (const auto& def : allTables())
        EXPECT_EQ(mode(QDir(dir).filePath(QLatin1String(def.file))), 0600) << def.file;
    Table pol(TableId::Pol);
    pol.setDirectory(dir);
    pol.open();
    EXPECT_GE(pol.recordCount(), 5);
    Table firma(TableId::Firma);
    firma.setDirectory(dir);
    firma.open();
    EXPECT_GE(firma.recordCount(), 2);
    for (firma.first(); !firma.eof(); firma.next())
        EXPECT_EQ(firma.text("BIK_pl").size(), 9);
    // The files SQLite makes beside a table while it writes take the table's mode.
    pol.first();
    pol.edit();
    pol.setText("Prim", QStringLiteral("другое"));
    pol.post();
    // Lists whatever is in the folder while pol and firma are still open, so that files SQLite
    // keeps beside the tables are checked along with them.
    for (const QString& f : QDir(dir).entryList(QDir::Files))
        EXPECT_EQ(mode(QDir(dir).filePath(f)), 0600) << f.toStdString();
    // A second run refuses to touch the files.
    QProcess again;
    // Started as an object and not with execute, because the text of its error output is needed.
    again.start(QString::fromLocal8Bit(tool), {dir});
    again.waitForFinished();
    EXPECT_NE(again.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(again.readAllStandardError()).contains("уже существует"));
    // The refused run must leave the files readable and at the current version.
    for (const auto& def : allTables())
        EXPECT_EQ(layoutVersion(QDir(dir).filePath(QLatin1String(def.file))), kLayoutVersion);
}

// --- files of the older layout -----------------------------------------------------------------

// The six tables as the first layout declared them: the fields of later versions left out, no
// version in the header.
void makeOldLayout(const QString& dir)
{
    // A copy on purpose: the fields are erased from it, while the shared definitions stay complete
    // for the rest of the program.
    for (TableDef def : allTables()) {
        std::erase_if(def.fields, [](const FieldDef& f) { return f.since > 0; });
        // The declarations come from the store's own generator, so only the fields differ from a
        // file made now. Nothing sets user_version, and SQLite starts it at 0.
        QByteArray sql = detail::createTableSql(def) + ";";
        for (const auto& ix : detail::createIndexSql(def))
            sql += ix.sql + ";";
        rawExec(QDir(dir).filePath(QLatin1String(def.file)), sql.constData());
    }
    const QString plat = QDir(dir).filePath("Plat.db");
    // The numbers run 3, 1, 2 against the order of storing, and one row has a NULL date and empty
    // texts, so the upgrade has something to mix up or lose.
    rawExec(plat, "INSERT INTO Plat (N_pp, Data, S, Name_pol, INN_pol, Naz) VALUES "
                  "(3, '2025-12-01', '100-00', 'Бета', '7707083893', 'за декабрь'),"
                  "(1, '2025-11-02', '25-50', 'Альфа', '7727406020', 'аренда'),"
                  "(2, NULL, '7', 'Гамма', '', '')");
    rawExec(QDir(dir).filePath("Pol.db"),
            "INSERT INTO Pol (Name_pol, INN_pol) VALUES ('Альфа', '7727406020')");
}

// Everything a file holds, to tell whether it was written.
QMap<QString, QByteArray> contents(const QString& dir)
{
    // Covers the table files only, not what SQLite may put beside them. A file that cannot be
    // opened gives empty bytes.
    QMap<QString, QByteArray> out;
    for (const auto& def : allTables()) {
        QFile f(QDir(dir).filePath(QLatin1String(def.file)));
        f.open(QIODevice::ReadOnly);
        out.insert(QLatin1String(def.file), f.readAll());
    }
    return out;
}

// Rows of a query on a bare connection, each row's columns joined by '|'.
QStringList rowsOf(const QString& path, const char* sql)
{
    // The key collation is not registered here, so the query must not sort or search by a column
    // that uses it.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    QStringList rows;
    // A query that cannot be prepared gives an empty list, the same as one without rows.
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        QStringList cols;
        // NULL and an empty text both become nothing between the bars: 1, NULL, 'a' gives "1||a".
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
        rows << cols.join(u'|');
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

TEST(Upgrade, olderFilesKeepRowsAndIndexesAndAreStampedOnce)
{
    KVITAL_FILES_ONLY();
    QTemporaryDir old;
    makeOldLayout(old.path());
    // The sql column holds each index's declaration as text, so the comparison catches a changed
    // column or collation and not just a lost name.
    const char* const indexSql = "SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                 "ORDER BY name";
    QMap<QString, QStringList> indexesBefore;
    for (const auto& def : allTables()) {
        const QString path = old.filePath(QLatin1String(def.file));
        EXPECT_EQ(layoutVersion(path), 0);
        indexesBefore.insert(path, rowsOf(path, indexSql));
    }
    const QStringList rowsBefore = rowsOf(old.filePath("Plat.db"), "SELECT * FROM Plat ORDER BY N");

    upgradeDataFiles(old.path());

    DataDir fresh;
    // Each file has one table besides sqlite_sequence, which SQLite adds for AUTOINCREMENT. The
    // inner query finds its name, so one statement serves all six files.
    const char* const columnsSql = "SELECT name, type FROM pragma_table_info((SELECT name FROM "
                                   "sqlite_master WHERE type = 'table' AND name <> "
                                   "'sqlite_sequence'))";
    // Counted by position because TableId follows the order of allTables, and the number gives the
    // matching file in the fresh folder.
    for (std::size_t i = 0; i < allTables().size(); ++i) {
        const TableDef& def = allTables()[i];
        const QString path = old.filePath(QLatin1String(def.file));
        EXPECT_EQ(layoutVersion(path), kLayoutVersion) << def.file;
        EXPECT_EQ(rowsOf(path, indexSql), indexesBefore.value(path)) << def.file;
        // The same fields, in the same order and of the same types, as a file made now.
        EXPECT_EQ(rowsOf(path, columnsSql), rowsOf(fresh.file(TableId(i)), columnsSql))
            << def.file;
        EXPECT_EQ(integrityOf(path), "ok") << def.file;
    }
    // Each old row whole, the new fields empty after it.
    QStringList rowsAfter = rowsOf(old.filePath("Plat.db"), "SELECT * FROM Plat ORDER BY N");
    ASSERT_EQ(rowsAfter.size(), rowsBefore.size());
    // Ten fields were added at the end of Plat, and each empty one adds one bar: a row ending in
    // "аренда" now ends in "аренда" and ten bars. Another field in Plat means another bar here.
    for (qsizetype i = 0; i < rowsAfter.size(); ++i)
        EXPECT_EQ(rowsAfter[i], rowsBefore[i] + QString(10, u'|'));

    Table plat(TableId::Plat);
    plat.setDirectory(old.path());
    plat.open();
    plat.setIndex("pl_n_pp");
    // By N_pp the rows are 1, 2, 3, hence Альфа, Гамма, Бета, though they were stored as 3, 1, 2.
    EXPECT_EQ(walk(plat, "Name_pol"), QStringList({"Альфа", "Гамма", "Бета"}));
    plat.first();
    plat.edit();
    plat.setText("KBK", "18201061201010000510");
    plat.post();
    // Closed before the snapshot, so that this table neither changes the bytes nor holds the file
    // while the upgrade runs again.
    plat.close();

    // A second start finds nothing to do and writes nothing.
    const auto before = contents(old.path());
    upgradeDataFiles(old.path());
    EXPECT_EQ(contents(old.path()), before);
}

// A file that cannot be brought up stops with the file and the reason named, and stays as it was.
struct RefusedCase
{
    const char* name;
    std::function<void(const QString& dir)> prepare; ///< run as the user of the scenario
    // A part of the message, looked for together with the full path of Plat.db.
    const char* reason;
};

TEST(Upgrade, refusedFilesAreNamedAndLeftAsTheyWere)
{
    const RefusedCase cases[] = {
        {"readOnlyFile",
         [](const QString& dir) {
             // The owner loses the right to write as well, so the case also works when the tests
             // run as an ordinary user.
             QFile::setPermissions(QDir(dir).filePath("Plat.db"), QFile::ReadOwner |
                                                                     QFile::ReadGroup |
                                                                     QFile::ReadOther);
         },
         "Файл доступен только для чтения."},
        {"readOnlyFolder",
         [](const QString& dir) {
             // The files can still be written, but SQLite cannot make a journal in the folder.
             QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                            QFile::ExeOther);
         },
         "доступна только для чтения."},
        {"newerVersion",
         [](const QString& dir) { rawExec(QDir(dir).filePath("Plat.db"), "PRAGMA user_version = 7"); },
         "создан более новой версией программы (формат 7"},
    };
    for (const auto& c : cases) {
        QTemporaryDir tmp;
        makeOldLayout(tmp.path());
        // QTemporaryDir lets only its owner in. Everything is opened to others first, so that a
        // run as nobody is stopped by what the case prepares and by nothing else.
        QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::WriteOther |
                                              QFile::ExeOther);
        for (const auto& def : allTables())
            QFile::setPermissions(tmp.filePath(QLatin1String(def.file)),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                      QFile::WriteOther);
        // Plat.db comes first: nothing is written.
        c.prepare(tmp.path());
        // Taken after prepare, since the newerVersion case changes Plat.db itself.
        const auto before = contents(tmp.path());
        auto scenario = [&]() -> QString {
            try {
                upgradeDataFiles(tmp.path());
                return "upgraded";
            } catch (const StoreError& e) {
                const QString shown = QDir::toNativeSeparators(tmp.filePath("Plat.db"));
                if (!e.message().contains(shown) || !e.message().contains(c.reason))
                    return e.message();
                return {};
            }
        };
        // The superuser writes any file: run the scenario as nobody.
        const QString got = ::geteuid() != 0 ? scenario() : inChild([&] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return QStringLiteral("cannot drop privileges");
            return scenario();
        });
        EXPECT_EQ(got, "") << c.name;
        const auto after = contents(tmp.path());
        // The two other tables show that the upgrade stops at the refused Plat.db and does not go
        // on to them.
        for (const char* file : {"Plat.db", "Plat_treb.db", "Plat_TrebPor.db"})
            EXPECT_EQ(after.value(file), before.value(file)) << c.name << " " << file;
        // Gives the owner the right to write again; without it the files in the folder could not
        // be deleted when tmp goes.
        QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(Upgrade, fileHeldByAnotherCopyIsRefused)
{
    QTemporaryDir tmp;
    makeOldLayout(tmp.path());
    const QString path = tmp.filePath("Pol.db");
    const auto before = contents(tmp.path());
    // Another copy of the program holds its tables shared while it runs.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    try {
        upgradeDataFiles(tmp.path());
        ADD_FAILURE() << "upgraded";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path)));
        EXPECT_TRUE(e.message().contains("занята другой программой")) << e.message().toStdString();
    }
    ::close(fd);
    // Only Pol.db is compared, as tables handled before it may already have been upgraded.
    EXPECT_EQ(contents(tmp.path()).value("Pol.db"), before.value("Pol.db"));
    // With the lock gone, the same call finishes the work, whatever the refused run had already
    // done.
    upgradeDataFiles(tmp.path());
    EXPECT_EQ(layoutVersion(path), kLayoutVersion);
}

} // namespace

