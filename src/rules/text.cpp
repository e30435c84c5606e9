/*
 * Trims, measures, decodes and encodes UTF-8 text without using the locale. DecodeUtf8 holds the
 * validity rules, and Utf8Length counts by stepping through it, so both agree on what one
 * character is. AppendUtf8 goes the other way and shares the U+FFFD replacement.
 */
#include "text.h"

namespace rules {

std::string_view TrimView(std::string_view text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    // The cast matters where char is signed: bytes of Cyrillic letters would be negative there,
    // pass the test for 32 and be trimmed away.
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return text.substr(b, e - b);
}

std::string Trim(std::string_view text)
{
    return std::string(TrimView(text));
}

char32_t DecodeUtf8(std::string_view text, std::size_t& pos)
{
    constexpr char32_t bad = 0xFFFD;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t n;
    char32_t cp;
    char32_t min;
    // C0 and C1 could only begin overlong forms, and 80 to BF are continuation bytes, so none of
    // them may start a character.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return bad;
    }
    // The last byte needed is at pos + n, so a lone D0 at the end (0 + 1 >= 1) stops here before
    // reading past the text.
    if (pos + n >= text.size()) { // truncated
        ++pos;
        return bad;
    }
    // D0 90 gives 0x10, then 0x10 << 6 | 0x10 = 0x410. pos stays put until the whole sequence
    // passes, so after a failure decoding resumes at the very next byte.
    for (std::size_t i = 1; i <= n; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return bad;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++pos;
        return bad;
    }
    pos += n + 1;
    return cp;
}

std::size_t Utf8Length(std::string_view text)
{
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Plain ASCII runs are the common case.
        if (static_cast<unsigned char>(text[pos]) < 0x80)
            ++pos;
        else
            DecodeUtf8(text, pos);
        ++count;
    }
    return count;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace rules
