#include "orders.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace store::detail {

quint32 FileStamp::counter() const
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 |
           quint32(bytes[3]);
}

bool readStamp(int fd, FileStamp& stamp)
{
    if (fd < 0)
        return false;
    // The header: the format's name, then at 18 and 19 the write and read versions (1 for the
    // rollback journal; a WAL file does not count its commits in the header), at 24 the change
    // counter, the page count and the free list.
    unsigned char h[40];
    ssize_t n;
    do
        n = ::pread(fd, h, sizeof h, 0);
    while (n < 0 && errno == EINTR);
    if (n != ssize_t(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0 || h[18] != 1 ||
        h[19] != 1)
        return false;
    std::memcpy(stamp.bytes.data(), h + 24, stamp.bytes.size());
    return true;
}

} // namespace store::detail
