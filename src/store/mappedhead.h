#pragma once
// The first bytes of a table file mapped into memory, so that the header can be read without a
// system call. A mapping ends the program with SIGBUS when the file is cut below the mapped
// bytes (a backup copied over the open table truncates it first); these mappings read zeros
// instead, which no header matches.

#include <cstddef>

namespace store::detail {

/// The first `bytes` (at most a page) of the file open as `fd`, mapped for reading; nullptr
/// when the file is shorter, or lies on a file system whose mappings may not show another
/// machine's writes at once (network shares), or too many are mapped already.
const unsigned char* mapFileHead(int fd, std::size_t bytes);
/// Ends a mapping made by mapFileHead.
void unmapFileHead(const unsigned char* head, std::size_t bytes);

} // namespace store::detail
