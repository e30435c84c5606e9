/*
 * Reads a Paradox table record by record and turns the bytes of each field into a QVariant. open()
 * takes the header through pxlib, works out where each field lies and builds the character table
 * of the code page; it has to succeed before read(). While records are asked for in order from 0,
 * read() takes them from whole blocks, otherwise from pxlib, and then decodes field by field. Memo
 * fields go on to MemoFile, which needs openMemo() when a text does not fit its record.
 */
#include "paradoxtable.h"

#include <rules/cp1251.h>
#include <rules/cp866.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iconv.h>
extern "C" {
#include <paradox.h> // a C header without C++ linkage of its own
}

namespace import {

namespace {

void collectError(pxdoc_t*, int level, const char* message, void* data)
{
    if (level != PX_Warning && data)
        *static_cast<QString*>(data) = QString::fromLocal8Bit(message);
}

// Paradox keeps numbers big-endian with the sign bit turned over, so that they sort as bytes;
// all bytes zero is an empty field.
bool allZero(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

quint64 bigEndian(const char* p, int n)
{
    quint64 v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | quint8(p[i]);
    return v;
}

// Turns the sign bit back, then fills the upper bytes with ones for a negative value. With n = 2,
// bytes 80 05 become 0x0005, which is 5; bytes 7F FF become 0xFFFF, which is extended to -1.
qint64 integerAt(const char* p, int n)
{
    const quint64 signBit = quint64(1) << (8 * n - 1);
    const quint64 v = bigEndian(p, n) ^ signBit;
    // Sign-extended from n bytes.
    return (v & signBit) ? qint64(v | ~((signBit << 1) - 1)) : qint64(v);
}

// A set top bit marks a positive number, where only that bit was changed; a negative one has all
// its bits turned over. So BF F0 and six zero bytes give 3F F0 ..., which is 1.0, while 40 0F and
// six FF bytes give BF F0 ..., which is -1.0.
double numberAt(const char* p)
{
    quint64 v = bigEndian(p, 8);
    if (v & (quint64(1) << 63))
        v &= ~(quint64(1) << 63);
    else
        v = ~v;
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// Day 1 of a Paradox date is 1 January of year 1.
constexpr qint64 kJulianDayOfDayZero = 1721425;

} // namespace

ValueKind kindOf(int t)
{
    switch (t) {
    case pxfAlpha:
        return ValueKind::Text;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        return ValueKind::Memo;
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
        return ValueKind::Integer;
    case pxfNumber:
    case pxfCurrency:
        return ValueKind::Number;
    case pxfDate:
        return ValueKind::Date;
    default:
        return ValueKind::Other;
    }
}

QString kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Text:
        return QStringLiteral("текст");
    case ValueKind::Memo:
        return QStringLiteral("длинный текст");
    case ValueKind::Integer:
        return QStringLiteral("целое число");
    case ValueKind::Number:
        return QStringLiteral("число");
    case ValueKind::Date:
        return QStringLiteral("дата");
    case ValueKind::Other:
        break;
    }
    return QStringLiteral("поле другого типа");
}

ParadoxTable::ParadoxTable() = default;

ParadoxTable::~ParadoxTable()
{
    // The document goes before the stream it was opened on.
    if (doc_)
        PX_delete(doc_);
    if (stream_)
        std::fclose(stream_);
}

bool ParadoxTable::open(const QString& path, QString* why)
{
    const QString shown = QDir::toNativeSeparators(path);
    doc_ = PX_new3(collectError, nullptr, nullptr, nullptr, &lastError_);
    if (!doc_) {
        *why = QStringLiteral("Недостаточно памяти для чтения файла %1.").arg(shown);
        return false;
    }
    // A stream of our own with a large buffer: pxlib seeks to every record it reads, and within
    // the buffer that costs no system call.
    stream_ = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!stream_) {
        *why = QStringLiteral("Не удалось открыть файл %1.").arg(shown);
        return false;
    }
    std::setvbuf(stream_, nullptr, _IOFBF, 256 * 1024);
    if (PX_open_fp(doc_, stream_) < 0) {
        // Cleared at once so that the destructor does not delete it a second time; the stream is
        // left for the destructor to close.
        PX_delete(doc_);
        doc_ = nullptr;
        *why = QStringLiteral("Файл %1 не является таблицей Paradox.").arg(shown);
        return false;
    }
    const pxhead_t* h = doc_->px_head;
    if (h->px_filetype != pxfFileTypIndexDB && h->px_filetype != pxfFileTypNonIndexDB) {
        *why = QStringLiteral("Файл %1 является индексом Paradox, а не таблицей.").arg(shown);
        return false;
    }
    // The header gives lengths only, so offsets are their running sum: fields of 2, 30 and 8 bytes
    // start at 0, 2 and 32, and the record must then be 40 bytes long.
    int offset = 0;
    for (int i = 0; i < h->px_numfields; ++i) {
        const pxfield_t& f = h->px_fields[i];
        fields_.push_back(
            {QString::fromLatin1(f.px_fname ? f.px_fname : ""), int(f.px_ftype), f.px_flen, offset});
        offset += f.px_flen;
    }
    recordSize_ = h->px_recordsize;
    if (offset != recordSize_ || recordSize_ <= 0) {
        *why = QStringLiteral("Файл %1 повреждён: длина записи не сходится с её полями.").arg(shown);
        return false;
    }
    record_.resize(recordSize_);
    // A second handle with a position of its own, so block reads do not move pxlib's stream.
    // Failure here is no error: sequentialRecord() sees the file closed and read() goes through
    // pxlib.
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
        file_.setFileName(QString());
    codePage_ = h->px_doscodepage;
    // Both code pages have one byte a character, every one of them in the basic plane.
    const auto character = codePage_ == 866 ? rules::fromCp866 : rules::fromCp1251;
    // Worked out once per table, so textOf() needs just one lookup for each byte.
    for (int b = 0; b < 256; ++b)
        characters_[std::size_t(b)] = QChar(char16_t(character(static_cast<unsigned char>(b))));
    return true;
}

bool ParadoxTable::openMemo(const QString& path, QString* why)
{
    return memo_.open(path, why);
}

bool ParadoxTable::hasMemoFields() const
{
    for (const auto& f : fields_)
        if (kindOf(f.type) == ValueKind::Memo)
            return true;
    return false;
}

int ParadoxTable::recordCount() const
{
    return doc_ ? PX_get_num_records(doc_) : 0;
}

QString ParadoxTable::textOf(const char* p, qsizetype n)
{
    QString s(n, Qt::Uninitialized);
    QChar* out = s.data();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = characters_[quint8(p[i])];
    if (s.contains(u'\r')) {
        // Pairs go first; if single returns were replaced before them, "\r\n" would turn into two
        // line breaks.
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        s.replace(u'\r', u'\n');
    }
    return s;
}

// Clears ok only for a memo text that cannot be fetched. A field of a type not handled here gives
// an empty value and still counts as read.
QVariant ParadoxTable::decode(const ParadoxField& f, const char* p, bool* ok)
{
    *ok = true;
    switch (f.type) {
    case pxfAlpha: {
        // A text that fills its field has no zero byte at the end, so the search is bounded by the
        // field's length.
        const qsizetype n = qsizetype(strnlen(p, std::size_t(f.length)));
        return n ? QVariant(textOf(p, n)) : QVariant();
    }
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: {
        QByteArray bytes;
        if (!memo_.text(p, f.length, &bytes)) {
            *ok = false;
            return {};
        }
        // Trailing zero bytes are not part of the text; a memo made only of them counts as empty.
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        return bytes.isEmpty() ? QVariant() : QVariant(textOf(bytes.constData(), bytes.size()));
    }
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
        // A stored zero has its sign bit turned over (80 00 for a short), so it is not taken for
        // an empty field.
        return allZero(p, f.length) ? QVariant() : QVariant(qlonglong(integerAt(p, f.length)));
    case pxfNumber:
    case pxfCurrency:
        return allZero(p, 8) ? QVariant() : QVariant(numberAt(p));
    case pxfDate: {
        if (allZero(p, 4))
            return {};
        const qint64 day = integerAt(p, 4);
        const QDate d = QDate::fromJulianDay(day + kJulianDayOfDayZero);
        // An out-of-range date gives a QVariant that holds an invalid QDate, while an empty field
        // gives an invalid QVariant, so the caller can tell them apart.
        return QVariant(d.isValid() && d.year() >= 1 && d.year() <= 9999 ? d : QDate());
    }
    default:
        return {};
    }
}

// Returns a pointer into blockData_, good until the next block is loaded, or nullptr when the
// record has to come from pxlib.
const char* ParadoxTable::sequentialRecord(int recno)
{
    // pxlib finds the block of a record by a walk of its block list from the start, and reads
    // every record on its own. Records read in order come here from whole blocks instead, read
    // once each, in the order of the same list.
    const auto* blocks = static_cast<const pxpindex_t*>(doc_->px_indexdata);
    const pxhead_t* h = doc_->px_head;
    if (recno != nextRecord_ || h->px_encryption != 0 || !blocks || !file_.isOpen())
        return nullptr;
    // Runs at the very start too, since both counters are 0 and block_ is -1. It is a loop because
    // blocks without records are passed over.
    while (inBlock_ >= blockRecords_) {
        if (++block_ >= doc_->px_indexdatalen)
            return nullptr;
        const qint64 blockSize = qint64(h->px_maxtablesize) * 0x400;
        const int n = blocks[block_].numrecords;
        inBlock_ = 0;
        blockRecords_ = 0;
        if (n <= 0)
            continue;
        // The records of a block follow a 6-byte block header: 25 records of 40 bytes need 1006
        // bytes.
        const qint64 bytes = 6 + qint64(n) * recordSize_;
        // Blocks are numbered from 1 and follow the table header: with a 2048-byte header and
        // 2048-byte blocks, block 3 begins at 2048 + 2 * 2048 = 6144.
        const qint64 at = h->px_headersize + qint64(blocks[block_].blocknumber - 1) * blockSize;
        blockData_.resize(bytes);
        if (bytes > blockSize || !file_.seek(at) || file_.read(blockData_.data(), bytes) != bytes)
            return nullptr;
        blockRecords_ = n;
    }
    ++nextRecord_;
    return blockData_.constData() + 6 + qint64(inBlock_++) * recordSize_;
}

bool ParadoxTable::read(int recno, std::vector<QVariant>* values, QString* why)
{
    const char* record = sequentialRecord(recno);
    if (!record) {
        // Out of order, encrypted, or a block that does not read as its list says: pxlib's way.
        nextRecord_ = -1;
        int deleted = 0;
        pxdatablockinfo_t info;
        lastError_.clear();
        if (!PX_get_record2(doc_, recno, record_.data(), &deleted, &info)) {
            *why = QStringLiteral("запись не читается из файла таблицы");
            return false;
        }
        record = record_.constData();
    }
    values->resize(fields_.size());
    // When a field fails, the values before it have already been replaced, so the contents of
    // values are not to be used after false.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        bool ok;
        (*values)[i] = decode(fields_[i], record + fields_[i].offset, &ok);
        if (!ok) {
            *why = QStringLiteral("текст поля %1 не читается из файла длинных текстов")
                       .arg(fields_[i].name);
            return false;
        }
    }
    return true;
}

} // namespace import
