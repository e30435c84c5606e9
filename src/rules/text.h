#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rules {

/// The text without the blanks and control characters (codes 0 to 32) at both ends.
std::string Trim(std::string_view text);

/// As Trim, but a view into @p text.
std::string_view TrimView(std::string_view text);

/// The number of characters (code points) of a UTF-8 text. A byte that does not begin a valid
/// UTF-8 sequence counts as one character.
std::size_t Utf8Length(std::string_view text);

/// Decodes the character starting at byte @p pos of @p text and moves @p pos past it. An invalid
/// or truncated sequence yields U+FFFD and consumes one byte. @p pos must be below text.size().
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);

/// Appends the UTF-8 encoding of @p cp to @p out (U+FFFD for a value that is no character).
void AppendUtf8(std::string& out, char32_t cp);

} // namespace rules
