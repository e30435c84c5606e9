/*
 * Builds Paradox tables on disk from rows held in memory, using pxlib. layoutOf translates the
 * store's table definitions into pxlib field types and widths, and write sizes a Writer, feeds it
 * the rows and closes it. Until close, the table and its memo texts live in two fixed memory
 * buffers that pxlib sees as streams; close finishes the document and copies the used part of each
 * buffer to its file. No row can be added after that. Failures in pxlib or in writing the files
 * surface as std::runtime_error.
 */
#include "paradoxfiles.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <import/layout.h>
#include <iconv.h>
#include <stdexcept>
extern "C" {
#include <paradox.h>
}

namespace paradoxfiles {

namespace {

// Subtracted from a Julian day to get the stored day count: 28.03.2019 is Julian day 2458571 and
// is stored as 737146.
constexpr qint64 kJulianDayOfDayZero = 1721425;


// Only prints, so a pxlib error does not stop anything by itself; callers have to check the return
// values.
void fail(pxdoc_t*, int level, const char* message, void*)
{
    if (level != PX_Warning)
        std::fprintf(stderr, "pxlib: %s\n", message);
}

} // namespace

std::vector<Field> layoutOf(store::TableId id)
{
    std::vector<Field> out;
    const store::TableDef& def = store::tableDef(id);
    for (const auto& layout : import::paradoxLayouts()) {
        if (layout.table != id)
            continue;
        for (const char* name : layout.fields) {
            // Each name in a layout has to exist in the store's definition, because the result is
            // used at once.
            const store::FieldDef* f = store::findField(def, QLatin1String(name));
            switch (f->type) {
            case store::FieldType::AutoInc:
                out.push_back({name, pxfAutoInc, 4});
                break;
            case store::FieldType::Integer:
                out.push_back({name, pxfLong, 4});
                break;
            case store::FieldType::Date:
                out.push_back({name, pxfDate, 4});
                break;
            case store::FieldType::Text:
                // Widths are capped at 255, and a field without a size gets the full 255: 40 stays
                // 40, 300 becomes 255.
                out.push_back({name, pxfAlpha, f->size > 0 ? qMin(f->size, 255) : 255});
                break;
            case store::FieldType::Memo:
                out.push_back({name, pxfMemoBLOb, 20});
                break;
            }
        }
    }
    return out;
}

struct Writer::Impl
{
    QString path;
    std::vector<Field> fields;
    QStringEncoder encoder;
    pxdoc_t* doc = nullptr;
    // pxlib walks its chain of blocks on every insert: the files are built in memory, where
    // that walk costs no system calls, and written out at the end.
    QByteArray table, memo;
    // Both streams point straight into the arrays above, so the arrays must not be resized or
    // reallocated until dump has closed the streams.
    FILE* tableStream = nullptr;
    FILE* memoStream = nullptr;
};

Writer::Writer(const QString& dir, const QString& file, const std::vector<Field>& fields,
               int codePage, int expectedRows, qint64 expectedMemoBytes)
    : d(std::make_unique<Impl>())
{
    d->path = QDir(dir).filePath(file);
    d->fields = fields;
    // Any code page but 866, 0 included, is encoded as windows-1251, while the header gets the
    // number as passed.
    d->encoder = QStringEncoder(codePage == 866 ? "IBM866" : "windows-1251");
    int recordSize = 0;
    bool memo = false;
    for (const Field& f : fields) {
        recordSize += f.length;
        memo = memo || f.type == pxfMemoBLOb;
    }
    // A stream from fmemopen cannot grow, so the buffer is sized generously in advance: 2 rows of
    // 100 bytes give 66 * 100 * 2 + 1048576 = 1061776 bytes.
    d->table.fill(0, qsizetype(expectedRows + 64) * recordSize * 2 + (1 << 20));
    d->tableStream = fmemopen(d->table.data(), std::size_t(d->table.size()), "w+b");
    d->doc = PX_new3(fail, nullptr, nullptr, nullptr, nullptr);
    const int n = int(fields.size());
    // pxlib keeps the field array and frees it with the document.
    auto* pf = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * std::size_t(n)));
    for (int i = 0; i < n; ++i) {
        // The Latin-1 bytes are a temporary that dies with this statement, so the name needs a
        // copy of its own.
        pf[i].px_fname = strdup(fields[std::size_t(i)].name.toLatin1().constData());
        pf[i].px_ftype = char(fields[std::size_t(i)].type);
        pf[i].px_flen = fields[std::size_t(i)].length;
        pf[i].px_fdc = 0;
    }
    if (!d->tableStream || PX_create_fp(d->doc, pf, n, d->tableStream, pxfFileTypIndexDB) < 0)
        throw std::runtime_error("PX_create_fp");
    PX_set_tablename(d->doc, QFile::encodeName(file).constData());
    PX_set_value(d->doc, "codepage", float(codePage));
    if (memo) {
        d->memo.fill(0, expectedMemoBytes * 2 + qsizetype(expectedRows + 64) * 4096 / 8 +
                            (1 << 20));
        d->memoStream = fmemopen(d->memo.data(), std::size_t(d->memo.size()), "w+b");
        pxblob_t* blob = PX_new_blob(d->doc);
        if (!d->memoStream || !blob || PX_create_blob_fp(blob, d->memoStream) < 0)
            throw std::runtime_error("PX_create_blob_fp");
    }
}

Writer::~Writer()
{
    // close sets doc to null, so nothing is written twice after an explicit close.
    if (d->doc)
        close();
}

void Writer::add(const Row& row)
{
    const int n = int(d->fields.size());
    std::vector<pxval_t*> values(static_cast<std::size_t>(n));
    // Owns the encoded texts until the insert is done, since the values hold only pointers into
    // them. It has its full size from the start, so those pointers stay valid.
    std::vector<QByteArray> texts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        pxval_t* v = nullptr;
        MAKE_PXVAL(d->doc, v);
        values[std::size_t(i)] = v;
        const Field& f = d->fields[std::size_t(i)];
        v->type = f.type;
        const auto it = row.find(f.name);
        if (it == row.end() || !it->second.isValid()) {
            v->isnull = 1;
            continue;
        }
        const QVariant& value = it->second;
        switch (f.type) {
        case pxfDate:
            // A number stands for the days as stored, for dates out of any calendar.
            v->value.lval = value.typeId() == QMetaType::QDate
                                ? long(value.toDate().toJulianDay() - kJulianDayOfDayZero)
                                : long(value.toLongLong());
            break;
        case pxfAutoInc:
        case pxfLong:
        case pxfShort:
            v->value.lval = long(value.toLongLong());
            break;
        case pxfNumber:
        case pxfCurrency:
            v->value.dval = value.toDouble();
            break;
        default:
            texts[std::size_t(i)] = d->encoder.encode(value.toString());
            v->value.str.val = texts[std::size_t(i)].data();
            v->value.str.len = int(texts[std::size_t(i)].size());
            break;
        }
    }
    // The result is kept aside so that the values are freed before a failure is thrown.
    const int at = PX_insert_record(d->doc, values.data());
    for (pxval_t* v : values)
        FREE_PXVAL(d->doc, v);
    if (at < 0)
        throw std::runtime_error("PX_insert_record");
}

namespace {

void dump(FILE* stream, const QByteArray& buffer, const QString& path)
{
    // The flush brings the stream's size up to date; its end then marks the bytes written, not the
    // buffer's capacity, and only those reach the file.
    std::fflush(stream);
    std::fseek(stream, 0, SEEK_END);
    const long size = std::ftell(stream);
    std::fclose(stream);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(buffer.constData(), size) != size)
        throw std::runtime_error("writing a Paradox file");
}

} // namespace

void Writer::close()
{
    // pxlib has to finish with the streams before dump closes them.
    PX_close(d->doc);
    PX_delete(d->doc);
    d->doc = nullptr;
    dump(d->tableStream, d->table, d->path);
    // Swaps a two-letter extension: Plat.db becomes Plat.MB.
    if (d->memoStream)
        dump(d->memoStream, d->memo, d->path.left(d->path.size() - 2) + QStringLiteral("MB"));
}

void write(const QString& dir, const QString& file, const Table& table)
{
    // A deliberate overestimate: every value counts, memo or not, with 32 bytes added to each.
    qint64 memoBytes = 0;
    for (const Row& row : table.rows)
        for (const auto& [name, value] : row)
            memoBytes += value.toString().size() + 32;
    Writer w(dir, file, table.fields, table.codePage, int(table.rows.size()), memoBytes);
    for (const Row& row : table.rows)
        w.add(row);
    // Closed explicitly so that a failed write throws from here and not from the destructor.
    w.close();
}

} // namespace paradoxfiles
