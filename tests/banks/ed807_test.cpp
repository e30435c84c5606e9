// Loading the BIK directory: the entries of a small ED807 file as Banks.db keeps them, the zip
// as published, the files that are refused with the old directory kept, and kvital-banks.

#include "../store/storetest.h"

#include <ed807file.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <banks/ed807.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <store/errors.h>
#include <store/schema.h>
#include <store/table.h>
#include <thread>
#include <zip.h>

namespace {

using testsupport::Ed807Entry;

// One entry for each case the loader tells apart: a closed account beside an open one, a branch
// with quotes in its name, a treasury account, a deleted participant, a restricted one and one
// without accounts. The tests rely on the count of six and take entries 0 and 1 by position, so a
// new entry belongs at the end and changes the expected totals.
std::vector<Ed807Entry> smallDirectory()
{
    return {
        {"044525101", "ПАО «Банк Северный»", "Москва", "20", "PSAC",
         {{"30101810000000000999", "CRSA", "ACDL", "2019-04-01"},
          {"30101810045250000101"}}},
        {"044525122", "Филиал \"Столичный\" ПАО «Уральский расчётный банк»", "Москва", "30",
         "PSAC", {{"30101810145250000122"}}},
        {"013601205", "ОТДЕЛЕНИЕ САМАРА БАНКА РОССИИ//УФК по Самарской области", "Самара", "52",
         "PSAC", {{"40102810545370000036", "UTRA"}}},
        {"044525777", "АО «Прежний банк»", "Москва", "20", "PSDL",
         {{"30101810045250000777", "CRSA", "ACDL", "2026-03-02"}}},
        {"046577555", "ООО «Банк Исетский»", "Екатеринбург", "20", "PSAC",
         {{"30101810165770000555"}}, "LWRS", "2026-11-20"},
        {"044525000", "ГУ Банка России по ЦФО", "Москва", "10", "PSAC", {}},
    };
}

// Builds the archive on disk, since libzip writes to a path here, and hands back its bytes. The
// temporary directory goes when the function returns, after the file has been read.
QByteArray zipOf(const QByteArray& xml, const char* name = "20261218_ED807_full.xml")
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("a.zip");
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // The final 0 means libzip neither copies nor frees the buffer. It is read only in
    // zip_close(), so xml has to live until then.
    zip_source_t* src = zip_source_buffer(z, xml.constData(), zip_uint64_t(xml.size()), 0);
    zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
    zip_close(z);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

class Banks : public ::testing::Test
{
protected:

    // Puts the file into the data directory itself and returns its full path. The same name
    // overwrites the earlier file, and the QFile closes, and so flushes, before the caller uses
    // the path.
    QString write(const QByteArray& bytes, const char* name)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    struct Row
    {
        QString name, tnp, nnp, ks, ptType, status, dateOut, rstr, rstrDate, edDate;
    };
    // Opens the table anew on each call and so sees what is stored, not what a loader holds in
    // memory. The result is keyed by BIK, and a null date becomes an empty string, which lets a
    // test compare it like any other text.
    std::map<QString, Row> rows()
    {
        store::Table t(store::TableId::Banks);
        t.setDirectory(dir.path());
        t.open();
        std::map<QString, Row> out;
        for (t.first(); !t.eof(); t.next())
            out[t.text("BIK")] = {t.text("NameP"),    t.text("Tnp"),    t.text("Nnp"),
                                  t.text("Ks"),       t.text("PtType"), t.text("Status"),
                                  t.isNull("Date_out") ? QString() : t.text("Date_out"),
                                  t.text("Rstr"),
                                  t.isNull("Rstr_date") ? QString() : t.text("Rstr_date"),
                                  t.text("Ed_date")};
        return out;
    }

    storetest::DataDir data; // the table files, or the tables on the server
    // Refers into data, so it has to be declared after it.
    QTemporaryDir& dir = data.dir;
};

TEST_F(Banks, theEntriesOfTheDirectoryAsAPaymentDocumentNeedsThem)
{
    const QString xml = write(testsupport::ed807Xml("2026-12-18", smallDirectory()), "d.xml");
    std::vector<qint64> seen;
    const banks::Summary s =
        banks::load(dir.path(), xml, [&](qint64 done, qint64 total) {
            // Progress may repeat or jump but must not pass the total; that it is reported at all
            // is checked after the load.
            EXPECT_LE(done, total);
            seen.push_back(done);
        });
    EXPECT_EQ(s.date, QDate(2026, 12, 18));
    // The deleted and the restricted entry are stored as well, so the two counts below are parts
    // of the six and not additions to it.
    EXPECT_EQ(s.taken, 6);
    EXPECT_EQ(s.deleted, 1);
    EXPECT_EQ(s.restricted, 1);
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(banks::reportText(s),
              QString::fromUtf8("Справочник БИК на 18.12.2026 загружен.\nЗаписей: 6, из них "
                                "исключённых участников: 1, с ограничениями: 1."));

    auto r = rows();
    // Checked first, because operator[] on the map would add an empty row for a missing BIK and
    // the failures below would mislead.
    ASSERT_EQ(r.size(), 6u);
    // Text out of windows-1251, the active account rather than the closed one.
    EXPECT_EQ(r["044525101"].name, QString::fromUtf8("ПАО «Банк Северный»"));
    EXPECT_EQ(r["044525101"].tnp, QString::fromUtf8("г"));
    EXPECT_EQ(r["044525101"].nnp, QString::fromUtf8("Москва"));
    EXPECT_EQ(r["044525101"].ks, "30101810045250000101");
    EXPECT_EQ(r["044525101"].status, "PSAC");
    EXPECT_EQ(r["044525101"].dateOut, "");
    EXPECT_EQ(r["044525101"].edDate, "18.12.2026");
    EXPECT_EQ(r["044525122"].name,
              QString::fromUtf8("Филиал \"Столичный\" ПАО «Уральский расчётный банк»"));
    EXPECT_EQ(r["044525122"].ptType, "30");
    EXPECT_EQ(r["013601205"].ks, "40102810545370000036") << "a treasury names its UTRA account";
    EXPECT_EQ(r["044525777"].status, "PSDL");
    // The file's 2026-03-02 comes back in the day-first form the tables use.
    EXPECT_EQ(r["044525777"].dateOut, "02.03.2026");
    EXPECT_EQ(r["044525777"].ks, "") << "its only account is closed";
    EXPECT_EQ(r["046577555"].rstr, "LWRS");
    EXPECT_EQ(r["046577555"].rstrDate, "20.11.2026");
    EXPECT_EQ(r["044525000"].ks, "");
    EXPECT_EQ(r["044525000"].name, QString::fromUtf8("ГУ Банка России по ЦФО"));
}

TEST_F(Banks, thePublishedZipIsReadAndReplacesTheWholeDirectory)
{
    // The directory to be replaced, dated a day earlier. The second load is measured against its
    // six rows.
    banks::load(dir.path(), write(testsupport::ed807Xml("2026-12-17", smallDirectory()), "a.xml"));
    std::vector<Ed807Entry> next{smallDirectory()[0]};
    next[0].name = QString::fromUtf8("ПАО «Банк Северный-2»");
    next.push_back({"044525999", "АО «Новый банк»", "Москва", "20", "PSAC", {}});
    next.push_back(smallDirectory()[1]);
    const QString zip = write(zipOf(testsupport::ed807Xml("2026-12-18", next)), "ed807.zip");
    // Meanwhile another program reads the old directory, whole.
    std::size_t seenMeanwhile = 0;
    // Reads the table from inside the running load. The six old rows must still be there, so the
    // replacement may become visible only when the load is complete.
    const banks::Summary s = banks::load(dir.path(), zip, [&](qint64, qint64) {
        seenMeanwhile = rows().size();
    });
    EXPECT_EQ(seenMeanwhile, 6u);
    EXPECT_EQ(s.taken, 3);
    EXPECT_EQ(s.date, QDate(2026, 12, 18));
    // Against the old directory: one new, one changed (the other as it was), four gone.
    EXPECT_TRUE(banks::reportText(s).endsWith(
        QString::fromUtf8("\nПротив прежнего справочника: новых 1, изменённых 1, выбывших 4.")))
        << banks::reportText(s).toStdString();
    auto r = rows();
    ASSERT_EQ(r.size(), 3u) << "what the new file lacks is gone";
    EXPECT_EQ(r["044525101"].name, QString::fromUtf8("ПАО «Банк Северный-2»"));
}

TEST_F(Banks, aFileThatIsNoWholeDirectoryIsRefusedAndTheOldOneStays)
{
    // Dated the 17th while the refused files carry the 18th, so the date in a row tells which
    // directory is in place.
    banks::load(dir.path(), write(testsupport::ed807Xml("2026-12-17", smallDirectory()), "a.xml"));
    const QByteArray good = testsupport::ed807Xml("2026-12-18", {smallDirectory()[0]});
    const QByteArray whole = testsupport::ed807Xml("2026-12-18", smallDirectory());
    // The last field is a part of the expected message, so each file has to be refused for its own
    // reason and not merely refused.
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    // The cut inside a tag ends three characters after the word "<Accounts", while the plain cut
    // takes two thirds of the file wherever that falls. A zip keeps its list of contents at the
    // end, so the first 300 bytes are an archive without one. "PKZ" begins like a zip but is none.
    const Case cases[] = {
        {"another message", testsupport::ed807Xml("2026-12-18", smallDirectory(),
                                                  "urn:cbr-ru:ed:v2.0", "ED101"),
         "не является справочником БИК"},
        {"not XML", QByteArray("PKZ\x01 something else entirely"), "не является справочником БИК"},
        {"wrong namespace",
         testsupport::ed807Xml("2026-12-18", smallDirectory(), "urn:cbr-ru:ed:v1.0"),
         "пространстве имён"},
        {"cut short", whole.left(whole.size() * 2 / 3), "обрывается"},
        {"cut inside a tag", whole.left(whole.indexOf("<Accounts", whole.size() / 2) + 12),
         "обрывается"},
        {"no entries", testsupport::ed807Xml("2026-12-18", {}), "нет ни одного БИК"},
        {"no date", QByteArray(good).replace("EDDate=\"2026-12-18\"", ""), "не указана его дата"},
        {"broken XML", QByteArray(whole).replace("</BICDirectoryEntry>", "</BICDirectory>"),
         "повреждён"},
        {"zip cut short", zipOf(whole).left(300), "повреждён"},
        {"zip without XML", zipOf(whole, "readme.txt"), "нет файла справочника"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The zips are written under this .xml name too, so their messages can only come from a
        // look at the content and not at the extension.
        const QString path = write(c.bytes, "bad.xml");
        try {
            banks::load(dir.path(), path);
            ADD_FAILURE() << "taken";
        } catch (const banks::ImportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.what();
        }
        // Read after each case, so a file that damaged the old directory is named by the trace.
        auto r = rows();
        EXPECT_EQ(r.size(), 6u);
        EXPECT_EQ(r["044525101"].edDate, "17.12.2026");
    }
}

// Another program writes the directory: the load waits for it, and refuses clearly when it
// keeps writing.
TEST_F(Banks, aLoadWaitsForAnotherWriterAndThenRefusesClearly)
{
    const QString xml = write(testsupport::ed807Xml("2026-12-18", smallDirectory()), "d.xml");
    // The other program's write, begun and not ended: a transaction on the table file, or one
    // on the server that holds the table as an insert does.
    sqlite3* other = nullptr;
    // Takes the lock without changing any data. BEGIN IMMEDIATE claims the write lock of the file
    // at once, where a plain BEGIN would wait for the first write; ROW EXCLUSIVE is the lock an
    // insert takes on the server.
    auto begin = [&] {
        if (data.server) {
            data.server->admin().run("BEGIN; LOCK TABLE \"Banks\" IN ROW EXCLUSIVE MODE");
            return;
        }
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath("Banks.db")).constData(), &other),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    // Each begin() needs one end(): it gives up the lock and, for a file, closes the connection
    // that begin() opened.
    auto end = [&] {
        if (data.server) {
            data.server->admin().run("ROLLBACK");
            return;
        }
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    };
    begin();
    try {
        // The lock is held throughout, so a short limit of 200 has to run out. The second load
        // gets 20000 and outlasts the 300 ms the other writer needs.
        banks::load(dir.path(), xml, {}, 200);
        ADD_FAILURE() << "loaded under another writer";
    } catch (const store::StoreError& e) {
        const char* busy = data.server ? "занята другими пользователями" : "занята другой программой";
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(busy))) << e.what();
    }
    end();
    // Nothing was loaded before in this test, so any row here would come from the refused load.
    EXPECT_TRUE(rows().empty());

    // The other program ends its write while the load waits.
    begin();
    // The main thread sets the connection in begin() before this thread starts and does not touch
    // it until the join, so the two never use it together.
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        end();
    });
    EXPECT_EQ(banks::load(dir.path(), xml, {}, 20000).taken, 6);
    ending.join();
    EXPECT_EQ(rows().size(), 6u);
}

TEST_F(Banks, theSchedulersToolReportsOnStdoutAndRefusesOnStderr)
{
    const QString banksTool = QString::fromLocal8Bit(KVITAL_BANKS_PATH);
    QProcess p;
    p.start(banksTool, {dir.path(), write(zipOf(testsupport::ed807Xml("2026-12-18",
                                                                      smallDirectory())),
                                          "d.zip")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardOutput())
                    .startsWith(QString::fromUtf8("Справочник БИК на 18.12.2026 загружен.")));
    // A successful run leaves stderr empty, so output there can be taken as a sign of failure.
    EXPECT_EQ(p.readAllStandardError(), "");

    // The refusal is the reverse of the first run: exit code 1, nothing on stdout and the reason
    // on stderr. The six rows of the first run must survive it.
    p.start(banksTool, {dir.path(), write("<html/>", "page.xml")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardOutput(), "");
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError())
                    .contains(QString::fromUtf8("не является справочником БИК")));
    EXPECT_EQ(rows().size(), 6u);
}

TEST(BanksFile, mkdataMakesTheDemoDirectoryAndAddsBanksToAnOlderFolder)
{
    KVITAL_FILES_ONLY();
    const QString mkdata = QString::fromLocal8Bit(KVITAL_MKDATA_PATH);
    QTemporaryDir tmp;
    ASSERT_EQ(QProcess::execute(mkdata, {tmp.path(), "--demo"}), 0);
    {
        // Both tables live in this block only, so they are gone before Banks.db is removed below.
        store::Table firma(store::TableId::Firma), banks(store::TableId::Banks);
        firma.setDirectory(tmp.path());
        banks.setDirectory(tmp.path());
        firma.open();
        banks.open();
        // Every demo payer's bank stands in the demo directory with the same details.
        for (firma.first(); !firma.eof(); firma.next()) {
            // The nearest entry need not be the one asked for; the comparison of the BIK that
            // follows makes sure it was an exact hit.
            banks.findNearest(firma.text("BIK_pl"));
            EXPECT_EQ(banks.text("BIK"), firma.text("BIK_pl"));
            EXPECT_EQ(banks.text("Ks"), firma.text("SchBank_pl"));
            // The payer keeps the bank as one text, put together from three columns: «Банк», "г"
            // and "Москва" give «Банк», г. Москва.
            EXPECT_EQ(banks.text("NameP") + ", " + banks.text("Tnp") + ". " + banks.text("Nnp"),
                      firma.text("NameBank_pl"));
        }
    }
    // A folder of the six tables without the directory gets just Banks.db.
    ASSERT_TRUE(QFile::remove(QDir(tmp.path()).filePath("Banks.db")));
    // Run without --demo on the folder that still holds the other tables. The second such run
    // finds Banks.db in place too and ends with 1.
    EXPECT_EQ(QProcess::execute(mkdata, {tmp.path()}), 0);
    EXPECT_TRUE(QFileInfo::exists(QDir(tmp.path()).filePath("Banks.db")));
    EXPECT_EQ(QProcess::execute(mkdata, {tmp.path()}), 1) << "nothing left to make";
}

} // namespace
