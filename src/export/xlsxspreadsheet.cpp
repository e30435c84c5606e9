#include "xlsxspreadsheet.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <ui/seams.h>
#include <vector>
#include <xlsxwriter.h>

namespace exporting {

namespace {

// Rows this far above the latest row written are streamed to the file.
constexpr int kRowWindow = 16;
// Streamed rows travel to the writer in batches; at most this many batches wait.
constexpr std::size_t kBatchRows = 256;
constexpr std::size_t kQueuedBatches = 16;

const QString kTextFormat = QStringLiteral("@");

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
    bool textFormat = false; // "@" given through the selection
    QString otherFormat;     // any other number format given through the selection
    double number = 0;       // Number, or the date's serial
    QString text;
};

struct StreamedRow
{
    int row;
    std::vector<Cell> cells;
};
using Batch = std::vector<StreamedRow>;

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

/// The text as the file's strings hold it. A reader turns "_xHHHH_" into the character with that
/// code, so an underscore that starts such a sequence in the text itself is written as its own
/// escape "_x005F_"; a NUL, which the writer's C strings cannot carry, is written as "_x0000_".
/// The other control characters the writer escapes itself.
QByteArray cellText(const QString& text)
{
    const auto needsEscape = [&](qsizetype i) {
        return text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' &&
               isHex(text.at(i + 2)) && isHex(text.at(i + 3)) && isHex(text.at(i + 4)) &&
               isHex(text.at(i + 5)) && text.at(i + 6) == u'_';
    };
    qsizetype i = 0;
    while (i < text.size() && text.at(i) != QChar(0) && !needsEscape(i))
        ++i;
    if (i == text.size())
        return text.toUtf8();
    QString out = text.left(i);
    out.reserve(text.size() + 14);
    for (; i < text.size(); ++i) {
        if (text.at(i) == QChar(0))
            out += QLatin1String("_x0000_");
        else if (needsEscape(i))
            out += QLatin1String("_x005F_");
        else
            out += text.at(i);
    }
    return out.toUtf8();
}

std::string cellError(int row, int column, lxw_error err)
{
    if (err == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        return QStringLiteral("Текст для ячейки (строка %1, столбец %2) длиннее 32767 знаков и в "
                              "лист не входит.")
            .arg(row)
            .arg(column)
            .toStdString();
    return QStringLiteral("Ячейка (строка %1, столбец %2) не записана в лист: %3")
        .arg(row)
        .arg(column)
        .arg(QString::fromUtf8(lxw_strerror(err)))
        .toStdString();
}

/// Writes streamed rows into the worksheet on a thread of its own, so that turning cells into
/// XML overlaps the reading of the table. Between start() and finish() only this thread touches
/// the workbook.
class Writer
{
public:
    Writer(lxw_workbook* wb, lxw_worksheet* ws, lxw_format* text, lxw_format* date)
        : wb_(wb), ws_(ws), text_(text), date_(date)
    {
    }
    ~Writer() { stop(); }

    void start()
    {
        thread_ = std::thread([this] { run(); });
    }

    /// Hands a batch over; waits while the queue is full. Raises the writer's failure, if any.
    void push(Batch&& batch)
    {
        {
            std::unique_lock lock(m_);
            spaceFree_.wait(lock, [&] { return queue_.size() < kQueuedBatches || failed_; });
            if (!failed_)
                queue_.push_back(std::move(batch));
        }
        dataReady_.notify_one();
        throwIfFailed();
    }

    /// Waits until every batch is written. Raises the writer's failure, if any.
    void finish()
    {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        dataReady_.notify_one();
        if (thread_.joinable())
            thread_.join();
        throwIfFailed();
    }

    /// Ends the thread without writing what waits.
    void stop()
    {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        dataReady_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

    void throwIfFailed()
    {
        if (failedFlag_.load(std::memory_order_acquire))
            throw std::runtime_error(error_);
    }

private:
    void run()
    {
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(m_);
                dataReady_.wait(lock, [&] { return stop_ || done_ || !queue_.empty(); });
                if (stop_ || (queue_.empty() && done_))
                    return;
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            spaceFree_.notify_one();
            if (failedFlag_.load(std::memory_order_relaxed))
                continue;
            try {
                for (const StreamedRow& r : batch)
                    write(r);
            } catch (const std::exception& e) {
                std::lock_guard lock(m_);
                error_ = e.what();
                failed_ = true;
                failedFlag_.store(true, std::memory_order_release);
                queue_.clear();
                spaceFree_.notify_all();
            }
        }
    }

    lxw_format* format(const Cell& c)
    {
        if (c.textFormat)
            return text_;
        if (c.otherFormat.isEmpty())
            return c.kind == Cell::Kind::Date ? date_ : nullptr;
        const std::string key = c.otherFormat.toStdString();
        auto it = other_.find(key);
        if (it == other_.end()) {
            lxw_format* f = workbook_add_format(wb_);
            if (!f)
                throw std::runtime_error("workbook_add_format failed");
            format_set_num_format(f, key.c_str());
            it = other_.emplace(key, f).first;
        }
        return it->second;
    }

    void write(const StreamedRow& r)
    {
        const auto row = static_cast<lxw_row_t>(r.row - 1);
        for (std::size_t i = 0; i < r.cells.size(); ++i) {
            const Cell& c = r.cells[i];
            if (!c.used)
                continue;
            const auto col = static_cast<lxw_col_t>(i);
            lxw_format* f = format(c);
            lxw_error err = LXW_NO_ERROR;
            switch (c.kind) {
            case Cell::Kind::Empty:
                if (f)
                    err = worksheet_write_blank(ws_, row, col, f);
                break;
            case Cell::Kind::Text:
                utf8_ = cellText(c.text);
                err = worksheet_write_string(ws_, row, col, utf8_.constData(), f);
                break;
            case Cell::Kind::Number:
            case Cell::Kind::Date:
                err = worksheet_write_number(ws_, row, col, c.number, f);
                break;
            }
            if (err != LXW_NO_ERROR)
                throw std::runtime_error(cellError(r.row, int(i) + 1, err));
        }
    }

    lxw_workbook* wb_;
    lxw_worksheet* ws_;
    lxw_format* text_;
    lxw_format* date_;
    std::map<std::string, lxw_format*> other_;
    QByteArray utf8_;

    std::thread thread_;
    std::mutex m_;
    std::condition_variable dataReady_, spaceFree_;
    std::deque<Batch> queue_;
    bool done_ = false, stop_ = false, failed_ = false;
    std::atomic<bool> failedFlag_{false};
    std::string error_;
};

} // namespace

struct XlsxSpreadsheet::Impl
{
    QStringList directories;
    ui::Launcher& launcher;
    bool visible = false;

    QString path;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::unique_ptr<Writer> writer;

    int selRow = 1, selColumn = 1;
    std::map<int, std::vector<Cell>> pending; // rows not yet streamed, by row
    int streamedUpTo = 0;                     // rows 1..streamedUpTo are streamed
    int latestRow = 0;
    Batch batch;

    Impl(QStringList dirs, ui::Launcher& l) : directories(std::move(dirs)), launcher(l) {}

    void discard()
    {
        writer.reset(); // stops the thread first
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
                QStringLiteral("В лист входит не больше %1 строк; выгрузка остановлена.")
                    .arg(LXW_ROW_MAX)
                    .toStdString());
        if (column < 1 || column > LXW_COL_MAX)
            throw std::runtime_error(
                QStringLiteral("В лист входит не больше %1 столбцов; выгрузка остановлена.")
                    .arg(LXW_COL_MAX)
                    .toStdString());
        if (row <= streamedUpTo)
            throw std::logic_error("spreadsheet: row " + std::to_string(row) +
                                   " was already streamed");
        auto& cells = pending[row];
        if (cells.size() < static_cast<std::size_t>(column))
            cells.resize(static_cast<std::size_t>(column));
        Cell& c = cells[static_cast<std::size_t>(column - 1)];
        c.used = true;
        return c;
    }

    // Called after each cell operation: streams the rows that fell out of the window.
    void advance(int row)
    {
        if (row <= latestRow)
            return;
        latestRow = row;
        const int limit = latestRow - kRowWindow;
        while (!pending.empty() && pending.begin()->first <= limit)
            streamFirstRow();
        streamedUpTo = std::max(streamedUpTo, limit);
        if (batch.size() >= kBatchRows)
            writer->push(std::exchange(batch, {}));
    }

    void streamFirstRow()
    {
        auto node = pending.extract(pending.begin());
        streamedUpTo = std::max(streamedUpTo, node.key());
        batch.push_back({node.key(), std::move(node.mapped())});
    }
};

XlsxSpreadsheet::XlsxSpreadsheet(QStringList directories, ui::Launcher& launcher)
    : d(std::make_unique<Impl>(std::move(directories), launcher))
{
}

XlsxSpreadsheet::XlsxSpreadsheet(const QString& directory, ui::Launcher& launcher)
    : XlsxSpreadsheet(QStringList{directory}, launcher)
{
}

XlsxSpreadsheet::~XlsxSpreadsheet()
{
    d->discard();
}

QStringList XlsxSpreadsheet::defaultDirectories()
{
    QStringList dirs;
    for (auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::TempLocation}) {
        const QString dir = QStandardPaths::writableLocation(location);
        if (!dir.isEmpty() && !dirs.contains(dir))
            dirs << dir;
    }
    return dirs;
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
    // A new file under a unique name, created exclusively with mode 0600; libxlsxwriter then
    // writes into it at close. A folder that is missing or refuses the file gives way to the
    // next one.
    QStringList refusals;
    std::unique_ptr<QTemporaryFile> file;
    for (const QString& dir : d->directories) {
        const QString shown = QDir::toNativeSeparators(dir);
        if (!QDir(dir).exists()) {
            refusals << QStringLiteral("Папка %1 не существует.").arg(shown);
            continue;
        }
        auto candidate = std::make_unique<QTemporaryFile>(
            QDir(dir).filePath(QStringLiteral("Квиталь-XXXXXX.xlsx")));
        candidate->setAutoRemove(false);
        if (candidate->open()) {
            file = std::move(candidate);
            break;
        }
        refusals << QStringLiteral("В папке %1 файл не создан: %2")
                        .arg(shown, candidate->errorString());
    }
    if (!file) {
        if (refusals.isEmpty())
            refusals << QStringLiteral("Нет папки для файла.");
        throw SpreadsheetUnavailable(refusals.join(QLatin1Char('\n')).toStdString());
    }
    d->path = file->fileName();
    file->close();
    QFile::setPermissions(d->path, QFile::ReadOwner | QFile::WriteOwner);

    // Constant memory: each row goes to a temporary file as soon as a later row is written.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray encoded = QFile::encodeName(d->path);
    d->workbook = workbook_new_opt(encoded.constData(), &options);
    if (!d->workbook) {
        QFile::remove(d->path);
        throw SpreadsheetUnavailable(
            QStringLiteral("Книга в файле %1 не начата.").arg(d->path).toStdString());
    }
    d->sheet = workbook_add_worksheet(d->workbook, nullptr);
    lxw_format* text = workbook_add_format(d->workbook);
    lxw_format* date = workbook_add_format(d->workbook);
    if (!d->sheet || !text || !date) {
        d->discard();
        throw SpreadsheetUnavailable("Лист книги не создан.");
    }
    format_set_num_format(text, "@");
    format_set_num_format(date, "dd.mm.yyyy");
    d->writer = std::make_unique<Writer>(d->workbook, d->sheet, text, date);
    d->writer->start();
}

void XlsxSpreadsheet::selectCell(int row, int column)
{
    d->cell(row, column); // validates; a selected cell without a value stays empty
    d->selRow = row;
    d->selColumn = column;
    d->advance(row);
}

void XlsxSpreadsheet::setSelectionNumberFormat(const QString& format)
{
    Cell& c = d->cell(d->selRow, d->selColumn);
    c.textFormat = format == kTextFormat;
    c.otherFormat = c.textFormat ? QString() : format;
    d->advance(d->selRow);
}

void XlsxSpreadsheet::setText(int row, int column, const QString& text)
{
    Cell& c = d->cell(row, column);
    c.kind = text.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
    c.text = text;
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
        c.text = date.toString(QStringLiteral("dd.MM.yyyy"));
    }
    d->advance(row);
}

void XlsxSpreadsheet::release()
{
    if (!d->workbook)
        throw std::logic_error("spreadsheet: no workbook");
    while (!d->pending.empty())
        d->streamFirstRow();
    if (!d->batch.empty())
        d->writer->push(std::exchange(d->batch, {}));
    d->writer->finish();
    d->writer.reset();

    worksheet_set_selection(
        d->sheet, static_cast<lxw_row_t>(d->selRow - 1), static_cast<lxw_col_t>(d->selColumn - 1),
        static_cast<lxw_row_t>(d->selRow - 1), static_cast<lxw_col_t>(d->selColumn - 1));
    const lxw_error err = workbook_close(d->workbook);
    d->workbook = nullptr;
    if (err != LXW_NO_ERROR) {
        QFile::remove(d->path);
        throw SpreadsheetUnavailable(QStringLiteral("Файл %1 не записан: %2")
                                         .arg(d->path, QString::fromUtf8(lxw_strerror(err)))
                                         .toStdString());
    }
    if (d->visible && !d->launcher.open(d->path)) {
        QFile::remove(d->path);
        QString why = d->launcher.failure();
        if (why.isEmpty())
            why = QStringLiteral("Файл %1 не открыт ни одной программой.").arg(d->path);
        throw SpreadsheetUnavailable(why.toStdString());
    }
}

} // namespace exporting
