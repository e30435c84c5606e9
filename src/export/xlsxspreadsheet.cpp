#include "xlsxspreadsheet.h"

#include "zipwriter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <ui/seams.h>
#include <vector>

namespace exporting {

namespace {

// Rows this far above the latest row written are streamed to the file.
constexpr int kRowWindow = 16;
// The sheet's limits.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr qsizetype kMaxText = 32767;
// Streamed rows are turned into XML and deflated in batches of this many rows (about a megabyte
// of XML for a document table), each on a worker; at most kQueuedPerWorker batches per worker
// wait or run.
constexpr std::size_t kBatchRows = 512;
constexpr std::size_t kQueuedPerWorker = 2;
constexpr unsigned kMaxWorkers = 8;
// Deflate level of the sheet: a middle one. Its XML is large and repetitive; the default 6 makes
// the file a fifth smaller but costs clearly more time where there are few cores to share it.
constexpr int kSheetLevel = 3;
constexpr int kPartLevel = 6;
// The head of the sheet (dimension, selection and column widths, known only at the end) goes
// into a block of this size reserved at the front of the sheet's data.
constexpr std::size_t kHeadSize = 4096;
// A column holding dates is made wide enough for "dd.mm.yyyy", as a spreadsheet widens it when a
// date is typed in; at the standard width the dates would show as "########".
constexpr std::string_view kDateWidth = "10.7109375";

const QString kTextFormat = QStringLiteral("@");
const QString kDateFormat = QStringLiteral("dd.mm.yyyy");

// Cell formats of the styles part: General, text, date, then any other number format given.
constexpr int kGeneralStyle = 0;
constexpr int kTextStyle = 1;
constexpr int kDateStyle = 2;
constexpr int kFirstOtherStyle = 3;
constexpr int kFirstCustomFormatId = 164; // below are the formats every reader knows

struct Cell
{
    enum class Kind : unsigned char
    {
        Empty,
        Text,
        Number
    };
    bool used = false;
    bool date = false;  // a Number holding a date's serial
    Kind kind = Kind::Empty;
    int style = -1;     // given through the selection; -1: the kind's own
    int number = 0;
    QString text;

    int effectiveStyle() const
    {
        return style >= 0 ? style : date ? kDateStyle : kGeneralStyle;
    }
};

struct StreamedRow
{
    int row;
    std::vector<Cell> cells;
};
using Batch = std::vector<StreamedRow>;

/// A growing byte buffer that does not clear what it is about to overwrite.
class Buffer
{
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { std::free(data_); }

    /// Room for `n` more bytes at end(); advance() then counts those written.
    char* room(std::size_t n)
    {
        if (size_ + n > capacity_) {
            std::size_t cap = std::max<std::size_t>(capacity_ * 2, 1 << 16);
            while (cap < size_ + n)
                cap *= 2;
            char* p = static_cast<char*>(std::realloc(data_, cap));
            if (!p)
                throw std::bad_alloc();
            data_ = p;
            capacity_ = cap;
        }
        return data_ + size_;
    }
    void advance(std::size_t n) { size_ += n; }
    void append(std::string_view s)
    {
        std::memcpy(room(s.size()), s.data(), s.size());
        size_ += s.size();
    }
    void appendInt(long long v)
    {
        char* p = room(24);
        size_ = std::size_t(std::to_chars(p, p + 24, v).ptr - data_);
    }
    void truncate(std::size_t n) { size_ = n; }
    std::size_t size() const { return size_; }
    const char* data() const { return data_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

/// "A", "B", …, "XFD": the letters of every column the sheet holds.
const std::vector<std::string>& columnNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v(kMaxColumns + 1);
        for (int c = 1; c <= kMaxColumns; ++c) {
            std::string s;
            for (int n = c; n > 0; n = (n - 1) / 26)
                s.insert(s.begin(), char('A' + (n - 1) % 26));
            v[std::size_t(c)] = s;
        }
        return v;
    }();
    return names;
}

std::string cellName(int row, int column)
{
    return columnNames()[std::size_t(column)] + std::to_string(row);
}

bool isHex(char16_t u)
{
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

char* hexEscape(char* o, unsigned code)
{
    static const char digits[] = "0123456789ABCDEF";
    *o++ = '_';
    *o++ = 'x';
    for (int shift = 12; shift >= 0; shift -= 4)
        *o++ = digits[(code >> shift) & 0xf];
    *o++ = '_';
    return o;
}

char* literal(char* o, std::string_view s)
{
    std::memcpy(o, s.data(), s.size());
    return o + s.size();
}

/// The text as XML character data of the file's strings, in UTF-8. A reader turns "_xHHHH_"
/// into the character with that code, so an underscore that starts such a sequence in the text
/// itself is written as its own escape "_x005F_". Characters XML cannot carry (NUL and the other
/// control characters but tab and line feed, a carriage return, which XML would drop, the
/// non-characters U+FFFE and U+FFFF, and halves of surrogate pairs standing alone) are written
/// as that escape too.
void appendText(Buffer& out, const QString& text)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    char* o = out.room(std::size_t(n) * 7); // "_x005F_" is the longest for one unit
    char* const start = o;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u < 0x80) {
            if (u >= 0x20) {
                switch (u) {
                case u'&':
                    o = literal(o, "&amp;");
                    break;
                case u'<':
                    o = literal(o, "&lt;");
                    break;
                case u'>':
                    o = literal(o, "&gt;");
                    break;
                case u'_':
                    if (i + 6 < n && s[i + 1] == u'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
                        isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == u'_')
                        o = literal(o, "_x005F_");
                    else
                        *o++ = '_';
                    break;
                default:
                    *o++ = char(u);
                }
            } else if (u == u'\t' || u == u'\n') {
                *o++ = char(u);
            } else {
                o = hexEscape(o, u);
            }
        } else if (u < 0x800) {
            *o++ = char(0xC0 | (u >> 6));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            if (u <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                *o++ = char(0xF0 | (cp >> 18));
                *o++ = char(0x80 | ((cp >> 12) & 0x3F));
                *o++ = char(0x80 | ((cp >> 6) & 0x3F));
                *o++ = char(0x80 | (cp & 0x3F));
                ++i;
            } else {
                o = hexEscape(o, u);
            }
        } else if (u >= 0xFFFE) {
            o = hexEscape(o, u);
        } else {
            *o++ = char(0xE0 | (u >> 12));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        }
    }
    out.advance(std::size_t(o - start));
}

bool edgeIsSpace(const QString& text)
{
    const auto space = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
    };
    return space(text.front()) || space(text.back());
}

/// The rows as the sheet's XML: <row> elements, one <c> for each cell that has a value or a
/// format of its own.
void appendRows(Buffer& out, const Batch& batch)
{
    const auto& names = columnNames();
    for (const StreamedRow& r : batch) {
        const std::size_t rowStart = out.size();
        out.append("<row r=\"");
        out.appendInt(r.row);
        out.append("\">");
        bool any = false;
        for (std::size_t i = 0; i < r.cells.size(); ++i) {
            const Cell& c = r.cells[i];
            const int style = c.effectiveStyle();
            if (!c.used || (c.kind == Cell::Kind::Empty && style == kGeneralStyle))
                continue;
            any = true;
            out.append("<c r=\"");
            out.append(names[i + 1]);
            out.appendInt(r.row);
            out.append("\"");
            if (style != kGeneralStyle) {
                out.append(" s=\"");
                out.appendInt(style);
                out.append("\"");
            }
            switch (c.kind) {
            case Cell::Kind::Empty:
                out.append("/>");
                break;
            case Cell::Kind::Number:
                out.append("><v>");
                out.appendInt(c.number);
                out.append("</v></c>");
                break;
            case Cell::Kind::Text:
                out.append(edgeIsSpace(c.text) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                               : " t=\"inlineStr\"><is><t>");
                appendText(out, c.text);
                out.append("</t></is></c>");
                break;
            }
        }
        if (any)
            out.append("</row>");
        else
            out.truncate(rowStart);
    }
}

/// Text for an XML attribute value.
std::string attribute(const QString& s)
{
    std::string out;
    for (char c : s.toStdString()) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string contentTypes()
{
    return std::string(kXmlDeclaration) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
           "</Types>";
}

/// A relationships part: relationship rId<n> of each (type, target) in turn, the type named
/// under the officeDocument relationships namespace.
std::string relationships(std::initializer_list<std::pair<const char*, const char*>> targets)
{
    std::string s = std::string(kXmlDeclaration) +
                    "<Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 0;
    for (const auto& [type, target] : targets)
        s += "<Relationship Id=\"rId" + std::to_string(++id) + "\" Type=\"" +
             std::string(kRelNs) + "/" + type + "\" Target=\"" + target + "\"/>";
    return s + "</Relationships>";
}

std::string packageRelationships()
{
    return relationships({{"officeDocument", "xl/workbook.xml"}});
}

std::string workbook()
{
    return std::string(kXmlDeclaration) + "<workbook xmlns=\"" + std::string(kMainNs) +
           "\" xmlns:r=\"" + std::string(kRelNs) +
           "\"><bookViews><workbookView/></bookViews>"
           "<sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

std::string workbookRelationships()
{
    return relationships({{"worksheet", "worksheets/sheet1.xml"}, {"styles", "styles.xml"}});
}

/// The styles part: one font (the book has no theme to refer to), the two fills every reader
/// expects, and the cell formats.
std::string styles(const QStringList& otherFormats)
{
    std::string s(kXmlDeclaration);
    s += "<styleSheet xmlns=\"" + std::string(kMainNs) + "\">";
    s += "<numFmts count=\"" + std::to_string(otherFormats.size() + 1) + "\">";
    s += "<numFmt numFmtId=\"" + std::to_string(kFirstCustomFormatId) + "\" formatCode=\"" +
         attribute(kDateFormat) + "\"/>";
    for (qsizetype i = 0; i < otherFormats.size(); ++i)
        s += "<numFmt numFmtId=\"" + std::to_string(kFirstCustomFormatId + 1 + i) +
             "\" formatCode=\"" + attribute(otherFormats[i]) + "\"/>";
    s += "</numFmts>"
         "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>"
         "</font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
         "</borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
         "</cellStyleXfs>";
    const auto xf = [](int formatId) {
        return "<xf numFmtId=\"" + std::to_string(formatId) +
               "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"" +
               (formatId ? " applyNumberFormat=\"1\"/>" : "/>");
    };
    s += "<cellXfs count=\"" + std::to_string(kFirstOtherStyle + otherFormats.size()) + "\">";
    s += xf(0);
    s += xf(49); // "@"
    s += xf(kFirstCustomFormatId);
    for (qsizetype i = 0; i < otherFormats.size(); ++i)
        s += xf(kFirstCustomFormatId + 1 + int(i));
    s += "</cellXfs>"
         "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
         "</cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";
    return s;
}

/// The sheet's XML before its rows, padded with blanks to exactly kHeadSize bytes. The date
/// columns get their width while the head has room for them; the rest keep the standard width.
std::string sheetHead(const std::string& dimension, const std::string& selected,
                      const std::vector<bool>& dateColumns)
{
    std::string s(kXmlDeclaration);
    s += "<worksheet xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" + std::string(kRelNs) +
         "\"><dimension ref=\"" + dimension +
         "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
         "<selection activeCell=\"" + selected + "\" sqref=\"" + selected +
         "\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (s.size() > kHeadSize)
        throw std::logic_error("xlsx: the sheet head outgrew its room");
    std::string cols;
    for (std::size_t c = 0; c < dateColumns.size(); ++c) {
        if (!dateColumns[c])
            continue;
        std::size_t last = c;
        while (last + 1 < dateColumns.size() && dateColumns[last + 1])
            ++last;
        std::string col = "<col min=\"" + std::to_string(c + 1) + "\" max=\"" +
                          std::to_string(last + 1) + "\" width=\"" + std::string(kDateWidth) +
                          "\" customWidth=\"1\"/>";
        if (s.size() + cols.size() + col.size() + 13 > kHeadSize)
            break;
        cols += col;
        c = last;
    }
    if (!cols.empty())
        s += "<cols>" + cols + "</cols>";
    s.resize(kHeadSize, ' ');
    return s;
}

constexpr std::string_view kSheetDataStart = "<sheetData>";
constexpr std::string_view kSheetEnd =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/></worksheet>";

/// A few threads that turn batches into deflated pieces of the sheet.
class Workers
{
public:
    explicit Workers(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] { run(); });
    }
    ~Workers()
    {
        {
            std::lock_guard lock(m_);
            stop_ = true;
            tasks_.clear();
        }
        ready_.notify_all();
        for (auto& t : threads_)
            t.join();
    }
    std::size_t size() const { return threads_.size(); }

    std::future<zip::Piece> submit(std::packaged_task<zip::Piece()> task)
    {
        auto result = task.get_future();
        {
            std::lock_guard lock(m_);
            tasks_.push_back(std::move(task));
        }
        ready_.notify_one();
        return result;
    }

private:
    void run()
    {
        for (;;) {
            std::packaged_task<zip::Piece()> task;
            {
                std::unique_lock lock(m_);
                ready_.wait(lock, [&] { return stop_ || !tasks_.empty(); });
                if (stop_)
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task(); // an exception goes into the future
        }
    }

    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable ready_;
    std::deque<std::packaged_task<zip::Piece()>> tasks_;
    bool stop_ = false;
};

/// The date as the sheet's serial number: days since 30.12.1899, where the sheet's calendar, for
/// the sake of old files, counts a 29 February 1900 that never was.
int dateSerial(const QDate& date)
{
    const auto days = int(QDate(1899, 12, 30).daysTo(date));
    return date < QDate(1900, 3, 1) ? days - 1 : days;
}

} // namespace

struct XlsxSpreadsheet::Impl
{
    QStringList directories;
    ui::Launcher& launcher;
    bool visible = false;

    QString path;
    std::unique_ptr<QFile> file;
    std::unique_ptr<zip::Writer> zip;
    std::unique_ptr<Workers> workers;
    std::deque<std::future<zip::Piece>> pieces; // submitted, in the sheet's order
    bool sheetStarted = false;                  // "<sheetData>" is submitted
    QString failure;                            // the first failure of the file, told at release

    int selRow = 1, selColumn = 1;
    int minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0; // the cells used
    std::map<int, std::vector<Cell>> pending;                // rows not yet streamed, by row
    int streamedUpTo = 0;                                   // rows 1..streamedUpTo are streamed
    int latestRow = 0;
    int lastRow = 0;                         // the row of the latest cell operation, pending
    std::vector<Cell>* lastCells = nullptr;  // its cells
    Batch batch;
    QStringList otherFormats; // number formats beyond text and date, style kFirstOtherStyle + i
    std::vector<bool> dateColumns; // by column - 1: the column holds a date

    Impl(QStringList dirs, ui::Launcher& l) : directories(std::move(dirs)), launcher(l) {}

    void discard()
    {
        workers.reset(); // stops the threads first
        pieces.clear();
        zip.reset();
        if (file) {
            file->close();
            file.reset();
            QFile::remove(path);
        }
    }

    Cell& cell(int row, int column)
    {
        if (!file)
            throw std::logic_error("spreadsheet: no workbook");
        if (row < 1 || row > kMaxRows)
            throw std::runtime_error(
                QStringLiteral("В лист входит не больше %1 строк; выгрузка остановлена.")
                    .arg(kMaxRows)
                    .toStdString());
        if (column < 1 || column > kMaxColumns)
            throw std::runtime_error(
                QStringLiteral("В лист входит не больше %1 столбцов; выгрузка остановлена.")
                    .arg(kMaxColumns)
                    .toStdString());
        if (row <= streamedUpTo)
            throw std::logic_error("spreadsheet: row " + std::to_string(row) +
                                   " was already streamed");
        if (minRow == 0) {
            minRow = maxRow = row;
            minColumn = maxColumn = column;
        } else {
            minRow = std::min(minRow, row);
            maxRow = std::max(maxRow, row);
            minColumn = std::min(minColumn, column);
            maxColumn = std::max(maxColumn, column);
        }
        // Cell operations mostly stay on one row: its cells are found without a search.
        if (row != lastRow) {
            auto [it, added] = pending.try_emplace(row);
            if (added)
                it->second.reserve(static_cast<std::size_t>(maxColumn));
            lastRow = row;
            lastCells = &it->second;
        }
        auto& cells = *lastCells;
        if (cells.size() < static_cast<std::size_t>(column))
            cells.resize(static_cast<std::size_t>(column));
        Cell& c = cells[static_cast<std::size_t>(column - 1)];
        c.used = true;
        return c;
    }

    int styleFor(const QString& format)
    {
        if (format == kTextFormat)
            return kTextStyle;
        if (format == kDateFormat)
            return kDateStyle;
        qsizetype i = otherFormats.indexOf(format);
        if (i < 0) {
            i = otherFormats.size();
            otherFormats << format;
        }
        return kFirstOtherStyle + int(i);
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
            submit(false);
    }

    void streamFirstRow()
    {
        auto node = pending.extract(pending.begin());
        if (node.key() == lastRow)
            lastRow = 0;
        streamedUpTo = std::max(streamedUpTo, node.key());
        batch.push_back({node.key(), std::move(node.mapped())});
    }

    // The batch goes to a worker, which makes it XML and deflates it; the pieces done by then
    // are written in order. A failure of the file stops the work and waits for release.
    void submit(bool last)
    {
        Batch rows = std::exchange(batch, {});
        if (!failure.isEmpty())
            return;
        const bool first = !sheetStarted;
        sheetStarted = true;
        pieces.push_back(workers->submit(
            std::packaged_task<zip::Piece()>([rows = std::move(rows), first, last] {
                Buffer xml;
                if (first)
                    xml.append(kSheetDataStart);
                appendRows(xml, rows);
                if (last)
                    xml.append(kSheetEnd);
                return zip::deflatePiece(xml.data(), xml.size(), kSheetLevel, last);
            })));
        const std::size_t limit = kQueuedPerWorker * workers->size();
        while (!pieces.empty() &&
               (last || pieces.size() > limit ||
                pieces.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready))
            writeFirstPiece();
    }

    void writeFirstPiece()
    {
        auto piece = std::move(pieces.front());
        pieces.pop_front();
        try {
            zip->append(piece.get());
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            pieces.clear(); // the workers finish what they hold, for nothing
        }
    }

    // The rest of the file: the sheet's last rows, its head, the styles, the directory.
    void complete()
    {
        while (!pending.empty())
            streamFirstRow();
        submit(true);
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        const std::string dimension =
            minRow == 0 ? std::string("A1")
                        : cellName(minRow, minColumn) + ":" + cellName(maxRow, maxColumn);
        const std::string head = sheetHead(dimension, cellName(selRow, selColumn), dateColumns);
        zip->fillFront(zip::storedPiece(head.data(), head.size()));
        zip->end();
        zip->add("xl/styles.xml", styles(otherFormats), kPartLevel);
        zip->finish();
        file->close();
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
    if (d->file || !d->path.isEmpty())
        throw std::logic_error("spreadsheet: one workbook only");
    // A new file under a unique name, created exclusively with mode 0600, and written into as
    // the sheet grows. A folder that is missing or refuses the file gives way to the next one.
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
    file->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    d->file = std::move(file);

    // The parts that do not depend on the cells; the sheet then streams, the styles follow it.
    // Until the central directory, the file's last bytes, is written, no reader takes it for a
    // workbook.
    try {
        d->zip = std::make_unique<zip::Writer>(d->file->handle());
        d->zip->add("[Content_Types].xml", contentTypes(), kPartLevel);
        d->zip->add("_rels/.rels", packageRelationships(), kPartLevel);
        d->zip->add("xl/workbook.xml", workbook(), kPartLevel);
        d->zip->add("xl/_rels/workbook.xml.rels", workbookRelationships(), kPartLevel);
        d->zip->begin("xl/worksheets/sheet1.xml");
        d->zip->reserveFront(zip::storedPiece(std::string(kHeadSize, ' ').data(), kHeadSize)
                                 .bytes.size());
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        d->discard();
        throw SpreadsheetUnavailable(
            QStringLiteral("Книга в файле %1 не начата: %2").arg(d->path, why).toStdString());
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    d->workers = std::make_unique<Workers>(std::min(cores, kMaxWorkers));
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
    c.style = d->styleFor(format);
    d->advance(d->selRow);
}

void XlsxSpreadsheet::setText(int row, int column, const QString& text)
{
    if (text.size() > kMaxText)
        throw std::runtime_error(
            QStringLiteral("Текст для ячейки (строка %1, столбец %2) длиннее %3 знаков и в "
                           "лист не входит.")
                .arg(row)
                .arg(column)
                .arg(kMaxText)
                .toStdString());
    Cell& c = d->cell(row, column);
    c.kind = text.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
    c.date = false;
    c.text = text;
    d->advance(row);
}

void XlsxSpreadsheet::setInteger(int row, int column, int value)
{
    Cell& c = d->cell(row, column);
    c.kind = Cell::Kind::Number;
    c.date = false;
    c.number = value;
    c.text.clear();
    d->advance(row);
}

void XlsxSpreadsheet::setDate(int row, int column, const QDate& date)
{
    Cell& c = d->cell(row, column);
    c.text.clear();
    c.date = false;
    if (!date.isValid()) {
        c.kind = Cell::Kind::Empty;
    } else if (date.year() >= 1900 && date.year() <= 9999) {
        c.kind = Cell::Kind::Number;
        c.date = true;
        c.number = dateSerial(date);
        if (d->dateColumns.size() < std::size_t(column))
            d->dateColumns.resize(std::size_t(column));
        d->dateColumns[std::size_t(column - 1)] = true;
    } else {
        c.kind = Cell::Kind::Text;
        c.text = date.toString(QStringLiteral("dd.MM.yyyy"));
    }
    d->advance(row);
}

void XlsxSpreadsheet::release()
{
    if (!d->file)
        throw std::logic_error("spreadsheet: no workbook");
    try {
        d->complete();
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        d->discard();
        throw SpreadsheetUnavailable(
            QStringLiteral("Файл %1 не записан: %2").arg(d->path, why).toStdString());
    }
    d->workers.reset();
    d->zip.reset();
    d->file.reset();
    if (d->visible && !d->launcher.open(d->path)) {
        QFile::remove(d->path);
        QString why = d->launcher.failure();
        if (why.isEmpty())
            why = QStringLiteral("Файл %1 не открыт ни одной программой.").arg(d->path);
        throw SpreadsheetUnavailable(why.toStdString());
    }
}

} // namespace exporting
