#include "exportcommand.h"

#include "xlsxspreadsheet.h"

#include <QApplication>
#include <QSignalBlocker>
#include <span>
#include <store/table.h>
#include <vector>

namespace exporting {

namespace {

enum class Kind
{
    Text,
    Trimmed, // without the characters up to code 32 at both ends
    Integer,
    Date // an empty date leaves its cell empty
};

/// One column of a table sheet (or one row of the payer sheet): heading, field, kind, and
/// whether the value cell gets the text format "@" first.
struct Column
{
    const char* heading;
    const char* field;
    Kind kind;
    bool textFormat;
};

constexpr bool At = true;    // the value cell gets the text format "@"
constexpr bool None = false; // no format

// The 24 columns every document kind has (N is not exported).
constexpr Column kDocumentColumns[] = {
    {"Номер", "N_pp", Kind::Integer, At},
    {"Дата док-та", "Data", Kind::Date, None},
    {"Вид платежа", "Vid", Kind::Text, None},
    {"Сумма прописью", "S_p", Kind::Trimmed, None},
    {"ИНН плательщика", "INN_pl", Kind::Text, At},
    {"Имя плательщика", "Name_pl", Kind::Text, None},
    {"Сумма числом", "S", Kind::Text, None},
    {"Счет плательщика", "Sch_pl", Kind::Text, At},
    {"Банк плательщика", "NameBank_pl", Kind::Text, None},
    {"БИК банка плательщика", "BIK_pl", Kind::Text, At},
    {"Корсчет банка плательщика", "SchBank_pl", Kind::Text, At},
    {"БИК банка получателя", "BIK_pol", Kind::Text, At},
    {"Корсчет банка получателя", "SchBank_pol", Kind::Text, At},
    {"Банк получателя", "NameBank_pol", Kind::Text, None},
    {"ИНН получателя", "INN_pol", Kind::Text, At},
    {"Имя получателя", "Name_pol", Kind::Text, None},
    {"Счет получателя", "Sch_pol", Kind::Text, At},
    {"Вид операции", "Vid_op", Kind::Text, None},
    {"Назначение платежа", "Naz_pl", Kind::Text, None},
    {"Код", "Kod", Kind::Text, None},
    {"Срок платежа", "Sp_pl", Kind::Date, None},
    {"Очередность", "Ocher", Kind::Text, None},
    {"Назначение", "Naz", Kind::Trimmed, None},
    {"Резерв", "Rez", Kind::Text, None},
};

constexpr Column kDemandColumns[] = {
    {"Условие", "Uslovie", Kind::Trimmed, None},
    {"Срок для акцепта", "Srok", Kind::Text, None},
    {"Дата отсылки документов", "Data_doc", Kind::Date, None},
    {"Дата помещения в картотеку", "Data_kar", Kind::Date, None},
};

constexpr Column kDemandOrderColumns[] = {
    {"Срок для акцепта", "Srok", Kind::Text, None},
    {"Дата помещения в картотеку", "Data_kar", Kind::Date, None},
    {"Сумма к оплате", "S_op", Kind::Text, None},
    {"Сумма к оплате прописью", "S_opp", Kind::Text, None},
};

// The КПП of both sides, in every document kind after its own columns.
constexpr Column kKppColumns[] = {
    {"КПП плательщика", "KPP_pl", Kind::Text, At},
    {"КПП получателя", "KPP_pol", Kind::Text, At},
};

// The budget fields of a payment order, after the КПП; all of them codes kept as typed
// (the date of the document may be "0").
constexpr Column kBudgetColumns[] = {
    {"Статус (101)", "Status", Kind::Text, At},
    {"КБК (104)", "KBK", Kind::Text, At},
    {"ОКТМО (105)", "OKTMO", Kind::Text, At},
    {"Основание (106)", "Osn", Kind::Text, At},
    {"Период (107)", "Period", Kind::Text, At},
    {"Номер документа (108)", "NumDoc", Kind::Text, At},
    {"Дата документа (109)", "DateDoc", Kind::Text, At},
    {"Тип платежа (110)", "TypePl", Kind::Text, At},
};

/// What each document kind adds to the 24 common columns: its own columns before the КПП, and
/// after them.
struct DocumentLayout
{
    int kind;
    std::span<const Column> extra;
    std::span<const Column> afterKpp;
};

constexpr DocumentLayout kDocumentLayouts[] = {
    {1, {}, kBudgetColumns},
    {7, kDemandColumns, {}},
    {8, kDemandOrderColumns, {}},
};

// The payer sheet: labels in column 1, values in column 2, one row each.
constexpr Column kPayerRows[] = {
    {"Наименование плательщика", "Name_pl", Kind::Text, None},
    {"ИНН плательщика", "INN_pl", Kind::Text, At},
    {"Расчетный счет плательщика", "Sch_pl", Kind::Text, At},
    {"Наименование банка плательщика", "NameBank_pl", Kind::Text, None},
    {"БИК банка плательщика", "BIK_pl", Kind::Text, At},
    {"Корсчет банка плательщика", "SchBank_pl", Kind::Text, At},
};

constexpr Column kRecipientColumns[] = {
    {"Наименование получателя", "Name_pol", Kind::Text, None},
    {"Примечание", "Prim", Kind::Text, None},
    {"Счет получателя", "Sch_pol", Kind::Text, At},
    {"ИНН получателя", "INN_pol", Kind::Text, At},
    {"Банк получателя", "NameBank_pol", Kind::Text, None},
    {"БИК банка получателя", "BIK_pol", Kind::Text, At},
    {"Корсчет банка получателя", "SchBank_pol", Kind::Text, At},
};

constexpr Column kPurposeColumns[] = {
    {"Назначения", "Pr_naz", Kind::Text, None},
};

const QString kTextFormat = QStringLiteral("@");
const QString kNotStarted = QStringLiteral("Excel не стартовал.");

/// A column with its texts made once, not once per cell.
struct Prepared
{
    QString heading;
    QString field;
    Kind kind;
    bool textFormat;
};

std::vector<Prepared> prepare(std::initializer_list<std::span<const Column>> parts)
{
    std::vector<Prepared> out;
    for (auto part : parts)
        for (const Column& c : part)
            out.push_back(
                {QString::fromUtf8(c.heading), QString::fromUtf8(c.field), c.kind, c.textFormat});
    return out;
}

QString trimmed(const QString& s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && s.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 32)
        --end;
    return begin == 0 && end == s.size() ? s : s.mid(begin, end - begin);
}

// The value cell: the text format first where the column has it, then the value.
void writeValue(Spreadsheet& sheet, int row, int column, const store::Dataset& data,
                const Prepared& c)
{
    if (c.textFormat) {
        sheet.selectCell(row, column);
        sheet.setSelectionNumberFormat(kTextFormat);
    }
    switch (c.kind) {
    case Kind::Text:
        sheet.setText(row, column, data.text(c.field));
        break;
    case Kind::Trimmed:
        sheet.setText(row, column, trimmed(data.text(c.field)));
        break;
    case Kind::Integer:
        sheet.setInteger(row, column, data.integer(c.field));
        break;
    case Kind::Date:
        // An empty date would read as 30.12.1899, a date no document has.
        if (!data.isNull(c.field))
            sheet.setDate(row, column, data.date(c.field));
        break;
    }
}

// Headings in row 1, then every row of the table from the first, which leaves the table on its
// last row.
void writeTable(Spreadsheet& sheet, store::Table& table, const std::vector<Prepared>& columns)
{
    for (size_t i = 0; i < columns.size(); ++i)
        sheet.setText(1, static_cast<int>(i) + 1, columns[i].heading);

    table.first();
    const int n = table.recordCount();
    if (n <= 0)
        return;

    // The bound grids and edits hear of the row reached once, at the end (or where a failure
    // stops the sheet), not once per row: the window is not repainted meanwhile anyway.
    struct Quiet
    {
        store::Table& t;
        QSignalBlocker blocker{t};
        ~Quiet()
        {
            blocker.unblock();
            emit t.currentChanged();
        }
    } quiet{table};

    int row = 2;
    for (int i = 0; i < n; ++i, ++row) {
        for (size_t c = 0; c < columns.size(); ++c)
            writeValue(sheet, row, static_cast<int>(c) + 1, table, columns[c]);
        table.next();
    }
}

// The current payer, on its side; the table is not moved.
void writePayer(Spreadsheet& sheet, store::Table& table)
{
    const auto rows = prepare({kPayerRows});
    for (size_t i = 0; i < rows.size(); ++i)
        sheet.setText(static_cast<int>(i) + 1, 1, rows[i].heading);
    for (size_t i = 0; i < rows.size(); ++i)
        writeValue(sheet, static_cast<int>(i) + 1, 2, table, rows[i]);
}

store::Table& need(store::Table* table)
{
    if (!table)
        throw std::logic_error("export: table not set");
    return *table;
}

/// The busy cursor for as long as the export runs.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

ExportCommand::ExportCommand(ui::AppContext& ctx, QWidget* window)
    : ExportCommand(ctx, window, [&ctx]() -> std::unique_ptr<Spreadsheet> {
          return std::make_unique<XlsxSpreadsheet>(XlsxSpreadsheet::defaultDirectories(),
                                                   *ctx.launcher);
      })
{
}

ExportCommand::ExportCommand(ui::AppContext& ctx, QWidget* window, SpreadsheetStarter start)
    : ctx_(ctx), window_(window), start_(std::move(start))
{
}

void ExportCommand::konExExecute(int pageMode, bool rb1Checked, bool rb2Checked)
{
    QString why;
    if (run(pageMode, rb1Checked, rb2Checked, why))
        return;
    if (why.isEmpty())
        ctx_.dialogs->error(kNotStarted);
    else
        ctx_.dialogs->error(kNotStarted, why);
}

bool ExportCommand::run(int pageMode, bool rb1Checked, bool rb2Checked, QString& why)
{
    BusyCursor busy;

    // The fixed message says that the export failed; the reason goes under it.
    std::unique_ptr<Spreadsheet> sheet;
    try {
        sheet = start_();
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
        return false;
    }
    if (!sheet)
        return false;

    sheet->setVisible(true);
    try {
        sheet->newWorkbook();
    } catch (const SpreadsheetUnavailable& e) {
        why = QString::fromUtf8(e.what());
        return false;
    }

    const session::Tables& t = ctx_.tables;
    switch (pageMode) {
    case 1:
    case 7:
    case 8:
        for (const DocumentLayout& layout : kDocumentLayouts)
            if (layout.kind == pageMode)
                writeTable(*sheet, need(t.document(pageMode)),
                           prepare({kDocumentColumns, layout.extra, kKppColumns, layout.afterKpp}));
        break;
    case 2:
        writePayer(*sheet, need(t.Firma));
        break;
    case 3:
        if (rb1Checked)
            writeTable(*sheet, need(t.Pol), prepare({kRecipientColumns}));
        if (rb2Checked)
            writeTable(*sheet, need(t.Nazn), prepare({kPurposeColumns}));
        break;
    default:
        break; // the new workbook stays empty
    }

    try {
        sheet->release();
    } catch (const SpreadsheetUnavailable& e) {
        why = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace exporting
