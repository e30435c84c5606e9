#include "collation.h"

#include <QChar>
#include <cstring>

namespace store::detail {

namespace {

// Decodes one UTF-8 character; a malformed byte stands for itself.
inline char32_t decode(const unsigned char*& p, const unsigned char* end)
{
    unsigned c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || end - p < extra)
        return c;
    char32_t v = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
        v = (v << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return v;
}

// Whether the `n` bytes at `p` (a lead byte first) are one character that decode() takes whole.
inline bool wholeCharacter(const unsigned char* p, std::ptrdiff_t n)
{
    for (std::ptrdiff_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return false;
    return true;
}

// Sort weight of one character: the case-folded code point doubled, so that ё can sit between
// е and ж.
inline char32_t weight(char32_t c)
{
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z')
            c += 32;
        return c * 2;
    }
    if (c >= 0x410 && c <= 0x42F) // А..Я
        return (c + 32) * 2;
    if (c >= 0x430 && c <= 0x44F) // а..я
        return c * 2;
    if (c == 0x401 || c == 0x451) // Ё ё
        return 0x435 * 2 + 1;
    if (c >= 0x400 && c <= 0x40F)
        return (c + 80) * 2;
    if (c >= 0x450 && c <= 0x45F)
        return c * 2;
    return QChar::toCaseFolded(c) * 2;
}

} // namespace

int compareKeys(const char* a, std::size_t na, const char* b, std::size_t nb)
{
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    const auto ea = pa + na, eb = pb + nb;
    while (pa < ea && pb < eb) {
        if (*pa == *pb) {
            // Equal ASCII bytes need no decoding, nor one character written alike in both.
            const unsigned c = *pa;
            if (c < 0x80) {
                ++pa;
                ++pb;
                continue;
            }
            const std::ptrdiff_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
            if (n && ea - pa >= n && eb - pb >= n && std::memcmp(pa, pb, std::size_t(n)) == 0 &&
                wholeCharacter(pa, n)) {
                pa += n;
                pb += n;
                continue;
            }
        }
        char32_t wa = weight(decode(pa, ea));
        char32_t wb = weight(decode(pb, eb));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

} // namespace store::detail
