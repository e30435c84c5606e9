// The two one-byte Cyrillic code pages of the bank files and the old tables: Windows-1251 and
// the DOS code page 866. Both are ASCII below 0x80; each is a table of its upper half here.

#include "cp1251.h"
#include "cp866.h"

#include <algorithm>
#include <array>
#include <utility>

namespace rules {
namespace {

using UpperHalf = std::array<char32_t, 128>; // the characters of the codes 0x80 to 0xFF

// A code page of one byte a character. Encoding looks the character up in the table's inverse,
// sorted when the page is made.
class OneByteCodePage
{
public:
    constexpr explicit OneByteCodePage(const UpperHalf& upper) : upper_(upper)
    {
        for (std::size_t i = 0; i < upper.size(); ++i)
            inverse_[i] = {upper[i], static_cast<unsigned char>(0x80 + i)};
        std::sort(inverse_.begin(), inverse_.end());
    }

    constexpr char32_t decode(unsigned char code) const
    {
        return code < 0x80 ? code : upper_[code - 0x80];
    }

    constexpr std::optional<unsigned char> encode(char32_t cp) const
    {
        if (cp < 0x80)
            return static_cast<unsigned char>(cp);
        const auto at = std::lower_bound(inverse_.begin(), inverse_.end(),
                                         std::pair<char32_t, unsigned char>{cp, 0});
        if (at != inverse_.end() && at->first == cp)
            return at->second;
        return std::nullopt;
    }

private:
    UpperHalf upper_;
    std::array<std::pair<char32_t, unsigned char>, 128> inverse_{};
};

// Puts the letters from `first` on, in alphabetical order, at `at` onwards.
constexpr void letters(UpperHalf& half, std::size_t at, std::size_t count, char32_t first)
{
    for (std::size_t i = 0; i < count; ++i)
        half[at + i] = first + char32_t(i);
}

template <std::size_t N>
constexpr void others(UpperHalf& half, std::size_t at, const std::array<char32_t, N>& chars)
{
    for (std::size_t i = 0; i < N; ++i)
        half[at + i] = chars[i];
}

// Windows-1251: 0x80-0xBF as below, 0xC0-0xFF А-я in order. The one unassigned code, 0x98,
// stands for U+0098.
constexpr OneByteCodePage kCp1251 = [] {
    UpperHalf half{};
    others(half, 0x00, std::array<char32_t, 64>{
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
        0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
        0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
        0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
        0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
        0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
        0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
        0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
    });
    letters(half, 0x40, 64, 0x0410);
    return OneByteCodePage(half);
}();

// Code page 866: 0x80-0xAF А-п, 0xB0-0xDF frames and shades, 0xE0-0xEF р-я, 0xF0-0xFF as below.
constexpr OneByteCodePage kCp866 = [] {
    UpperHalf half{};
    letters(half, 0x00, 48, 0x0410);
    others(half, 0x30, std::array<char32_t, 48>{
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 0xB0
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // 0xB8
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 0xC0
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // 0xC8
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 0xD0
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // 0xD8
    });
    letters(half, 0x60, 16, 0x0440);
    others(half, 0x70, std::array<char32_t, 16>{
        0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, // 0xF0
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0, // 0xF8
    });
    return OneByteCodePage(half);
}();

static_assert(kCp1251.decode(0xC0) == U'А' && kCp1251.encode(U'я') == 0xFF);
static_assert(kCp866.decode(0xE0) == U'р' && kCp866.encode(U'Ё') == 0xF0);

} // namespace

char32_t fromCp1251(unsigned char code)
{
    return kCp1251.decode(code);
}

std::optional<unsigned char> toCp1251(char32_t cp)
{
    return kCp1251.encode(cp);
}

char32_t fromCp866(unsigned char code)
{
    return kCp866.decode(code);
}

std::optional<unsigned char> toCp866(char32_t cp)
{
    return kCp866.encode(cp);
}

} // namespace rules
