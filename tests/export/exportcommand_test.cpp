// The export logic against the recording spreadsheet: layouts, call order, formats, kinds,
// trimming, the final selection, where the table is left, and the failures.

#include "recordingspreadsheet.h"
#include "tablerows.h"

#include <QRegularExpression>
#include <QtTest>
#include <export/exportcommand.h>
#include <memory>
#include <store/table.h>
#include <testsupport.h>
#include <vector>

using exporting::ExportCommand;
using testsupport::RecordingSpreadsheet;
using testsupport::addRow;

namespace {

// Shared by all failures to get a shown workbook: no spreadsheet, an exception at the start, no
// workbook, or a failed release. The tests compare the whole text.
const QString kNotStarted = QStringLiteral("Excel не стартовал.");

// The first 24 columns of a document sheet, common to the three kinds. Position in the list gives
// the column: index 0 is column 1.
const QStringList kDocumentHeadings = {
    "Номер",
    "Дата док-та",
    "Вид платежа",
    "Сумма прописью",
    "ИНН плательщика",
    "Имя плательщика",
    "Сумма числом",
    "Счет плательщика",
    "Банк плательщика",
    "БИК банка плательщика",
    "Корсчет банка плательщика",
    "БИК банка получателя",
    "Корсчет банка получателя",
    "Банк получателя",
    "ИНН получателя",
    "Имя получателя",
    "Счет получателя",
    "Вид операции",
    "Назначение платежа",
    "Код",
    "Срок платежа",
    "Очередность",
    "Назначение",
    "Резерв",
};
// Runs parallel to kDocumentHeadings and must keep its order and length. For example "Sp_pl" at
// index 20 stands under "Срок платежа" in column 21.
const QStringList kDocumentFields = {
    "N_pp",        "Data",         "Vid",         "S_p",      "INN_pl",     "Name_pl",
    "S",           "Sch_pl",       "NameBank_pl", "BIK_pl",   "SchBank_pl", "BIK_pol",
    "SchBank_pol", "NameBank_pol", "INN_pol",     "Name_pol", "Sch_pol",    "Vid_op",
    "Naz_pl",      "Kod",          "Sp_pl",       "Ocher",    "Naz",        "Rez",
};
// Column numbers counted from 1, for the document number and the digit strings such as INN, BIK
// and accounts. As plain numbers in a spreadsheet they would lose leading zeros, and a 20-digit
// account would lose its last digits, since 15 are kept.
const QList<int> kDocumentTextColumns = {1, 5, 8, 10, 11, 12, 13, 15, 17};
// Every kind ends with the КПП of both sides; a payment order then has its budget fields.
const QStringList kKppHeadings = {"КПП плательщика", "КПП получателя"};
const QStringList kKppFields = {"KPP_pl", "KPP_pol"};
// Eight more columns for kind 1, giving 24 + 2 + 8 = 34. The other two kinds have four of their
// own before the КПП pair instead, giving 24 + 4 + 2 = 30.
const QStringList kBudgetHeadings = {
    "Статус (101)",         "КБК (104)",         "ОКТМО (105)",
    "Основание (106)",      "Период (107)",      "Номер документа (108)",
    "Дата документа (109)", "Тип платежа (110)",
};
// In the order of kBudgetHeadings, as columns 27 to 34.
const QStringList kBudgetFields = {"Status", "KBK",    "OKTMO",   "Osn",
                                   "Period", "NumDoc", "DateDoc", "TypePl"};

/// Hands the command a spreadsheet whose record outlives it.
class Recorder
{
public:
    // One entry for each sheet handed out, in order of the starts. Ownership is shared with the
    // Handle given to the command, so the calls can still be read after the command has destroyed
    // its end.
    std::vector<std::shared_ptr<RecordingSpreadsheet>> started;
    // Two ways of failing to start, by a null pointer and by an exception. Both leave the starter
    // before a sheet is made, so nothing is added to started.
    bool startReturnsNothing = false;
    bool startThrows = false;
    // Called on a new sheet before the command gets it; the tests use it to plant failures. Once
    // set, it applies to later starts too, until it is replaced.
    std::function<void(RecordingSpreadsheet&)> prepare;

    exporting::SpreadsheetStarter starter()
    {
        // Captures this, so the Recorder has to outlive the command that holds the starter.
        return [this]() -> std::unique_ptr<exporting::Spreadsheet> {
            if (startThrows)
                throw std::runtime_error("no server");
            if (startReturnsNothing)
                return nullptr;
            auto sheet = std::make_shared<RecordingSpreadsheet>();
            if (prepare)
                prepare(*sheet);
            // Recorded before the command receives the sheet, so a failure at its very first call
            // still leaves a log to examine.
            started.push_back(sheet);
            return std::make_unique<Handle>(sheet);
        };
    }
    // Needs at least one successful start, since back() of an empty vector is undefined.
    RecordingSpreadsheet& last() { return *started.back(); }

private:
    struct Handle : exporting::Spreadsheet
    {
        // The command owns the Handle through a unique_ptr while the record is shared, and each
        // override passes its call on unchanged. Destroying the Handle therefore adds no call to
        // the log.
        std::shared_ptr<RecordingSpreadsheet> r;
        explicit Handle(std::shared_ptr<RecordingSpreadsheet> s) : r(std::move(s)) {}
        void setVisible(bool v) override { r->setVisible(v); }
        void newWorkbook() override { r->newWorkbook(); }
        void selectCell(int a, int b) override { r->selectCell(a, b); }
        void setSelectionNumberFormat(const QString& f) override { r->setSelectionNumberFormat(f); }
        void setText(int a, int b, const QString& t) override { r->setText(a, b, t); }
        void setInteger(int a, int b, int v) override { r->setInteger(a, b, v); }
        void setDate(int a, int b, const QDate& d) override { r->setDate(a, b, d); }
        void release() override { r->release(); }
    };
};

// Cells that received a value, in the order of the calls.
QList<std::pair<int, int>> valueCells(const QStringList& calls)
{
    // Matches value calls alone, so "select 2,1" and "format @" are passed over, while "int 2,1
    // 41" gives the pair (2, 1).
    static const QRegularExpression re(QStringLiteral("^(text|int|date) (\\d+),(\\d+)"));
    QList<std::pair<int, int>> out;
    for (const QString& c : calls) {
        auto m = re.match(c);
        if (m.hasMatch())
            out.append({m.captured(2).toInt(), m.captured(3).toInt()});
    }
    return out;
}

// Every text format comes right after the selection of its cell and right before its value.
void checkFormatBeforeValue(const QStringList& calls)
{
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (!calls[i].startsWith(QLatin1String("format")))
            continue;
        QCOMPARE(calls[i], QStringLiteral("format @"));
        QVERIFY2(i > 0 && calls[i - 1].startsWith(QLatin1String("select ")), qPrintable(calls[i]));
        // Skips the seven characters of "select ", so "select 2,5" leaves "2,5". That must be the
        // second word of the call after the format, as in "text 2,5 ...".
        const QString cell = calls[i - 1].mid(7);
        // The bound is tested first, so a format at the very end of the log fails the check
        // without an index out of range.
        QVERIFY2(i + 1 < calls.size() && calls[i + 1].section(' ', 1, 1) == cell,
                 qPrintable(calls[i - 1] + " / " + calls.value(i + 1)));
    }
}

QStringList formattedColumns(const RecordingSpreadsheet& s, int row)
{
    QStringList out;
    // Columns are listed in the order in which s.cells is walked, and the callers compare them
    // with ascending lists. A cell counts once it has a format, whatever its value is.
    for (const auto& [rc, cell] : s.cells)
        if (rc.first == row && !cell.format.isEmpty())
            out << QString::number(rc.second);
    return out;
}

QStringList asStrings(const QList<int>& l)
{
    // Turns the expected column numbers into the type that formattedColumns returns, so QCOMPARE
    // can compare the two lists and print them.
    QStringList out;
    for (int i : l)
        out << QString::number(i);
    return out;
}

} // namespace

class ExportCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void documentSheet_data();
    void documentSheet();
    void payerSheet();
    void recipientSheet();
    void purposeSheet();
    void emptyTable_data();
    void emptyTable();
    void otherPageModeLeavesWorkbookEmpty();
    void notStarted_data();
    void notStarted();
    void failureMidwayPropagates();

private:
    // Runs the command once; returns the sheet it wrote.
    RecordingSpreadsheet& run(testsupport::TestData& data, Recorder& rec, int mode, bool rb1 = true,
                              bool rb2 = false)
    {
        // The command is gone when run() returns, but the sheet is held by rec.started, so the
        // returned reference stays valid as long as rec lives. Later runs do not disturb it,
        // because the vector moves pointers and not sheets.
        ExportCommand cmd(data.context, nullptr, rec.starter());
        // The two flags choose the list in mode 3: rb1 gives the recipients and rb2 the purposes.
        cmd.konExExecute(mode, rb1, rb2);
        return rec.last();
    }
};

void ExportCommandTest::documentSheet_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("extraHeadings");
    QTest::addColumn<QStringList>("extraFields");
    // Added to kDocumentTextColumns. The numbers count from the start of the sheet, not from the
    // first extra column.
    QTest::addColumn<QList<int>>("extraTextColumns");

    // The КПП pair and the budget fields are all text, so the extra text columns are the whole run
    // from 25 to 34.
    QTest::newRow("payment orders")
        << 1 << kKppHeadings + kBudgetHeadings << kKppFields + kBudgetFields
        << QList<int>{25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
    // Four fields of this kind fill columns 25 to 28 without a text format, which puts the КПП
    // pair in 29 and 30.
    QTest::newRow("payment demands")
        << 7
        << QStringList{"Условие", "Срок для акцепта", "Дата отсылки документов",
                       "Дата помещения в картотеку"} +
               kKppHeadings
        << QStringList{"Uslovie", "Srok", "Data_doc", "Data_kar"} + kKppFields
        << QList<int>{29, 30};
    QTest::newRow("payment demand-orders")
        << 8
        << QStringList{"Срок для акцепта", "Дата помещения в картотеку", "Сумма к оплате",
                       "Сумма к оплате прописью"} +
               kKppHeadings
        << QStringList{"Srok", "Data_kar", "S_op", "S_opp"} + kKppFields << QList<int>{29, 30};
}

void ExportCommandTest::documentSheet()
{
    QFETCH(int, kind);
    QFETCH(QStringList, extraHeadings);
    QFETCH(QStringList, extraFields);
    QFETCH(QList<int>, extraTextColumns);

    testsupport::TestData data;
    data.openAll();
    store::Table& t = *data.context.tables.document(kind);

    // Every text field carries its own name, so a value in the wrong column shows.
    auto row = [&](int number, QDate date, QDate term) {
        QVariantMap v;
        // Fills the number, date and sum fields with words as well; the assignments below must
        // therefore come after this loop to replace them.
        for (const QString& f : kDocumentFields + extraFields)
            v[f] = f + QStringLiteral(" значение");
        v["N_pp"] = number;
        v["Data"] = date;
        // An invalid date is stored as an empty string, which leaves the field empty. That is the
        // case where the sheet must show no date.
        v["Sp_pl"] = term.isValid() ? QVariant(term) : QVariant(QString());
        v["S"] = "1234.50";
        // White space around S_p and Naz must be gone in the sheet, so both values start and end
        // with some.
        v["S_p"] = " \tОдна тысяча двести тридцать четыре рубля 50 копеек\r\n";
        v["Sch_pol"] = "40702810900000012345";
        v["Naz"] = "\r\nОплата по счету 5\r\n\r\n";
        // Just kind 7 has Uslovie. Its Data_kar is left empty while Data_doc is filled, so one row
        // shows both outcomes for a date.
        if (extraFields.contains("Uslovie")) {
            v["Uslovie"] = "  Условие оплаты\r\n";
            v["Data_doc"] = date;
            v["Data_kar"] = QString(); // empty
        }
        // Just kind 8 has S_opp. Its line break must survive, unlike the one in S_p, so the two
        // sums in words are not handled alike.
        if (extraFields.contains("S_opp")) {
            v["S_op"] = "100.00";
            v["S_opp"] = "Сто рублей 00 копеек\r\n";
            v["Data_kar"] = date;
        }
        return v;
    };
    // Real КПП and budget codes on the first row of the sheet: leading zeros, and the "0" that
    // stands for no date, must come out as typed.
    QVariantMap real = {{"KPP_pl", "770101001"}, {"KPP_pol", "012345678"}};
    // The budget fields exist in kind 1 alone, so the other kinds get just the two КПП values.
    if (kind == 1)
        real.insert({{"Status", "01"},
                     {"KBK", "18210102010011000110"},
                     {"OKTMO", "04701000"},
                     {"Osn", "ТП"},
                     {"Period", "МС.11.2026"},
                     {"NumDoc", "0"},
                     {"DateDoc", "0"},
                     {"TypePl", "0"}});
    // Stored out of date order: the sheet follows the date index.
    addRow(t, row(42, QDate(2026, 12, 5), QDate(2026, 12, 25)));
    QVariantMap first = row(41, QDate(2026, 12, 1), QDate());
    // Inserting a map overwrites equal keys, so the real codes replace the words put in by row().
    // Document 41 has the earlier date and lands in sheet row 2, where these codes are looked for.
    first.insert(real);
    addRow(t, first);
    t.first();
    // What a bound control would show after the last notice of a row change.
    int shown = 0;
    // Connected after the records are in, so shown stays 0 unless the export itself announces a
    // row change.
    QObject::connect(&t, &store::Table::currentChanged, [&] { shown = t.integer("N_pp"); });

    Recorder rec;
    RecordingSpreadsheet& s = run(data, rec, kind);
    QVERIFY(data.dialogs.shown.isEmpty());
    QVERIFY(s.visible);
    QVERIFY(s.released);

    const QStringList headings = kDocumentHeadings + extraHeadings;
    const QStringList fields = kDocumentFields + extraFields;
    // Guards the lists of this test: a heading without its field would shift the comparisons that
    // follow.
    QCOMPARE(fields.size(), headings.size());

    // Headings, then two rows; the calls open and close the sheet.
    QCOMPARE(s.calls.mid(0, 2), (QStringList{"visible 1", "workbook"}));
    QCOMPARE(s.calls.last(), QStringLiteral("release"));
    for (int c = 1; c <= headings.size(); ++c) {
        QCOMPARE(s.value(1, c).toString(), headings[c - 1]);
        QVERIFY(s.format(1, c).isEmpty());
    }
    // Nothing may stand to the right of the last heading, nor below row 3, the second of the two
    // records.
    QVERIFY(!s.cell(1, int(headings.size()) + 1));
    QVERIFY(!s.cell(4, 1));

    // The beginning of a data row, call by call.
    const auto row2 = s.calls.indexOf("select 2,1");
    QVERIFY(row2 > 0);
    // Column 1 is selected and given the text format although an integer follows, columns 2 to 4
    // are written with no selection, and column 5 starts the next selected cell.
    QCOMPARE(s.calls.mid(row2, 8),
             (QStringList{"select 2,1", "format @", "int 2,1 41", "date 2,2 2026-12-01",
                          "text 2,3 Vid значение",
                          "text 2,4 Одна тысяча двести тридцать четыре рубля 50 копеек",
                          "select 2,5", "format @"}));
    checkFormatBeforeValue(s.calls);
    const auto cells = valueCells(s.calls);
    // Pairs compare by row and then by column. The strict "<" also rules out a cell being written
    // twice.
    for (qsizetype i = 1; i < cells.size(); ++i)
        QVERIFY2(cells[i - 1] < cells[i], "cells row by row, first column to last");

    for (int r : {2, 3}) {
        QCOMPARE(formattedColumns(s, r), asStrings(kDocumentTextColumns + extraTextColumns));
        QCOMPARE(s.value(r, 1).typeId(), QMetaType::Int); // a number in a text cell
        QCOMPARE(s.value(r, 2).typeId(), QMetaType::QDate);
        for (int c = 1; c <= fields.size(); ++c) {
            const QString f = fields[c - 1];
            // Skips the fields whose values were replaced above, most of which have checks of
            // their own further down. The prefix "Data" covers Data, Data_doc and Data_kar but not
            // DateDoc, and the codes in real are skipped in row 2 alone, since row 3 keeps the
            // words.
            if (f == "N_pp" || f.startsWith("Data") || f == "Sp_pl" || f == "S_p" || f == "Naz" ||
                f == "Uslovie" || f == "S" || f == "Sch_pol" || f == "S_op" || f == "S_opp" ||
                (r == 2 && real.contains(f)))
                continue;
            QCOMPARE(s.value(r, c).toString(), f + " значение");
        }
    }
    QCOMPARE(s.value(2, 1).toInt(), 41);
    QCOMPARE(s.value(3, 1).toInt(), 42);
    QCOMPARE(s.value(3, 2).toDate(), QDate(2026, 12, 5));
    QCOMPARE(s.value(2, 7), QVariant("1234.50"));
    QCOMPARE(s.value(2, 17), QVariant("40702810900000012345"));
    QCOMPARE(s.value(2, 23), QVariant("Оплата по счету 5"));
    // No payment term: no value at all, not the date an empty field reads as.
    QVERIFY(!s.value(2, 21).isValid());
    QVERIFY(!s.calls.contains(QRegularExpression("^date 2,21 ")));
    // The same column does get a date in row 3, so the gap in row 2 comes from the empty field and
    // not from a column left out.
    QCOMPARE(s.value(3, 21).toDate(), QDate(2026, 12, 25));
    for (auto it = real.begin(); it != real.end(); ++it) {
        // The list counts from 0 and the sheet from 1: "KPP_pl" at index 24 is column 25 for a
        // payment order, and at index 28 it is column 29 for the other kinds.
        const int c = int(fields.indexOf(it.key())) + 1;
        QCOMPARE(s.value(2, c), QVariant(it->toString()));
        QCOMPARE(s.format(2, c), QStringLiteral("@"));
    }
    if (kind == 7) {
        QCOMPARE(s.value(2, 25), QVariant("Условие оплаты"));
        QCOMPARE(s.value(2, 26), QVariant("Srok значение"));
        QCOMPARE(s.value(2, 27).toDate(), QDate(2026, 12, 1));
        // Column 28 is Data_kar, stored empty: an empty date gives no value here either, as with
        // the payment term.
        QVERIFY(!s.value(2, 28).isValid());
    }
    if (kind == 8) {
        QCOMPARE(s.value(2, 26).toDate(), QDate(2026, 12, 1));
        QCOMPARE(s.value(2, 27), QVariant("100.00"));
        QCOMPARE(s.value(2, 28), QVariant("Сто рублей 00 копеек\r\n")); // not trimmed
    }

    // The last text format was the last column of the last row; the table stays on its last row.
    QCOMPARE(s.selection, std::make_pair(3, int(fields.size())));
    QCOMPARE(t.integer("N_pp"), 42);
    // The notice for the last row must have gone out, or a bound control would still show an
    // earlier document while the table stands on 42.
    QCOMPARE(shown, 42);
    QVERIFY(s.busyAtCall.size() == s.calls.size() && !s.busyAtCall.contains(false));
    // The override cursor must be removed by the end, or the application would keep showing it
    // after the export.
    QVERIFY(!QApplication::overrideCursor());
}

void ExportCommandTest::payerSheet()
{
    testsupport::TestData data;
    data.openAll();
    store::Table& f = *data.context.tables.Firma;
    for (const char* name : {"ООО Альфа", "ООО Бета", "ООО Гамма"})
        addRow(f, {{"Name_pl", name},
                   {"INN_pl", "7701234567"},
                   {"Sch_pl", "40702810900000000001"},
                   {"NameBank_pl", "ПАО Банк"},
                   {"BIK_pl", "044525225"},
                   {"SchBank_pl", "30101810400000000225"}});
    f.first();
    // The middle one of three records is made current. This sheet describes one record, so the
    // names before and after it must not appear.
    f.next(); // "ООО Бета"
    // A pending edit is written as it stands, and stays pending.
    f.edit();
    // The trailing space shows that the name is written without trimming.
    f.setText("Name_pl", "ООО Бета-2 ");

    Recorder rec;
    RecordingSpreadsheet& s = run(data, rec, 2);
    QVERIFY(data.dialogs.shown.isEmpty());

    QCOMPARE(s.calls.mid(2, 6),
             (QStringList{"text 1,1 Наименование плательщика", "text 2,1 ИНН плательщика",
                          "text 3,1 Расчетный счет плательщика",
                          "text 4,1 Наименование банка плательщика",
                          "text 5,1 БИК банка плательщика", "text 6,1 Корсчет банка плательщика"}));
    // Starts after the two opening calls and the six headings and runs to the end of the log, so a
    // value from another record would break the comparison.
    QCOMPARE(s.calls.mid(8),
             (QStringList{"text 1,2 ООО Бета-2 ", "select 2,2", "format @", "text 2,2 7701234567",
                          "select 3,2", "format @", "text 3,2 40702810900000000001",
                          "text 4,2 ПАО Банк", "select 5,2", "format @", "text 5,2 044525225",
                          "select 6,2", "format @", "text 6,2 30101810400000000225", "release"}));
    QCOMPARE(s.selection, std::make_pair(6, 2));
    // The export must neither post nor cancel the edit, which still belongs to the user.
    QCOMPARE(f.state(), store::State::Edit);
    QCOMPARE(f.text("Name_pl"), QStringLiteral("ООО Бета-2 "));
}

void ExportCommandTest::recipientSheet()
{
    testsupport::TestData data;
    data.openAll();
    store::Table& p = *data.context.tables.Pol;
    auto add = [&](const char* name, const char* account) {
        addRow(p, {{"Name_pol", name},
                   {"Prim", "примечание"},
                   {"Sch_pol", account},
                   {"INN_pol", "7707083893"},
                   {"NameBank_pol", "ПАО Сбербанк"},
                   {"BIK_pol", "044525225"},
                   {"SchBank_pol", "30101810400000000225"}});
    };
    // Added against the alphabet, so rows in order of entry would fail the checks below.
    add("Ромашка", "40702810000000000002");
    add("Астра", "40702810000000000001");

    Recorder rec;
    RecordingSpreadsheet& s = run(data, rec, 3, true, false);
    QCOMPARE(s.calls.mid(2, 7),
             (QStringList{"text 1,1 Наименование получателя", "text 1,2 Примечание",
                          "text 1,3 Счет получателя", "text 1,4 ИНН получателя",
                          "text 1,5 Банк получателя", "text 1,6 БИК банка получателя",
                          "text 1,7 Корсчет банка получателя"}));
    checkFormatBeforeValue(s.calls);
    // In name order.
    QCOMPARE(s.value(2, 1), QVariant("Астра"));
    QCOMPARE(s.value(3, 1), QVariant("Ромашка"));
    QCOMPARE(s.value(3, 3), QVariant("40702810000000000002"));
    // Columns 3, 4, 6 and 7 hold the account, INN, BIK and correspondent account. The note and the
    // two names stay without a format.
    for (int r : {2, 3})
        QCOMPARE(formattedColumns(s, r), (QStringList{"3", "4", "6", "7"}));
    QVERIFY(!s.cell(4, 1));
    QCOMPARE(s.selection, std::make_pair(3, 7));
    // The table is left on the last record written, as after a document export.
    QCOMPARE(p.text("Name_pol"), QStringLiteral("Ромашка"));
}

void ExportCommandTest::purposeSheet()
{
    testsupport::TestData data;
    data.openAll();
    store::Table& n = *data.context.tables.Nazn;
    // The line break must come out unchanged here, unlike the one in the Naz field of a document.
    // This record also goes in first and has to come out second.
    addRow(n, {{"Pr_naz", "Оплата по договору\r\n"}});
    addRow(n, {{"Pr_naz", "Аванс"}});

    Recorder rec;
    RecordingSpreadsheet& s = run(data, rec, 3, false, true);
    // The whole log is compared, so a stray selection or format would fail. With neither of them
    // made, the selection stays at the first cell.
    QCOMPARE(s.calls, (QStringList{"visible 1", "workbook", "text 1,1 Назначения", "text 2,1 Аванс",
                                   "text 3,1 Оплата по договору\r\n", "release"}));
    QCOMPARE(s.selection, std::make_pair(1, 1)); // not moved
    QCOMPARE(n.text("Pr_naz"), QStringLiteral("Оплата по договору\r\n"));
}

void ExportCommandTest::emptyTable_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("rb1");
    QTest::addColumn<int>("headings");
    // Heading counts follow from the column lists: 34 is 24 + 2 + 8, and 30 is 24 + 4 + 2. For
    // mode 3 rb1 tells the seven recipient columns from the single one of the purposes.
    QTest::newRow("payment orders") << 1 << false << 34;
    QTest::newRow("payment demands") << 7 << false << 30;
    QTest::newRow("payment demand-orders") << 8 << false << 30;
    QTest::newRow("recipients") << 3 << true << 7;
    QTest::newRow("purposes") << 3 << false << 1;
}

void ExportCommandTest::emptyTable()
{
    QFETCH(int, mode);
    QFETCH(bool, rb1);
    QFETCH(int, headings);
    testsupport::TestData data;
    data.openAll();

    Recorder rec;
    RecordingSpreadsheet& s = run(data, rec, mode, rb1, !rb1);
    // The three further calls are the opening pair and the release. An exact total leaves no room
    // for a data row made from an empty table.
    QCOMPARE(s.calls.size(), headings + 3);
    // Two calls come before the headings, so column 1 is at index 2 and column c at index c + 1.
    for (int c = 1; c <= headings; ++c)
        QVERIFY(s.calls[c + 1].startsWith(QStringLiteral("text 1,%1 ").arg(c)));
    QVERIFY(data.dialogs.shown.isEmpty());
}

void ExportCommandTest::otherPageModeLeavesWorkbookEmpty()
{
    testsupport::TestData data;
    data.openAll();
    // With a record present, an empty workbook is the result of the mode and not of an empty
    // table.
    addRow(*data.context.tables.TablPlat, {{"N_pp", 1}});

    Recorder rec;
    for (int mode : {0, 5, 6})
        QCOMPARE(run(data, rec, mode).calls, (QStringList{"visible 1", "workbook", "release"}));
    // Every run started its own spreadsheet.
    QCOMPARE(rec.started.size(), size_t(3));
}

void ExportCommandTest::notStarted_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("start gives nothing") << "nothing" << QStringList{};
    QTest::newRow("start raises") << "throws" << QStringList{};
    // The first two cases end before there is a sheet, so their logs are empty. Here the sheet
    // exists and fails on its second call, and no release may follow.
    QTest::newRow("no workbook") << "workbook" << QStringList{"visible 1", "workbook"};
}

void ExportCommandTest::notStarted()
{
    QFETCH(QString, failure);
    QFETCH(QStringList, calls);
    testsupport::TestData data;
    data.openAll();
    store::Table& t = *data.context.tables.TablPlat;
    addRow(t, {{"N_pp", 1}, {"Data", QDate(2026, 1, 1)}});
    addRow(t, {{"N_pp", 2}, {"Data", QDate(2026, 1, 2)}});
    t.first();

    Recorder rec;
    rec.startReturnsNothing = failure == "nothing";
    rec.startThrows = failure == "throws";
    // Reads failure by reference when the sheet is made, during the call below. In the other two
    // cases the starter leaves before it gets here.
    rec.prepare = [&](RecordingSpreadsheet& s) { s.failWorkbook = failure == "workbook"; };
    ExportCommand cmd(data.context, nullptr, rec.starter());
    cmd.konExExecute(1, false, false);

    QCOMPARE(data.dialogs.texts(), QStringList{kNotStarted});
    QCOMPARE(data.dialogs.shown.first().kind, testsupport::Shown::Error);
    // last() needs a started sheet, so an empty list takes its place when none was made.
    QCOMPARE(rec.started.empty() ? QStringList{} : rec.last().calls, calls);
    // Document 1 was current before the attempt and still is; a walk through the records would
    // have moved on to 2.
    QCOMPARE(t.integer("N_pp"), 1); // the table was not touched
    QVERIFY(!QApplication::overrideCursor());
}

void ExportCommandTest::failureMidwayPropagates()
{
    testsupport::TestData data;
    data.openAll();
    store::Table& t = *data.context.tables.TablPlat;
    for (int i = 1; i <= 3; ++i)
        addRow(t, {{"N_pp", i}, {"Data", QDate(2026, 1, i)}});
    int shown = 0;
    QObject::connect(&t, &store::Table::currentChanged, [&] { shown = t.integer("N_pp"); });

    Recorder rec;
    // Fails on the second data row: 2 opening calls, 34 headings, 72 calls a row.
    rec.prepare = [](RecordingSpreadsheet& s) { s.failAtCall = 2 + 34 + 72 + 5; };
    ExportCommand cmd(data.context, nullptr, rec.starter());
    // A failure while cells are being written reaches the caller as it is, and is not turned into
    // the message about Excel not starting.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, cmd.konExExecute(1, false, false));
    QVERIFY(data.dialogs.shown.isEmpty());
    QVERIFY(rec.last().calls.last().endsWith(QLatin1String("!failed")));
    QVERIFY(rec.last().calls.last().contains(QLatin1String(" 3,")));
    // Release is not called on a half-written sheet.
    QVERIFY(!rec.last().released);
    QCOMPARE(t.integer("N_pp"), 2); // on the row reached, and bound controls show it
    QCOMPARE(shown, 2);
    // The cursor has to be restored on the way out by exception too.
    QVERIFY(!QApplication::overrideCursor());

    // The release failing is the workbook not shown: the fixed message.
    rec.prepare = [](RecordingSpreadsheet& s) { s.failRelease = true; };
    // The same command is used again, with a new sheet from the replaced prepare, so the earlier
    // planted failure is gone and the writing runs through to the release. This time the exception
    // is caught and reported.
    cmd.konExExecute(1, false, false);
    QCOMPARE(data.dialogs.texts(), QStringList{kNotStarted});
}

QTEST_MAIN(ExportCommandTest)
#include "exportcommand_test.moc"
