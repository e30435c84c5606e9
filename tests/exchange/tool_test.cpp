// kvital-bank as a script runs it: export, import, and the refusals with their exit status.
#include "exchangetest.h"

#include <QFile>
#include <QProcess>
#include <exchange/selection.h>

using exchangetest::DataDir;
using exchangetest::kPayerAccount;
using exchangetest::validDocument;

namespace {

// In the tests below status is 0 for a finished command, 1 for refused data or a bad date with the
// reason in err, and 2 when import is given no file.
struct Outcome
{
    int status;
    QString out, err;
};

Outcome bank(const QStringList& args)
{
    QProcess p;
    p.start(KVITAL_BANK, args);
    p.waitForFinished(30000);
    // Both streams are read after the wait and decoded with the local encoding, so the Russian
    // texts the tests look for depend on the tool writing in that encoding.
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

TEST(Tool, ExportThenImportElsewhere)
{
    DataDir from, to;
    from.add({exchangetest::dosSafe(validDocument(1, 2, "05.12.2026", "10.00")),
              exchangetest::dosSafe(validDocument(1, 1, "06.12.2026", "20.00"))});
    const QString file = from.dir.filePath("1c_to_kl.txt");
    const Outcome out = bank({"export", from.dir.path(), "--from", "01.12.2026", "--to",
                              "31.12.2026", "--account", kPayerAccount, "--encoding", "dos", file});
    ASSERT_EQ(out.status, 0) << out.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file has to declare its encoding itself: the import below is given just a directory and
    // a file name.
    EXPECT_TRUE(f.readAll().contains("=DOS\r\n"));

    const Outcome in = bank({"import", to.dir.path(), file});
    ASSERT_EQ(in.status, 0) << in.err.toStdString();
    EXPECT_TRUE(in.out.contains("Добавлено: 2")) << in.out.toStdString();
    auto t = to.open(1);
    // The target directory started empty, so two documents found for December are the two that
    // were imported.
    EXPECT_EQ(exchange::selectDocuments(*t, 1, {2026, 12, 1}, {2026, 12, 31}, kPayerAccount).size(),
              2u);
}

TEST(Tool, RefusesWithAReason)
{
    DataDir data;
    exchange::Document bad = validDocument(1, 3, "05.12.2026", "10.00");
    // Five digits where nine are expected. The document is stored all the same, so it is the
    // export that must catch it.
    bad.fields["BIK_pol"] = "12345";
    data.add({validDocument(1, 2, "05.12.2026", "10.00"), bad});
    const QString file = data.dir.filePath("out.txt");
    const QStringList exportArgs = {"export",     data.dir.path(), "--from",
                                    "01.12.2026", "--to",          "31.12.2026",
                                    "--account",  kPayerAccount,   file};

    Outcome r = bank(exportArgs);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("№ 3 от 05.12.2026, БИК банка получателя")) << r.err.toStdString();
    // One bad document stops the whole export before a file appears, so a script cannot pick up a
    // partial one.
    EXPECT_FALSE(QFile::exists(file));

    r = bank(exportArgs + QStringList{"--valid-only"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Выгружено документов: 1"));

    QFile broken(data.dir.filePath("broken.txt"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The second line has no "=", and the message must name it by number.
    broken.write("1CClientBankExchange\r\nVersion\r\n");
    broken.close();
    r = bank({"import", data.dir.path(), broken.fileName()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith("Строка 2:")) << r.err.toStdString();

    r = bank({"export", data.dir.path(), "--from", "1.12.26", "--to", "31.12.2026", "--account",
              kPayerAccount, file});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("Неверная дата")) << r.err.toStdString();
    // A missing argument has its own status, apart from the 1 of refused content.
    EXPECT_EQ(bank({"import", data.dir.path()}).status, 2);
}
