/*
 * Builds a zip archive through a file descriptor from deflated pieces, each of which carries the
 * CRC and length of its contents. The free functions turn bytes into a piece and share no state;
 * the writer puts pieces into the file and keeps position_, the append point, and entries_, from
 * which finish makes the central directory. A streamed member goes through begin, optionally
 * reserveFront, append, fillFront if space was reserved, and end. Its checksum is joined from
 * those of the pieces, so no data is read back.
 */
#include "zipwriter.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unistd.h>
#include <zlib.h>

namespace exporting::zip {

namespace {

// The largest value that the format's four-byte sizes and offsets can hold.
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

// Zip fields are little-endian, and shifting gives that order on any host: 0x1234 goes out as 34
// 12.
void put16(std::string& out, std::uint32_t v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}

// Keeps only the low 32 bits, so a size or offset has to pass a limit check before it reaches the
// file.
void put32(std::string& out, std::uint64_t v)
{
    put16(out, std::uint32_t(v & 0xffff));
    put16(out, std::uint32_t((v >> 16) & 0xffff));
}

std::uint32_t crcOf(const char* data, std::size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // crc32 takes a 32-bit length; a piece is far smaller, but stay exact for any size.
    while (size > 0) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), n);
        data += n;
        size -= n;
    }
    return static_cast<std::uint32_t>(crc);
}

/// Why a write failed, in words the user reads.
std::string writeFailure(int error)
{
    switch (error) {
    case ENOSPC:
        return "На диске нет места.";
    case EDQUOT:
        return "Исчерпана дисковая квота.";
    case EFBIG:
        return "Файл больше, чем разрешено в этой системе.";
    case EIO:
        return "Ошибка ввода-вывода диска.";
    case EROFS:
        return "Диск доступен только для чтения.";
    default:
        return "Ошибка записи: " + std::string(std::strerror(error));
    }
}

} // namespace

Piece deflatePiece(const char* data, std::size_t size, int level, bool last)
{
    z_stream z{};
    // Negative window bits ask for raw deflate, without zlib's own header and trailer: the zip
    // records carry the CRC and sizes instead.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("Нет памяти для сжатия файла.");
    Piece p;
    p.crc = crcOf(data, size);
    p.size = size;
    // deflateBound covers Z_FINISH; the sync flush adds its empty stored block.
    p.bytes.resize(deflateBound(&z, static_cast<uLong>(size)) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(p.bytes.data());
    z.avail_out = static_cast<uInt>(p.bytes.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A finished stream reports Z_STREAM_END. A sync flush reports plain Z_OK, so the input must
    // also be used up.
    const bool ok = last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0);
    p.bytes.resize(z.total_out);
    deflateEnd(&z);
    // Checked after deflateEnd, so that zlib's memory is released before the throw.
    if (!ok)
        throw std::runtime_error("Данные файла не сжаты.");
    return p;
}

Piece storedPiece(const char* data, std::size_t size)
{
    if (size > 0xffff)
        throw std::logic_error("zip: a stored block holds at most 65535 bytes");
    Piece p;
    p.crc = crcOf(data, size);
    p.size = size;
    // The block header takes five bytes: type, length, and the length's complement. For 300 bytes,
    // 0x012C, it is 00 2C 01 D3 FE and the piece is 305 bytes long, the figure reserveFront would
    // need.
    p.bytes.reserve(size + 5);
    p.bytes += char(0); // not the last block, stored; the rest of the byte is padding
    put16(p.bytes, std::uint32_t(size));
    put16(p.bytes, std::uint32_t(~size & 0xffff));
    p.bytes.append(data, size);
    return p;
}

// The clock is read once, so all members carry the same stamp. The descriptor is not closed here;
// it stays the caller's.
Writer::Writer(int fd) : fd_(fd)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // Hours, minutes and two-second steps: 13:45:30 gives 26624 + 1440 + 15 = 28079.
    dosTime_ = std::uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    // Seven bits count the years from 1980, hence the clamp. 15 March 2024 gives 22528 + 96 + 15 =
    // 22639.
    dosDate_ = std::uint16_t(((std::clamp(d.year(), 1980, 2107) - 1980) << 9) | (d.month() << 5) |
                           d.day());
}

// Writes everything or throws. pwrite may take fewer bytes than asked, so the loop resumes where
// it stopped.
void Writer::writeAt(std::uint64_t offset, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, data, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno, so it is reported as a full disk instead of being
        // retried forever.
        if (n <= 0)
            throw std::runtime_error(writeFailure(n < 0 ? errno : ENOSPC));
        data += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
}

void Writer::write(const char* data, std::size_t size)
{
    writeAt(position_, data, size);
    position_ += size;
}

void Writer::checkLimits(const Entry& e) const
{
    if (e.compressed > kMax32 || e.size > kMax32 || e.offset > kMax32 || position_ > kMax32)
        throw std::runtime_error("Файл вышел бы больше 4 ГБ; такая книга не записывается.");
}

// With its signature a local header is 30 bytes plus the name. Completing a member changes only
// the numbers, so end() can overwrite the header in place.
void Writer::putCommonFields(std::string& out, const Entry& e) const
{
    put16(out, 20); // version needed: deflate
    put16(out, 0);  // flags
    put16(out, 8);  // deflate
    put16(out, dosTime_);
    put16(out, dosDate_);
    put32(out, e.crc);
    put32(out, e.compressed);
    put32(out, e.size);
    put16(out, std::uint32_t(e.name.size()));
    put16(out, 0); // no extra field
}

std::string Writer::localHeader(const Entry& e) const
{
    std::string h;
    put32(h, 0x04034b50);
    putCommonFields(h, e);
    h.append(e.name.constData(), std::size_t(e.name.size()));
    return h;
}

void Writer::add(const QByteArray& name, std::string_view data, int level)
{
    const Piece p = deflatePiece(data.data(), data.size(), level, true);
    Entry e{name, p.crc, p.bytes.size(), p.size, position_};
    checkLimits(e);
    const std::string h = localHeader(e);
    write(h.data(), h.size());
    write(p.bytes.data(), p.bytes.size());
    entries_.push_back(std::move(e));
}

void Writer::begin(const QByteArray& name)
{
    if (open_)
        throw std::logic_error("zip: a member is open");
    Entry e{name, 0, 0, 0, position_};
    const std::string h = localHeader(e); // completed by end()
    write(h.data(), h.size());
    entries_.push_back(std::move(e));
    open_ = true;
    front_ = 0;
}

void Writer::reserveFront(std::size_t bytes)
{
    Entry& e = entries_.back();
    if (!open_ || e.compressed != 0 || front_ != 0)
        throw std::logic_error("zip: the front is reserved right after begin");
    frontAt_ = position_;
    front_ = bytes;
    const std::string zeros(bytes, '\0');
    write(zeros.data(), zeros.size());
    // The zeros count as compressed data at once; fillFront therefore adds only the CRC and the
    // uncompressed size.
    e.compressed += bytes;
    checkLimits(e);
}

void Writer::fillFront(const Piece& piece)
{
    Entry& e = entries_.back();
    if (!open_ || front_ == 0 || piece.bytes.size() != front_)
        throw std::logic_error("zip: the piece does not fit the reserved front");
    // Goes through writeAt so that the append point stays at the end. The CRC is joined before
    // size grows, because crc32_combine needs the length of the later part alone.
    writeAt(frontAt_, piece.bytes.data(), piece.bytes.size());
    // The front comes before everything appended so far.
    e.crc = std::uint32_t(crc32_combine(piece.crc, e.crc, z_off_t(e.size)));
    e.size += piece.size;
    front_ = 0;
    checkLimits(e);
}

void Writer::append(const Piece& piece)
{
    Entry& e = entries_.back();
    if (!open_)
        throw std::logic_error("zip: no member is open");
    write(piece.bytes.data(), piece.bytes.size());
    // Here the new piece is the later part, so its own length goes in.
    e.crc = std::uint32_t(crc32_combine(e.crc, piece.crc, z_off_t(piece.size)));
    e.compressed += piece.bytes.size();
    e.size += piece.size;
    checkLimits(e);
}

void Writer::end()
{
    if (!open_ || front_ != 0)
        throw std::logic_error("zip: the member is not complete");
    const Entry& e = entries_.back();
    const std::string h = localHeader(e);
    writeAt(e.offset, h.data(), h.size());
    open_ = false;
}

void Writer::finish()
{
    if (open_)
        throw std::logic_error("zip: a member is open");
    const std::uint64_t start = position_;
    std::string cd;
    for (const Entry& e : entries_) {
        put32(cd, 0x02014b50);
        put16(cd, 20); // made by: plain
        putCommonFields(cd, e);
        put16(cd, 0); // comment
        put16(cd, 0); // disk
        put16(cd, 0); // internal attributes
        put32(cd, 0); // external attributes
        put32(cd, e.offset);
        cd.append(e.name.constData(), std::size_t(e.name.size()));
    }
    // Measured before the end record joins the same string, since that record must state the
    // length of the directory alone.
    const std::uint64_t dirSize = cd.size();
    put32(cd, 0x06054b50);
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, std::uint32_t(entries_.size()));
    put16(cd, std::uint32_t(entries_.size()));
    put32(cd, dirSize);
    put32(cd, start);
    put16(cd, 0); // no comment
    // Tested while the directory is still in memory, so an oversized archive never gets one.
    if (start + cd.size() > kMax32)
        throw std::runtime_error("Файл вышел бы больше 4 ГБ; такая книга не записывается.");
    write(cd.data(), cd.size());
}

} // namespace exporting::zip
