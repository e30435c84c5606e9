#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exporting::zip {

/// One piece of a member's deflated data, with the CRC-32 and the length of what it holds.
struct Piece
{
    std::string bytes;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

/// Deflates `size` bytes as one piece of a longer raw deflate stream. A piece that is not `last`
/// ends on a byte boundary with an empty stored block, so that pieces deflated apart, on any
/// thread, join end to end into one valid stream; the `last` piece ends the stream. Raises
/// std::runtime_error when zlib refuses (out of memory).
Piece deflatePiece(const char* data, std::size_t size, int level, bool last);

/// `size` bytes (at most 65535) as one stored, uncompressed, block: a piece whose length is
/// known before its contents.
Piece storedPiece(const char* data, std::size_t size);

/// A zip archive written front to back into a file opened for writing, given by its descriptor
/// (written back into only to complete a member's local header and its reserved front). Members are deflated; names are ASCII. The archive
/// is valid only once finish() has written the central directory, its very last bytes. Every
/// write failure, and an archive beyond the 4 GB the plain format holds, raises
/// std::runtime_error with the reason in Russian.
class Writer
{
public:
    explicit Writer(int fd);

    /// A whole member at once.
    void add(const QByteArray& name, std::string_view data, int level);

    /// A member streamed in pieces: begin, then optionally reserveFront, then append the pieces
    /// in order, then end.
    void begin(const QByteArray& name);
    /// Leaves `bytes` for a first piece whose length is known now and whose contents come at the
    /// end (fillFront, before end()).
    void reserveFront(std::size_t bytes);
    void fillFront(const Piece& piece);
    void append(const Piece& piece);
    void end();

    /// The central directory; the archive is complete after it.
    void finish();

private:
    struct Entry
    {
        QByteArray name;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0, size = 0, offset = 0;
    };

    void write(const char* data, std::size_t size);
    void writeAt(std::uint64_t offset, const char* data, std::size_t size);
    // The fields a local header and its central directory record share, in their order.
    void putCommonFields(std::string& out, const Entry& e) const;
    std::string localHeader(const Entry& e) const;
    void checkLimits(const Entry& e) const;

    int fd_;
    std::vector<Entry> entries_;
    std::uint64_t position_ = 0;
    std::uint16_t dosTime_ = 0, dosDate_ = 0;
    bool open_ = false;   // a streamed member is between begin and end
    std::uint64_t front_ = 0, frontAt_ = 0; // the reserved first piece: length, file offset
};

} // namespace exporting::zip
