#pragma once

#include <optional>

namespace rules {

/// The Windows-1251 code of a character, or nothing when the code page has no such character.
std::optional<unsigned char> toCp1251(char32_t cp);

/// The character of a Windows-1251 code. The one unassigned code, 0x98, gives U+0098.
char32_t fromCp1251(unsigned char code);

} // namespace rules
