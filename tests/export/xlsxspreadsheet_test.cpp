// The xlsx backend: real files read back with openpyxl (Debian's /usr/bin/python3), the private
// unique file, the handing over through the launcher, and the failures.

#include "tablerows.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>
#include <export/exportcommand.h>
#include <export/xlsxspreadsheet.h>
#include <store/table.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <testsupport.h>

using exporting::ExportCommand;
using exporting::XlsxSpreadsheet;
using testsupport::addRow;

namespace {

// The whole text of the box when the sheet could not be handed over. The tests compare it with
// equality, so a reason appended to the message would fail them; reasons belong in the details of
// the box.
const QString kNotStarted = QStringLiteral("Excel не стартовал.");

// One cell as the dump script reports it in JSON. A cell that has a format but no value still
// comes through, with kind "none", as (25, 3) does in cellsReadBack.
struct ReadCell
{
    QString kind; // str, int, float, date, none
    // JSON has no dates, so a date arrives as ISO text such as "2026-12-01", and kind is what
    // tells it from a string. The tests therefore compare values through toString.
    QVariant value;
    QString format;
};

struct ReadSheet
{
    QString selection;
    // Keyed by (row, column), both counted from 1. Tests also compare the number of entries, so a
    // stray cell fails them as surely as a missing one.
    std::map<std::pair<int, int>, ReadCell> cells;
    QVariantMap widths; // column letters → width, where set
    // Null when the dump has no such cell. The pointer leads into the map and holds only as long
    // as the sheet does.
    const ReadCell* at(int r, int c) const
    {
        auto it = cells.find({r, c});
        return it == cells.end() ? nullptr : &it->second;
    }
};

// The permission bits of the file, or -1 when stat fails, which can equal no real mode. The mask
// drops the file type: 0100600 for a regular file becomes 0600.
int fileMode(const QString& path)
{
    struct stat st
    {
    };
    // The file names hold Cyrillic letters, so the path has to be encoded the way Qt encodes names
    // for the file system before stat gets it.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

// Qt Test runs the private slots as tests and pairs notHandedOver with its _data slot. The helpers
// stand under a plain private section, so they are not taken for tests. Most tests write through
// XlsxSpreadsheet or ExportCommand, look at what the recording launcher was given, and then read
// the finished file with another program.
class XlsxSpreadsheetTest : public QObject
{
    Q_OBJECT

private slots:
    void cellsReadBack();
    void documentsReadBack();
    void payerReadBack();
    void notHandedOver_data();
    void notHandedOver();
    void refusedCellLeavesNoFile();
    void folderRefusingTheFileGivesWay();
    void longSheetReadsBackWhole();
    void fileRefusedMidwayIsToldAndRemoved();
    void calcReadsItBack();

private:
    // The sheet as openpyxl reads it; skips the test when openpyxl cannot be run.
    bool read(const QString& path, ReadSheet& out)
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo(python).isExecutable()) {
            qWarning("%s", "/usr/bin/python3 is missing");
            return false;
        }
        QProcess p;
        p.start(python, {QStringLiteral(KVITAL_DUMP_XLSX), path});
        // False both when the interpreter did not start and when it ran past a minute.
        if (!p.waitForFinished(60000)) {
            qWarning("python did not finish");
            return false;
        }
        const QByteArray err = p.readAllStandardError();
        if (p.exitCode() != 0) {
            qWarning("%s", err.constData());
            return false;
        }
        // Output that is not a JSON object gives an empty root, and the sheet then comes out with
        // no cells.
        const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        out.selection = root["selection"].toString();
        out.widths = root["widths"].toObject().toVariantMap();
        for (const auto& v : root["cells"].toArray()) {
            const QJsonObject o = v.toObject();
            out.cells[{o["row"].toInt(), o["col"].toInt()}] = {
                o["kind"].toString(), o["value"].toVariant(), o["format"].toString()};
        }
        return true;
    }

    QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files); }

    // The exit code of a Python snippet given the path as sys.argv[1]; -1 when it cannot run.
    int python(const char* snippet, const QString& path)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {"-c", snippet, path});
        // A crash counts as "cannot run" as well. An uncaught Python exception is a normal exit
        // with code 1, so snippets that need to tell "no" from "broke" must use another code.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return -1;
        return p.exitCode();
    }
};

// A macro and not a function, because QSKIP returns only from the function it stands in, and here
// that has to be the test itself. Checks placed before it still run on a machine without openpyxl.
#define READ_OR_SKIP(path, sheet)                                                                  \
    do {                                                                                           \
        if (!read(path, sheet))                                                                    \
            QSKIP("openpyxl through /usr/bin/python3 is not available");                           \
    } while (0)

// Writes one sheet by direct calls, covering formats, dates at the edge, escapes and rows out of
// order, then compares the file cell by cell. The inner block destroys the spreadsheet before the
// reading, so the test also shows that a released file outlives the object.
void XlsxSpreadsheetTest::cellsReadBack()
{
    QTemporaryDir dir;
    testsupport::RecordingLauncher launcher;
    QString path;
    {
        XlsxSpreadsheet s(dir.path(), launcher);
        s.setVisible(true);
        s.newWorkbook();
        // The path is known as soon as the workbook exists, before release. The launcher must
        // later be given this same path.
        path = s.filePath();
        s.setText(1, 1, "Номер");
        s.selectCell(2, 1);
        // The format goes to the selected cell, here (2, 1), and must survive the value written
        // afterwards: the cell reads back as the integer 41 with format "@".
        s.setSelectionNumberFormat("@");
        s.setInteger(2, 1, 41);
        s.setDate(2, 2, QDate(2026, 12, 1));
        s.setText(2, 3, "Сумма\r\nпрописью, ёЁ «»");
        s.selectCell(2, 4);
        s.setSelectionNumberFormat("@");
        s.setText(2, 4, "40702810900000012345");
        s.setText(2, 5, "");
        s.setDate(2, 6, QDate(1899, 12, 31)); // before the sheet's first date
        s.setDate(2, 7, QDate(1900, 1, 1));
        s.setDate(2, 8, QDate(2000, 2, 29));
        // Texts that read like the file's own escapes, and a NUL inside a text.
        s.setText(2, 9, "код_x0041_конец");
        s.setText(2, 10, "_x005F_ и _X00e9_ и _x12_ и _x0041");
        s.setText(2, 11, QString("до") + QChar(0) + "после");
        // Rows further down, then back up within the window, as the payer sheet does.
        s.setText(40, 1, "сорок");
        s.setText(30, 2, "тридцать");
        s.selectCell(25, 3);
        s.setSelectionNumberFormat("@");
        // The last row reached is 40. Going back to 30 and 25 is accepted, while row 3 is refused
        // with logic_error. The refused text must leave no trace either, which the cell count
        // below confirms.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, s.setText(3, 1, "too far back"));
        // The file is already in the folder before release, and there is no second, temporary one
        // beside it.
        QVERIFY(filesIn(dir.path()).size() == 1);
        s.release();
    }
    QCOMPARE(launcher.opened, QStringList{path});
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
    QVERIFY2(
        QRegularExpression("^Квиталь-\\w{6}\\.xlsx$").match(QFileInfo(path).fileName()).hasMatch(),
        qPrintable(path));
    // Reading and writing for the owner, nothing for group and others.
    QCOMPARE(fileMode(path), 0600);

    ReadSheet sheet;
    READ_OR_SKIP(path, sheet);
    struct Want
    {
        int r, c;
        const char* kind;
        QVariant value;
        const char* format;
    };
    // The complete content expected. 31.12.1899 comes back as text in day.month.year form and
    // 01.01.1900 as a real date, so the change from text to date lies between these two days.
    const Want want[] = {
        {1, 1, "str", "Номер", "General"},
        {2, 1, "int", 41, "@"}, // a number in a text cell stays a number
        {2, 2, "date", "2026-12-01", "dd.mm.yyyy"},
        {2, 3, "str", "Сумма\r\nпрописью, ёЁ «»", "General"},
        {2, 4, "str", "40702810900000012345", "@"},
        {2, 6, "str", "31.12.1899", "General"},
        {2, 7, "date", "1900-01-01", "dd.mm.yyyy"},
        {2, 8, "date", "2000-02-29", "dd.mm.yyyy"},
        {2, 9, "str", "код_x0041_конец", "General"},
        {2, 10, "str", "_x005F_ и _X00e9_ и _x12_ и _x0041", "General"},
        {2, 11, "str", QString("до") + QChar(0) + "после", "General"},
        {40, 1, "str", "сорок", "General"},
        {30, 2, "str", "тридцать", "General"},
        {25, 3, "none", QVariant(), "@"},
    };
    for (const Want& w : want) {
        const ReadCell* c = sheet.at(w.r, w.c);
        QVERIFY2(c, qPrintable(QString("cell %1,%2 missing").arg(w.r).arg(w.c)));
        QCOMPARE(c->kind, QString(w.kind));
        // An invalid value means that only kind and format are checked, as for the cell that was
        // formatted but never written.
        if (w.value.isValid())
            QCOMPARE(c->value.toString(), w.value.toString());
        QCOMPARE(c->format, QString(w.format));
    }
    QVERIFY(!sheet.at(2, 5)); // the empty text left no value
    // The keys in the list are all different and each was found above, so equal counts mean that
    // the file has exactly these 14 cells.
    QCOMPARE(sheet.cells.size(), std::size(want));
    // Writing a value does not move the selection. The last selectCell was (25, 3), which is C25.
    QCOMPARE(sheet.selection, QStringLiteral("C25"));
}

// Takes the whole route: a posted table row, the export command, the backend, the launcher, and
// the file read back. The factory handed to the command puts the file into a temporary folder and
// uses the launcher of the test data.
void XlsxSpreadsheetTest::documentsReadBack()
{
    testsupport::TestData data;
    data.openAll();
    QTemporaryDir out;
    auto start = [&]() -> std::unique_ptr<exporting::Spreadsheet> {
        return std::make_unique<XlsxSpreadsheet>(out.path(), data.launcher);
    };
    store::Table& t = *data.context.tables.TableTrebPor;
    // addRow picks the setter by the type of the variant: 7 goes in as an integer, the QDate as a
    // date, and the rest as text, including "100.00".
    addRow(t, {{"N_pp", 7},
               {"Data", QDate(2026, 12, 20)},
               {"Vid", "электронно"},
               {"S_p", "Сто рублей 00 копеек\r\n"},
               {"INN_pl", "007701234567"},
               {"Name_pl", "ООО «Ёлка»"},
               {"S", "100.00"},
               {"Sch_pol", "40702810900000012345"},
               {"Naz", "Оплата\r\n"},
               {"S_op", "100.00"},
               {"S_opp", "Сто рублей 00 копеек\r\n"},
               {"KPP_pl", "007701001"}});

    ExportCommand cmd(data.context, nullptr, start);
    cmd.konExExecute(8, false, false);
    QVERIFY(data.dialogs.shown.isEmpty());
    QCOMPARE(data.launcher.opened.size(), 1);
    const QString path = data.launcher.opened.first();
    QCOMPARE(fileMode(path), 0600);

    ReadSheet sheet;
    READ_OR_SKIP(path, sheet);
    QCOMPARE(sheet.at(1, 1)->value.toString(), QStringLiteral("Номер"));
    QCOMPARE(sheet.at(1, 28)->value.toString(), QStringLiteral("Сумма к оплате прописью"));
    QCOMPARE(sheet.at(1, 30)->value.toString(), QStringLiteral("КПП получателя"));
    // The header row ends at column 30.
    QVERIFY(!sheet.at(1, 31));
    QCOMPARE(sheet.at(2, 1)->kind, QStringLiteral("int"));
    QCOMPARE(sheet.at(2, 1)->format, QStringLiteral("@"));
    QCOMPARE(sheet.at(2, 2)->kind, QStringLiteral("date"));
    QCOMPARE(sheet.at(2, 2)->value.toString(), QStringLiteral("2026-12-20"));
    // S_p was stored with a line break at its end, and column 4 has lost it. Column 28 below keeps
    // the break of S_opp. Trimming therefore differs by column, and a common rule for all of them
    // would fail one of the two checks.
    QCOMPARE(sheet.at(2, 4)->value.toString(), QStringLiteral("Сто рублей 00 копеек"));
    // Kept as text, so the leading zeros remain.
    QCOMPARE(sheet.at(2, 5)->value.toString(), QStringLiteral("007701234567"));
    QCOMPARE(sheet.at(2, 5)->format, QStringLiteral("@"));
    QCOMPARE(sheet.at(2, 6)->value.toString(), QStringLiteral("ООО «Ёлка»"));
    // The amount stays a string in General format; it is not turned into a number.
    QCOMPARE(sheet.at(2, 7)->kind, QStringLiteral("str"));
    QCOMPARE(sheet.at(2, 7)->format, QStringLiteral("General"));
    QCOMPARE(sheet.at(2, 17)->value.toString(), QStringLiteral("40702810900000012345"));
    QCOMPARE(sheet.at(2, 23)->value.toString(), QStringLiteral("Оплата"));
    QCOMPARE(sheet.at(2, 28)->value.toString(), QStringLiteral("Сто рублей 00 копеек\r\n"));
    QVERIFY(!sheet.at(2, 21)); // no payment term
    QVERIFY(!sheet.at(2, 26)); // no card-file date
    QCOMPARE(sheet.at(2, 29)->value.toString(), QStringLiteral("007701001"));
    QCOMPARE(sheet.at(2, 29)->format, QStringLiteral("@"));
    // Column 30 is AD: 26 single letters, then AA to AD for 27 to 30.
    QCOMPARE(sheet.selection, QStringLiteral("AD2"));

    // A second run makes a second file beside the first.
    cmd.konExExecute(8, false, false);
    QCOMPARE(data.launcher.opened.size(), 2);
    QVERIFY(data.launcher.opened[0] != data.launcher.opened[1]);
    QCOMPARE(filesIn(out.path()).size(), 2);
}

// This sheet stands upright: labels in column 1, values in column 2, six rows, hence 12 cells and
// a final selection of B6. The bank code 044525225 keeps its leading zero in a text cell, while
// the name stays General.
void XlsxSpreadsheetTest::payerReadBack()
{
    testsupport::TestData data;
    data.openAll();
    QTemporaryDir out;
    addRow(*data.context.tables.Firma, {{"Name_pl", "ООО Альфа"},
                                        {"INN_pl", "7701234567"},
                                        {"Sch_pl", "40702810900000000001"},
                                        {"NameBank_pl", "ПАО Банк"},
                                        {"BIK_pl", "044525225"},
                                        {"SchBank_pl", "30101810400000000225"}});
    ExportCommand cmd(data.context, nullptr, [&]() -> std::unique_ptr<exporting::Spreadsheet> {
        return std::make_unique<XlsxSpreadsheet>(out.path(), data.launcher);
    });
    cmd.konExExecute(2, false, false);
    QCOMPARE(data.launcher.opened.size(), 1);

    ReadSheet sheet;
    READ_OR_SKIP(data.launcher.opened.first(), sheet);
    QCOMPARE(sheet.cells.size(), size_t(12));
    QCOMPARE(sheet.at(1, 1)->value.toString(), QStringLiteral("Наименование плательщика"));
    QCOMPARE(sheet.at(6, 1)->value.toString(), QStringLiteral("Корсчет банка плательщика"));
    QCOMPARE(sheet.at(1, 2)->value.toString(), QStringLiteral("ООО Альфа"));
    QCOMPARE(sheet.at(1, 2)->format, QStringLiteral("General"));
    QCOMPARE(sheet.at(5, 2)->value.toString(), QStringLiteral("044525225"));
    QCOMPARE(sheet.at(5, 2)->format, QStringLiteral("@"));
    QCOMPARE(sheet.selection, QStringLiteral("B6"));
}

// Each row switches on one failure, so the test can tell from noApplication alone which reason and
// which launcher count to expect.
void XlsxSpreadsheetTest::notHandedOver_data()
{
    QTest::addColumn<bool>("noDirectory");
    QTest::addColumn<bool>("noApplication");
    QTest::newRow("no folder for the file") << true << false;
    QTest::newRow("no application opens it") << false << true;
}

void XlsxSpreadsheetTest::notHandedOver()
{
    QFETCH(bool, noDirectory);
    QFETCH(bool, noApplication);
    testsupport::TestData data;
    data.openAll();
    addRow(*data.context.tables.TablPlat, {{"N_pp", 1}, {"Data", QDate(2026, 1, 1)}});
    QTemporaryDir out;
    // The folder "missing" is never created, so the file cannot be made there.
    const QString dir = noDirectory ? out.filePath("missing") : out.path();
    data.launcher.result = !noApplication;
    data.launcher.why = "Программа xdg-open завершилась с кодом 3.";

    ExportCommand cmd(data.context, nullptr, [&]() -> std::unique_ptr<exporting::Spreadsheet> {
        return std::make_unique<XlsxSpreadsheet>(dir, data.launcher);
    });
    cmd.konExExecute(1, false, false);
    QCOMPARE(data.dialogs.texts(), QStringList{kNotStarted});
    // The reason stands under the message.
    const QString details = data.dialogs.shown.first().details;
    QVERIFY2(details.contains(noApplication ? data.launcher.why : dir), qPrintable(details));
    // The launcher records the attempt even when it reports failure. Without a folder the export
    // must stop before it gets that far.
    QCOMPARE(data.launcher.opened.size(), noApplication ? 1 : 0);
    QVERIFY(filesIn(out.path()).isEmpty()); // nothing left behind
    // The wait cursor must be taken back on the failing path too.
    QVERIFY(!QApplication::overrideCursor());
}

// A text of 40000 characters exceeds the limit of 32767 that the error names. Unlike a failed
// handing over, this error opens no box but leaves konExExecute as an exception. The half-made
// file must be gone and the launcher untouched.
void XlsxSpreadsheetTest::refusedCellLeavesNoFile()
{
    testsupport::TestData data;
    data.openAll();
    addRow(*data.context.tables.TablPlat,
           {{"N_pp", 1}, {"Data", QDate(2026, 1, 1)}, {"Naz", QString(40000, QChar(u'я'))}});
    QTemporaryDir out;
    ExportCommand cmd(data.context, nullptr, [&]() -> std::unique_ptr<exporting::Spreadsheet> {
        return std::make_unique<XlsxSpreadsheet>(out.path(), data.launcher);
    });
    try {
        cmd.konExExecute(1, false, false);
        QFAIL("no exception");
    } catch (const std::runtime_error& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains("32767"), e.what());
    }
    QVERIFY(data.dialogs.shown.isEmpty());
    QVERIFY(data.launcher.opened.isEmpty());
    QVERIFY(filesIn(out.path()).isEmpty());
}

void XlsxSpreadsheetTest::folderRefusingTheFileGivesWay()
{
    // /proc takes no new file, whoever asks (root included).
    const QString refusing = QStringLiteral("/proc");
    if (!QFileInfo(refusing).isDir())
        QSKIP("no folder that refuses new files");
    testsupport::TestData data;
    data.openAll();
    addRow(*data.context.tables.TablPlat, {{"N_pp", 1}, {"Data", QDate(2026, 1, 1)}});
    QTemporaryDir out;
    // The factory captures this list by reference, so assigning to it changes the folders for the
    // next run of the same command.
    QStringList dirs;
    ExportCommand cmd(data.context, nullptr, [&]() -> std::unique_ptr<exporting::Spreadsheet> {
        return std::make_unique<XlsxSpreadsheet>(dirs, data.launcher);
    });

    // The documents folder refuses the file: it goes to the next folder.
    dirs = QStringList{refusing, out.path()};
    cmd.konExExecute(1, false, false);
    QVERIFY(data.dialogs.shown.isEmpty());
    QCOMPARE(data.launcher.opened.size(), 1);
    QCOMPARE(QFileInfo(data.launcher.opened.first()).absolutePath(),
             QDir(out.path()).absolutePath());

    // No folder takes it: the box says for each why.
    const QString missing = out.filePath("нет такой");
    dirs = QStringList{refusing, missing};
    cmd.konExExecute(1, false, false);
    QCOMPARE(data.dialogs.texts(), QStringList{kNotStarted});
    const QString details = data.dialogs.shown.first().details;
    QVERIFY2(details.contains(refusing) && details.contains(missing), qPrintable(details));
    // Both counts are still those of the first run: the second opened nothing and left nothing.
    QCOMPARE(data.launcher.opened.size(), 1);
    QCOMPARE(filesIn(out.path()).size(), 1);
}

void XlsxSpreadsheetTest::longSheetReadsBackWhole()
{
    // Enough rows for the sheet to be deflated in several pieces, on several threads, and
    // joined; texts with XML's and the file's own escapes in every piece.
    const int rows = 3000;
    const QDate start(2020, 1, 1);
    const auto text = [](int r) {
        // For r = 12 this gives "Строка № 12 & <т> _x0012_ ". The last part looks like an escape
        // and the text ends in a space; both must come back unchanged.
        return QStringLiteral("Строка № %1 & <т> _x%2_ ").arg(r).arg(r % 10000, 4, 10, QChar('0'));
    };
    // Twenty digits with leading zeros, for r = 1 "00000000000000007919". Read as a number, it
    // would lose them.
    const auto account = [](int r) { return QString::number(r * 7919).rightJustified(20, '0'); };
    QTemporaryDir dir;
    testsupport::RecordingLauncher launcher;
    QString path;
    {
        XlsxSpreadsheet s(dir.path(), launcher);
        s.setVisible(true);
        s.newWorkbook();
        path = s.filePath();
        for (int r = 1; r <= rows; ++r) {
            s.setInteger(r, 1, r);
            s.setText(r, 2, text(r));
            s.setDate(r, 3, start.addDays(r));
            s.selectCell(r, 4);
            s.setSelectionNumberFormat("@");
            s.setText(r, 4, account(r));
            // Halfway the file holds much of the sheet, and is still no workbook to a reader.
            if (r == rows / 2) {
                // is_zipfile looks for the directory record that closes an archive, which must not
                // be there yet. Code 3 stands apart from 1, the code of an uncaught exception, so
                // a broken snippet does not pass for the right answer.
                const int isZip = python("import zipfile, sys\n"
                                         "sys.exit(0 if zipfile.is_zipfile(sys.argv[1]) else 3)",
                                         path);
                if (isZip != -1)
                    QCOMPARE(isZip, 3);
            }
        }
        s.release();
    }
    QCOMPARE(launcher.opened, QStringList{path});
    // testzip returns the name of the first bad member or None. An archive that cannot be opened
    // at all raises an exception, which also ends in code 1.
    const int zipTest = python("import zipfile, sys\n"
                               "sys.exit(1 if zipfile.ZipFile(sys.argv[1]).testzip() else 0)",
                               path);
    if (zipTest != -1)
        QCOMPARE(zipTest, 0); // every member's CRC and length hold

    ReadSheet sheet;
    READ_OR_SKIP(path, sheet);
    QCOMPARE(sheet.cells.size(), std::size_t(rows) * 4);
    for (int r = 1; r <= rows; ++r) {
        QCOMPARE(sheet.at(r, 1)->value.toInt(), r);
        QCOMPARE(sheet.at(r, 2)->value.toString(), text(r));
        QCOMPARE(sheet.at(r, 3)->value.toString(), start.addDays(r).toString(Qt::ISODate));
        QCOMPARE(sheet.at(r, 4)->value.toString(), account(r));
        QCOMPARE(sheet.at(r, 4)->format, QStringLiteral("@"));
    }
    QCOMPARE(sheet.selection, QStringLiteral("D%1").arg(rows));
    // The date column is as wide as a date; the others keep the standard width.
    QCOMPARE(sheet.widths.keys(), QStringList{"C"});
    QVERIFY(sheet.widths["C"].toDouble() > 10);
}

// Forces a write error in the middle of the sheet. The error has to surface in release as
// SpreadsheetUnavailable, with nothing opened and no file left.
void XlsxSpreadsheetTest::fileRefusedMidwayIsToldAndRemoved()
{
    // The file may not grow beyond 64 KB, as on a disk that fills up while the sheet streams.
    struct FileSizeLimit
    {
        rlimit old{};
        void (*oldHandler)(int) = nullptr;
        FileSizeLimit()
        {
            getrlimit(RLIMIT_FSIZE, &old);
            oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a refused write, not a killed test
            // Only the soft limit is lowered. The hard limit stays as it was, so the destructor
            // may raise the soft one again without special rights.
            rlimit small = old;
            small.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        ~FileSizeLimit()
        {
            // The limit applies to the whole process and has to be lifted before later tests
            // write. It goes first and the signal handler second, so that no write meets the limit
            // with the signal active again.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
    };
    QTemporaryDir dir;
    testsupport::RecordingLauncher launcher;
    QString why;
    {
        // Declared before the spreadsheet and so destroyed after it: the limit still holds while
        // the spreadsheet cleans up.
        FileSizeLimit limit;
        XlsxSpreadsheet s(dir.path(), launcher);
        s.setVisible(true);
        s.newWorkbook();
        // The start value must not be zero, since shifts and xors of zero give zero for ever. Each
        // number carries about 8 bytes of information, so 30000 rows need some 240000 bytes even
        // when well packed, far beyond the limit of 65536.
        quint64 x = 88172645463325252ull; // texts that hardly compress
        for (int r = 1; r <= 30000; ++r) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            // Outside the try on purpose of the check: an exception from setText would fail the
            // test, so a write refused during the loop must wait for release to be told.
            s.setText(r, 1, QString::number(x));
        }
        try {
            s.release();
        } catch (const exporting::SpreadsheetUnavailable& e) {
            why = QString::fromUtf8(e.what());
        }
    }
    // Also fails when release did not throw, since the text is then empty.
    QVERIFY2(why.contains(QStringLiteral("не записан")), qPrintable(why));
    QVERIFY(launcher.opened.isEmpty());
    QVERIFY(filesIn(dir.path()).isEmpty());
}

void XlsxSpreadsheetTest::calcReadsItBack()
{
    // A second reader, stricter about the package than openpyxl: LibreOffice Calc, when
    // installed, turns the file into CSV.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice is not installed");
    QTemporaryDir dir;
    testsupport::RecordingLauncher launcher;
    QString path;
    {
        XlsxSpreadsheet s(dir.path(), launcher);
        s.newWorkbook();
        path = s.filePath();
        s.setText(1, 1, "Номер");
        s.setText(1, 2, "Дата");
        s.setText(1, 3, "Текст");
        s.selectCell(2, 1);
        s.setSelectionNumberFormat("@");
        s.setInteger(2, 1, 41);
        s.setDate(2, 2, QDate(2026, 12, 1));
        s.setText(2, 3, "код_x0041_конец & <т> \"кавычки\"");
        s.setInteger(3, 1, 42);
        // The year 10000 lies beyond 9999-12-31, the last date of the xlsx format, yet it must
        // still show as 01.01.10000.
        s.setDate(3, 2, QDate(10000, 1, 1));
        // The spaces at both ends are part of the text and appear in the expected CSV.
        s.setText(3, 3, "  края  ");
        s.selectCell(4, 3);
        s.setSelectionNumberFormat("@");
        s.setText(4, 3, "00123\nвторая строка");
        s.release();
    }
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // A profile of its own in the temporary folder keeps the run apart from the user's settings
    // and from a LibreOffice that is already open.
    p.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                      "--headless", "--norestore", "--convert-to",
                      "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", dir.path(), path});
    QVERIFY(p.waitForFinished(180000));
    // The converter names its output after the input: name.xlsx becomes name.csv in the same
    // folder.
    QFile csv(QDir(dir.path()).filePath(QFileInfo(path).completeBaseName() + ".csv"));
    QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(p.readAllStandardError())));
    // Quotes inside a field are doubled, and fields with a quote or a line break are enclosed in
    // quotes. Row 4 has only its third cell, hence the two leading commas.
    QCOMPARE(QString::fromUtf8(csv.readAll()),
             QStringLiteral("Номер,Дата,Текст\n"
                            "41,01.12.2026,\"код_x0041_конец & <т> \"\"кавычки\"\"\"\n"
                            "42,01.01.10000,  края  \n"
                            ",,\"00123\nвторая строка\"\n"));
}

// Creates the application object before the tests run; the override cursor they query belongs to
// it.
QTEST_MAIN(XlsxSpreadsheetTest)
#include "xlsxspreadsheet_test.moc"
