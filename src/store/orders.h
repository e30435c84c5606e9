#pragma once
// What the table keeps between reads of its file: the state of the file it was read in.

#include <QtGlobal>
#include <array>

namespace store::detail {

/// The state of a table file as its header tells it: the change counter that every commit of
/// any connection raises (rollback journal), with the page and free-list counts beside it. The
/// same bytes by which SQLite itself decides whether its page cache still holds.
struct FileStamp
{
    std::array<unsigned char, 16> bytes{};
    quint32 counter() const;
    bool operator==(const FileStamp& o) const { return bytes == o.bytes; }
    bool operator!=(const FileStamp& o) const { return bytes != o.bytes; }
};

/// Reads the stamp through `fd` (any descriptor open on the file) without a lock. False when
/// the file cannot tell (unreadable, or a journal mode whose commits leave the counter alone):
/// nothing read may then be kept.
bool readStamp(int fd, FileStamp& stamp);

} // namespace store::detail
