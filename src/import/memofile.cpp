/*
 * Fetches the text of a memo field, either from the bytes in the record itself or from the memo
 * file that its pointer leads to. Each length in the file is checked against the one in the
 * pointer before the text is taken. Reads go through a buffer that neighbouring texts share, so
 * open() comes first when a text lies in the file.
 */
#include "memofile.h"

#include <QDir>
#include <cstring>

namespace import {

namespace {

constexpr qint64 kChunk = 64 * 1024;

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters.
quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

} // namespace

bool MemoFile::open(const QString& path, QString* why)
{
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("Не удалось открыть файл %1.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    size_ = file_.size();
    return true;
}

bool MemoFile::readAt(qint64 pos, qint64 size, char* to)
{
    if (pos < 0 || size < 0 || pos + size > size_)
        return false;
    if (size > kChunk) {
        return file_.seek(pos) && file_.read(to, size) == size;
    }
    if (chunkPos_ < 0 || pos < chunkPos_ || pos + size > chunkPos_ + chunk_.size()) {
        // Rounds down to a multiple of 64 KB. Two chunks are read so that a request crossing the
        // boundary still fits: position 70000 with size 65000 starts at 65536 and ends before
        // 196608.
        const qint64 start = pos & ~(kChunk - 1);
        const qint64 n = std::min<qint64>(2 * kChunk, size_ - start);
        chunk_.resize(n);
        if (!file_.seek(start) || file_.read(chunk_.data(), n) != n) {
            // The buffer has already been overwritten, so the old stretch must not be served
            // again.
            chunkPos_ = -1;
            return false;
        }
        chunkPos_ = start;
    }
    std::memcpy(to, chunk_.constData() + (pos - chunkPos_), std::size_t(size));
    return true;
}

bool MemoFile::text(const char* field, int length, QByteArray* out)
{
    out->clear();
    const int leader = length - 10;
    if (leader < 0)
        return false;
    const char* pointer = field + leader;
    const quint32 offsetAndSlot = le32(pointer);
    const qint64 size = le32(pointer + 4);
    if (size == 0)
        return true;
    // A short text is whole in the record: a 20-byte field has room for 10 bytes, so a size of 8
    // needs no memo file.
    if (size <= leader) {
        *out = QByteArray(field, int(size));
        return true;
    }
    if (!isOpen())
        return false;
    // The low byte is the slot, the rest the offset of the block: 0x00002005 gives block 0x2000
    // and slot 5.
    const qint64 block = offsetAndSlot & 0xffffff00u;
    const int slot = int(offsetAndSlot & 0xffu);
    char head[12];
    if (block == 0 || !readAt(block, 3, head))
        return false;
    qint64 start = 0;
    if (head[0] == 2) {
        // A block of its own: type, block count, length, modification number, the text.
        if (slot != 0xff || !readAt(block, 9, head) || le32(head + 3) != size)
            return false;
        start = block + 9;
    } else if (head[0] == 3) {
        // Slot: offset in 16-byte units, length in 16-byte units (the last one partly used),
        // modification number, bytes used of the last unit.
        if (slot >= 64 || !readAt(block + 12 + slot * 5, 5, head))
            return false;
        const auto* u = reinterpret_cast<const unsigned char*>(head);
        // With 3 units and 5 bytes used of the last, the length is 2 * 16 + 5 = 37, which must
        // equal the pointer's size.
        if (u[1] == 0 || (qint64(u[1]) - 1) * 16 + u[4] != size)
            return false;
        start = block + qint64(u[0]) * 16;
    } else {
        return false;
    }
    out->resize(size);
    if (!readAt(start, size, out->data())) {
        out->clear();
        return false;
    }
    return true;
}

} // namespace import
