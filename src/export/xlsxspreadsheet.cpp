#include "xlsxspreadsheet.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <map>
#include <string>
#include <ui/seams.h>
#include <vector>
#include <xlsxwriter.h>

namespace exporting {

namespace {

// Rows this far above the latest row written are streamed to the file.
constexpr int kRowWindow = 16;

struct Cell
{
    enum class Kind : unsigned char
    {
        Empty,
        Text,
        Number,
        Date
    };
    bool used = false;
    Kind kind = Kind::Empty;
    lxw_format* format = nullptr; // number format given through the selection
    double number = 0;            // Number, or the date's serial
    std::string text;             // UTF-8
};

std::runtime_error cellError(int row, int column, lxw_error err)
{
    if (err == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        return std::runtime_error(QStringLiteral("Текст для ячейки (строка %1, столбец %2) длиннее "
                                                 "32767 знаков и в лист не входит.")
                                      .arg(row)
                                      .arg(column)
                                      .toStdString());
    return std::runtime_error(
        QStringLiteral("Ячейка (строка %1, столбец %2) не записана в лист: %3")
            .arg(row)
            .arg(column)
            .arg(QString::fromUtf8(lxw_strerror(err)))
            .toStdString());
}

} // namespace

struct XlsxSpreadsheet::Impl
{
    QString directory;
    ui::Launcher& launcher;
    bool visible = false;

    QString path;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* textFormat = nullptr;
    lxw_format* dateFormat = nullptr;
    std::map<std::string, lxw_format*> otherFormats;

    int selRow = 1, selColumn = 1;
    std::map<int, std::vector<Cell>> pending; // rows not yet streamed, by row
    int streamedUpTo = 0;                     // rows 1..streamedUpTo are in the file
    int latestRow = 0;

    Impl(QString dir, ui::Launcher& l) : directory(std::move(dir)), launcher(l) {}

    void discard()
    {
        if (workbook) {
            lxw_workbook_free(workbook);
            workbook = nullptr;
            QFile::remove(path);
        }
    }

    Cell& cell(int row, int column)
    {
        if (!workbook)
            throw std::logic_error("spreadsheet: no workbook");
        if (row < 1 || row > static_cast<int>(LXW_ROW_MAX))
            throw std::runtime_error(
                QStringLiteral("Лист вмещает не больше %1 строк.").arg(LXW_ROW_MAX).toStdString());
        if (column < 1 || column > LXW_COL_MAX)
            throw std::runtime_error(QStringLiteral("Лист вмещает не больше %1 столбцов.")
                                         .arg(LXW_COL_MAX)
                                         .toStdString());
        if (row <= streamedUpTo)
            throw std::logic_error("spreadsheet: row " + std::to_string(row) +
                                   " was already streamed");
        auto& cells = pending[row];
        if (cells.size() < static_cast<size_t>(column))
            cells.resize(static_cast<size_t>(column));
        Cell& c = cells[static_cast<size_t>(column - 1)];
        c.used = true;
        return c;
    }

    // Called after each write: streams the rows that fell out of the window.
    void advance(int row)
    {
        if (row <= latestRow)
            return;
        latestRow = row;
        while (!pending.empty() && pending.begin()->first <= latestRow - kRowWindow)
            streamFirstRow();
        if (latestRow - kRowWindow > streamedUpTo)
            streamedUpTo = latestRow - kRowWindow;
    }

    void streamFirstRow()
    {
        auto it = pending.begin();
        const int row = it->first;
        const auto r = static_cast<lxw_row_t>(row - 1);
        for (size_t i = 0; i < it->second.size(); ++i) {
            const Cell& c = it->second[i];
            if (!c.used)
                continue;
            const auto col = static_cast<lxw_col_t>(i);
            lxw_error err = LXW_NO_ERROR;
            switch (c.kind) {
            case Cell::Kind::Empty:
                if (c.format)
                    err = worksheet_write_blank(sheet, r, col, c.format);
                break;
            case Cell::Kind::Text:
                err = worksheet_write_string(sheet, r, col, c.text.c_str(), c.format);
                break;
            case Cell::Kind::Number:
                err = worksheet_write_number(sheet, r, col, c.number, c.format);
                break;
            case Cell::Kind::Date:
                err = worksheet_write_number(sheet, r, col, c.number,
                                             c.format ? c.format : dateFormat);
                break;
            }
            if (err != LXW_NO_ERROR)
                throw cellError(row, static_cast<int>(i) + 1, err);
        }
        streamedUpTo = std::max(streamedUpTo, row);
        pending.erase(it);
    }

    lxw_format* format(const QString& numberFormat)
    {
        if (numberFormat == QLatin1String("@"))
            return textFormat;
        const std::string key = numberFormat.toStdString();
        auto it = otherFormats.find(key);
        if (it != otherFormats.end())
            return it->second;
        lxw_format* f = workbook_add_format(workbook);
        format_set_num_format(f, key.c_str());
        otherFormats.emplace(key, f);
        return f;
    }
};

XlsxSpreadsheet::XlsxSpreadsheet(QString directory, ui::Launcher& launcher)
    : d(std::make_unique<Impl>(std::move(directory), launcher))
{
}

XlsxSpreadsheet::~XlsxSpreadsheet()
{
    d->discard();
}

QString XlsxSpreadsheet::defaultDirectory()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QDir(docs).exists())
        return docs;
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

QString XlsxSpreadsheet::filePath() const
{
    return d->path;
}

void XlsxSpreadsheet::setVisible(bool visible)
{
    d->visible = visible;
}

void XlsxSpreadsheet::newWorkbook()
{
    if (d->workbook)
        throw std::logic_error("spreadsheet: one workbook only");
    if (!QDir(d->directory).exists())
        throw SpreadsheetUnavailable(
            QStringLiteral("Папка %1 не существует.").arg(d->directory).toStdString());

    // A new file under a unique name, created exclusively with mode 0600; libxlsxwriter then
    // writes into it at close.
    QTemporaryFile file(QDir(d->directory).filePath(QStringLiteral("Квиталь-XXXXXX.xlsx")));
    file.setAutoRemove(false);
    if (!file.open())
        throw SpreadsheetUnavailable(file.errorString().toStdString());
    d->path = file.fileName();
    file.close();
    QFile::setPermissions(d->path, QFile::ReadOwner | QFile::WriteOwner);

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray encoded = QFile::encodeName(d->path);
    d->workbook = workbook_new_opt(encoded.constData(), &options);
    if (!d->workbook) {
        QFile::remove(d->path);
        throw SpreadsheetUnavailable("workbook_new_opt failed");
    }
    d->sheet = workbook_add_worksheet(d->workbook, nullptr);
    d->textFormat = workbook_add_format(d->workbook);
    format_set_num_format(d->textFormat, "@");
    d->dateFormat = workbook_add_format(d->workbook);
    format_set_num_format(d->dateFormat, "dd.mm.yyyy");
    if (!d->sheet || !d->textFormat || !d->dateFormat) {
        d->discard();
        throw SpreadsheetUnavailable("workbook_add_worksheet failed");
    }
}

void XlsxSpreadsheet::selectCell(int row, int column)
{
    d->cell(row, column).used = true; // validates; a selected cell without a value stays empty
    d->selRow = row;
    d->selColumn = column;
    d->advance(row);
}

void XlsxSpreadsheet::setSelectionNumberFormat(const QString& format)
{
    d->cell(d->selRow, d->selColumn).format = d->format(format);
    d->advance(d->selRow);
}

void XlsxSpreadsheet::setText(int row, int column, const QString& text)
{
    Cell& c = d->cell(row, column);
    c.kind = text.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
    c.text = text.toStdString();
    d->advance(row);
}

void XlsxSpreadsheet::setInteger(int row, int column, int value)
{
    Cell& c = d->cell(row, column);
    c.kind = Cell::Kind::Number;
    c.number = value;
    c.text.clear();
    d->advance(row);
}

void XlsxSpreadsheet::setDate(int row, int column, const QDate& date)
{
    Cell& c = d->cell(row, column);
    c.text.clear();
    if (!date.isValid()) {
        c.kind = Cell::Kind::Empty;
    } else if (date.year() >= 1900 && date.year() <= 9999) {
        lxw_datetime dt{date.year(), date.month(), date.day(), 0, 0, 0.0};
        c.kind = Cell::Kind::Date;
        c.number = lxw_datetime_to_excel_datetime(&dt);
    } else {
        c.kind = Cell::Kind::Text;
        c.text = date.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    }
    d->advance(row);
}

void XlsxSpreadsheet::release()
{
    if (!d->workbook)
        throw std::logic_error("spreadsheet: no workbook");
    while (!d->pending.empty())
        d->streamFirstRow();
    worksheet_set_selection(
        d->sheet, static_cast<lxw_row_t>(d->selRow - 1), static_cast<lxw_col_t>(d->selColumn - 1),
        static_cast<lxw_row_t>(d->selRow - 1), static_cast<lxw_col_t>(d->selColumn - 1));

    const lxw_error err = workbook_close(d->workbook);
    d->workbook = nullptr;
    if (err != LXW_NO_ERROR) {
        QFile::remove(d->path);
        throw SpreadsheetUnavailable(std::string("workbook_close: ") + lxw_strerror(err));
    }
    if (d->visible && !d->launcher.open(d->path)) {
        QFile::remove(d->path);
        throw SpreadsheetUnavailable("no application opens " + d->path.toStdString());
    }
}

} // namespace exporting
