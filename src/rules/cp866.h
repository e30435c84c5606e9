#pragma once

#include <optional>

namespace rules {

/// The DOS (code page 866) code of a character, or nothing when the code page has no such
/// character.
std::optional<unsigned char> toCp866(char32_t cp);

/// The character of a code page 866 code.
char32_t fromCp866(unsigned char code);

} // namespace rules
