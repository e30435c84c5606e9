// Bringing Paradox tables across: all six tables field for field, the records left out and why,
// the refusals that write nothing, and a second import with and without --append.
#include "paradoxfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <import/importer.h>
#include <import/layout.h>
#include <store/table.h>
extern "C" {
#include <paradox.h>
}

// gtest finds this printer by argument-dependent lookup, so it has to stand in the global
// namespace with QString, not in the unnamed one below.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using paradoxfiles::Field;
using paradoxfiles::Row;
using store::TableId;

// The order matters: the first test pairs this array by index with its list of code pages.
const TableId kAll[] = {TableId::Plat,  TableId::PlatTreb, TableId::PlatTrebPor,
                        TableId::Firma, TableId::Pol,      TableId::Nazn};

QString fileOf(TableId id)
{
    return QLatin1String(store::tableDef(id).file);
}

/// A value for each field of a row, Cyrillic, memo texts with line breaks and longer than the
/// whole record; in the second row the dates that may be empty are.
Row sampleRow(const std::vector<Field>& fields, int row)
{
    // Every character used below exists in both code pages 866 and 1251 as one byte, so a row can
    // be written in either, and a length in characters is also a length in bytes.
    Row r;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        switch (f.type) {
        case pxfAutoInc:
            // Rows 0, 1 and 2 get 10, 20 and 30. The append test relies on 20 being the highest
            // number of two rows.
            r[f.name] = qlonglong(10 * (row + 1));
            break;
        case pxfLong:
            r[f.name] = qlonglong(100 + row);
            break;
        case pxfDate:
            // In row 0 field 2 gets 28.03.2019: month 1 + 2 % 12, day 28 - 0. Counting down from
            // 28 keeps the day valid in every month, for up to 28 rows. A date left out gets no
            // key at all, which the writer stores as null.
            if (row == 0 || f.name == QLatin1String("Data"))
                r[f.name] = QDate(2019 + row, 1 + int(i) % 12, 28 - row);
            break;
        case pxfAlpha:
            r[f.name] = QStringLiteral("Ёлка №%1 %2 ООО \"Щит\"").arg(row).arg(f.name).left(f.length);
            break;
        case pxfMemoBLOb:
            // For Naz one repeat is 52 characters, line break included, which makes 1560 in the
            // first row and 4680 in later ones.
            r[f.name] = QStringLiteral("Оплата по счёту %1, строка первая;\r\nвторая строка. ")
                            .arg(f.name)
                            .repeated(row == 0 ? 30 : 90);
            break;
        }
    }
    // Replaces the generic value from the loop with an amount that has a decimal comma, and only
    // if the layout has the field, so that no stray key is added.
    if (r.count(QStringLiteral("S")))
        r[QStringLiteral("S")] = row == 0 ? QStringLiteral("1234,56") : QStringLiteral("900");
    if (r.count(QStringLiteral("S_op")))
        r[QStringLiteral("S_op")] = QStringLiteral("10,5");
    return r;
}

/// What our table shows for a sample value.
QString expectedText(const QString& field, const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    QString s = v.toString();
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Asks the import module itself which fields are amounts: where it says yes, 1234,56 is
    // awaited as 1234.56; other texts keep their commas.
    if (import::isAmountField(field.toLatin1().constData()))
        s.replace(u',', u'.');
    return s;
}

// The folders of one test, removed together with tmp. Only the old folder is made here; data is
// just a path, so that tests can see whether the import creates it.
struct Folders
{
    // Has to be declared first: members are initialised in order of declaration, and both paths
    // below are built from it.
    QTemporaryDir tmp;
    QString paradox = tmp.filePath(QStringLiteral("old"));
    QString data = tmp.filePath(QStringLiteral("Data"));
    Folders() { QDir().mkpath(paradox); }

    // Builds the table in memory only, so that a test can alter its fields or rows before write
    // puts it on disk.
    paradoxfiles::Table table(TableId id, int rows, int codePage = 1251)
    {
        paradoxfiles::Table t;
        t.fields = paradoxfiles::layoutOf(id);
        t.codePage = codePage;
        for (int r = 0; r < rows; ++r)
            t.rows.push_back(sampleRow(t.fields, r));
        return t;
    }
    void write(TableId id, const paradoxfiles::Table& t)
    {
        paradoxfiles::write(paradox, fileOf(id), t);
    }
    int rowCount(TableId id) const
    {
        // A newly opened table shows what the data folder really holds, whatever the import
        // reported.
        store::Table t(id);
        t.setDirectory(data);
        t.open();
        return t.recordCount();
    }
};

/// Every field of every stored row, in the primary order, against the rows written.
void expectStored(const QString& dir, TableId id, const std::vector<Row>& rows)
{
    store::Table t(id);
    t.setDirectory(dir);
    t.open();
    t.setIndex(QString());
    // Rows are matched by position, so the caller lists them in key order. A wrong count ends this
    // helper but not the calling test.
    ASSERT_EQ(t.recordCount(), int(rows.size())) << fileOf(id).toStdString();
    t.first();
    for (const Row& row : rows) {
        for (const auto& [field, value] : row)
            EXPECT_EQ(t.text(field), expectedText(field, value))
                << fileOf(id).toStdString() << "." << field.toStdString();
        t.next();
    }
}

TEST(Import, BringsEverySixTablesAcrossFieldForField)
{
    Folders f;
    // 866 and 1251 as the headers say; the demand-orders' header says nothing.
    const int codePages[] = {866, 1251, 0, 1251, 866, 1251};
    std::map<TableId, paradoxfiles::Table> written;
    for (std::size_t i = 0; i < std::size(kAll); ++i) {
        // Kept for the comparison after the import. Code page 0 goes into the third table's header
        // as it is, while the writer encodes the text in windows-1251, so the import has to arrive
        // at that encoding by itself.
        written[kAll[i]] = f.table(kAll[i], 2, codePages[i]);
        f.write(kAll[i], written[kAll[i]]);
    }
    // Names as another system may have spelled them.
    QFile::rename(QDir(f.paradox).filePath("Pol.db"), QDir(f.paradox).filePath("POL.DB"));

    const import::ImportResult result = import::importParadox(f.paradox, f.data);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    for (const import::TableReport& t : result.tables) {
        EXPECT_EQ(t.read, 2) << t.file.toStdString();
        EXPECT_EQ(t.written, 2) << t.file.toStdString();
        EXPECT_TRUE(t.skipped.isEmpty() && t.renumbered.isEmpty()) << t.file.toStdString();
    }
    for (TableId id : kAll)
        expectStored(f.data, id, written[id].rows);
    // The folder made for them is the user's alone, as kvital-mkdata makes it.
    EXPECT_EQ(QFile::permissions(f.data) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(QFile::permissions(QDir(f.data).filePath("Plat.db")) & QFile::ReadOther, 0);
    EXPECT_TRUE(import::reportText(result).contains(
        QStringLiteral("Plat.db: прочитано 2, записано 2, пропущено 0.")));
}

TEST(Import, LeavesOutRecordsItCannotReadAndSaysWhy)
{
    Folders f;
    paradoxfiles::Table plat = f.table(TableId::Plat, 3);
    for (const char* memo : {"S_p", "Naz"}) {
        // A missing key is written as a null memo, so the first and third records need nothing
        // from the memo file and only the second depends on it.
        plat.rows[0].erase(QLatin1String(memo));
        plat.rows[2].erase(QLatin1String(memo));
    }
    // The writer stores a plain number as the raw day count, which no QDate conversion limits.
    plat.rows[2][QStringLiteral("Data")] = qlonglong(5000000); // past the year 9999
    f.write(TableId::Plat, plat);
    // The memo file cut after its header: the second record's texts are gone.
    QFile mb(QDir(f.paradox).filePath("Plat.MB"));
    ASSERT_TRUE(mb.resize(4096));

    const import::ImportResult result = import::importParadox(f.paradox, f.data);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const import::TableReport& r = result.tables.front();
    // Records left out count as read too: 3 read, 1 written, 2 skipped. The messages number
    // records from 1, so rows[1] is reported as record 2.
    EXPECT_EQ(r.read, 3);
    EXPECT_EQ(r.written, 1);
    ASSERT_EQ(r.skipped.size(), 2);
    EXPECT_TRUE(r.skipped[0].startsWith("Запись 2 пропущена: текст поля S_p не читается"))
        << r.skipped[0].toStdString();
    EXPECT_EQ(r.skipped[1], "Запись 3 пропущена: дата в поле Data вне допустимых пределов.");
    expectStored(f.data, TableId::Plat, {plat.rows[0]});
}

TEST(Import, AScrambledMemoFileCostsRowsNotTheProgram)
{
    Folders f;
    f.write(TableId::Plat, f.table(TableId::Plat, 6));
    QFile mb(QDir(f.paradox).filePath("Plat.MB"));
    ASSERT_TRUE(mb.open(QIODevice::ReadWrite));
    QByteArray bytes = mb.readAll();
    // The first 4096 bytes stay whole; after them bytes 4096, 4103, 4110 and so on change. XOR
    // with a non-zero value alters each byte it touches.
    for (qsizetype i = 4096; i < bytes.size(); i += 7)
        bytes[i] = char(bytes[i] ^ 0x5a); // block types, slot tables, lengths and texts alike
    mb.seek(0);
    mb.write(bytes);
    mb.close();

    const import::ImportResult result = import::importParadox(f.paradox, f.data);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const import::TableReport& r = result.tables.front();
    EXPECT_EQ(r.read, 6);
    // Which records survive is left open. Only the balance is fixed: each of the six is either
    // written or reported as skipped, and the table on disk agrees with the report.
    EXPECT_EQ(r.written + r.skipped.size(), 6);
    EXPECT_EQ(f.rowCount(TableId::Plat), r.written);
    EXPECT_GT(r.skipped.size(), 0);
}

TEST(Import, RefusesWithoutWritingAnything)
{
    struct Case
    {
        const char* what;
        std::function<void(Folders&)> make;
        QString named;
    };
    // The fields change after the rows were sampled. The writer looks values up by field name, so
    // the added Okpo becomes null and the values of a removed field are ignored. The change is
    // captured by copy because the returned function outlives this call.
    const auto firmaWith = [](std::function<void(std::vector<Field>&)> change) {
        return [change](Folders& f) {
            paradoxfiles::Table t = f.table(TableId::Firma, 1);
            change(t.fields);
            f.write(TableId::Firma, t);
        };
    };
    const Case cases[] = {
        {"not a Paradox file",
         [](Folders& f) {
             QFile file(QDir(f.paradox).filePath("Plat.db"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("N;N_pp;Data\n1;2;3\n");
         },
         "Plat.db не является таблицей Paradox"},
        {"an unexpected field",
         firmaWith([](std::vector<Field>& fields) { fields.push_back({"Okpo", pxfAlpha, 10}); }),
         "есть поле Okpo"},
        {"a missing field",
         firmaWith([](std::vector<Field>& fields) { fields.erase(fields.begin() + 2); }),
         "нет поля INN_pl"},
        {"a field of another type",
         firmaWith([](std::vector<Field>& fields) { fields[1] = {"Name_pl", pxfDate, 4}; }),
         "Поле Name_pl таблицы Firma.db имеет тип «дата», а должно быть: текст."},
        {"no memo file",
         [](Folders& f) {
             f.write(TableId::Plat, f.table(TableId::Plat, 1));
             QFile::remove(QDir(f.paradox).filePath("Plat.MB"));
         },
         "нет файла длинных текстов Plat.MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New folders for each case, so that no table of an earlier one can cause the refusal.
        Folders f;
        f.write(TableId::Pol, f.table(TableId::Pol, 1)); // a good table beside the bad one
        c.make(f);
        const import::ImportResult result = import::importParadox(f.paradox, f.data);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.error.contains(c.named)) << result.error.toStdString();
        EXPECT_TRUE(result.error.endsWith("Ничего не записано.")) << result.error.toStdString();
        // Pol was good and still must not arrive: one bad table has to stop the import before even
        // the data folder is made.
        EXPECT_FALSE(QFileInfo::exists(f.data));
    }
}

TEST(Import, RefusesAFolderWhoseTablesLieOnAServer)
{
    Folders f;
    f.write(TableId::Nazn, f.table(TableId::Nazn, 1));
    // The data folder has to exist beforehand here, to hold the configuration that sends the
    // tables to a server.
    QDir().mkpath(f.data);
    QFile conf(QDir(f.data).filePath("kvital.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("host=db.example dbname=kvital\n");
    conf.close();
    const import::ImportResult result = import::importParadox(f.paradox, f.data);
    EXPECT_TRUE(result.error.contains("лежат на сервере базы данных")) << result.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(f.data).filePath("Nazn.db")));
}

TEST(Import, SecondImportIsRefusedWithoutAppendAndRenumbersWithIt)
{
    Folders f;
    const paradoxfiles::Table plat = f.table(TableId::Plat, 2);
    f.write(TableId::Plat, plat);
    f.write(TableId::Nazn, f.table(TableId::Nazn, 1));
    ASSERT_TRUE(import::importParadox(f.paradox, f.data).ok());

    // Exit codes, output streams and the --append option belong to the command-line program, so it
    // runs as a process of its own. One QProcess can serve both runs because the first has
    // finished before the second starts.
    QProcess cli;
    cli.start(QStringLiteral(KVITAL_IMPORT_PATH), {f.paradox, f.data});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(cli.readAllStandardError());
    EXPECT_TRUE(said.contains("таблицы Plat.db, Nazn.db уже содержат записи")) << said.toStdString();
    EXPECT_TRUE(said.contains("--append")) << said.toStdString();
    EXPECT_EQ(f.rowCount(TableId::Plat), 2);

    cli.start(QStringLiteral(KVITAL_IMPORT_PATH), {f.paradox, f.data, "--append"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QString report = QString::fromLocal8Bit(cli.readAllStandardOutput());
    // The highest number in the table is 20, so the incoming 10 and 20, both taken, become 21 and
    // 22. The Nazn record is a duplicate and is left out, yet the exit code stays 0.
    EXPECT_TRUE(report.contains("Plat.db: прочитано 2, записано 2, пропущено 0.\n"
                                "  Запись 1: N 10 уже занят, записана под номером 21.\n"
                                "  Запись 2: N 20 уже занят, записана под номером 22.\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Nazn.db: прочитано 1, записано 0, пропущено 1.\n"
                                "  Запись 1 пропущена: такая запись уже есть в таблице."))
        << report.toStdString();
    // The renumbered rows hold the same fields but N.
    std::vector<Row> twice = plat.rows;
    // The copies follow the originals, giving 10, 20, 21, 22, the order in which expectStored
    // walks the table.
    twice.insert(twice.end(), plat.rows.begin(), plat.rows.end());
    twice[2][QStringLiteral("N")] = qlonglong(21);
    twice[3][QStringLiteral("N")] = qlonglong(22);
    expectStored(f.data, TableId::Plat, twice);
}

} // namespace
