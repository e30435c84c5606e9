#pragma once
// The text order of every key: Cyrillic and Latin letters without regard to case, Ё right after
// Е, everything else by code point. Registered as "KVNOCASE" on every connection.

#include <cstddef>

struct sqlite3;

namespace store::detail {

inline constexpr const char* kCollation = "KVNOCASE";

/// Compares two UTF-8 texts in key order: <0, 0 or >0.
int compareKeys(const char* a, std::size_t na, const char* b, std::size_t nb);

/// Registers the key collation on a connection; false when SQLite refused it.
bool registerCollation(sqlite3* db);

} // namespace store::detail
