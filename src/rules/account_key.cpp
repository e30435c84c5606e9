#include "account_key.h"

#include "cp1251.h"
#include "text.h"

#include <array>
#include <cstddef>

namespace rules {
namespace {

constexpr std::size_t kBikLength = 9;
constexpr std::size_t kAccountLength = 20;

// The characters of a text with their byte offsets; counts at most Max + 1 characters, so that
// a longer text is told from one of exactly Max.
template <std::size_t Max> struct Chars
{
    char32_t cp[Max + 1];
    std::size_t offset[Max + 2];
    std::size_t count = 0;

    explicit Chars(std::string_view text)
    {
        std::size_t pos = 0;
        while (pos < text.size() && count <= Max) {
            offset[count] = pos;
            cp[count] = DecodeUtf8(text, pos);
            ++count;
        }
        offset[count] = pos;
    }

    char32_t at(std::size_t i) const { return cp[i]; }
    std::size_t begin(std::size_t i) const { return offset[i]; }
};

// An ASCII text seen as characters: character i is byte i.
struct AsciiChars
{
    std::string_view text;

    char32_t at(std::size_t i) const { return static_cast<unsigned char>(text[i]); }
    std::size_t begin(std::size_t i) const { return i; }
};

bool isAscii(std::string_view text)
{
    unsigned char bits = 0;
    for (char c : text)
        bits |= static_cast<unsigned char>(c);
    return bits < 0x80;
}

template <typename C> int digitAt(const C& chars, std::string_view text, std::size_t i)
{
    const char32_t c = chars.at(i);
    if (c < U'0' || c > U'9')
        throw ConversionError::notAnInteger(
            text.substr(chars.begin(i), chars.begin(i + 1) - chars.begin(i)));
    return static_cast<int>(c - U'0');
}

// Digit of a letter at account position 6, by Windows-1251 code.
constexpr std::array<unsigned char, 256> kLetterDigits = [] {
    std::array<unsigned char, 256> t{};
    const char letters[] = "ABCEHKMPTX";
    for (unsigned char d = 0; d < 10; ++d) {
        t[static_cast<unsigned char>(letters[d])] = d;
        t[static_cast<unsigned char>(letters[d] + 32)] = d; // lower case
    }
    return t;
}();

// Last digit of digit times weight, by weight (7, 1, 3) and digit.
constexpr int kLastDigit[3][10] = {
    {0, 7, 4, 1, 8, 5, 2, 9, 6, 3},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {0, 3, 6, 9, 2, 5, 8, 1, 4, 7},
};

// The 23 digits the key is computed over: the three of the bank (BIK positions 7-9, or "0" and
// positions 5-6 when those read "000"), then the 20 of the account, position 6 read as a letter's
// digit where it holds a letter and position 9 (the key itself) as 0.
constexpr std::size_t kDigits = 3 + kAccountLength;
using Digits = std::array<unsigned, kDigits>;

// The digits of an ASCII BIK and account of the right lengths; false when a needed character is
// no digit (the general decoding then reports which).
bool asciiDigits(std::string_view bik, std::string_view account, Digits& d)
{
    auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; };
    unsigned* acc = d.data() + 3;
    unsigned bad = 0;
    for (std::size_t i = 0; i < kAccountLength; ++i) {
        acc[i] = digit(account[i]);
        if (i != 5 && i != 8)
            bad |= acc[i] > 9;
    }
    const bool shortBank = bik[6] == '0' && bik[7] == '0' && bik[8] == '0';
    d[0] = shortBank ? 0 : digit(bik[6]);
    d[1] = digit(bik[shortBank ? 4 : 7]);
    d[2] = digit(bik[shortBank ? 5 : 8]);
    bad |= (d[0] > 9) | (d[1] > 9) | (d[2] > 9);
    if (bad)
        return false;
    if (acc[5] > 9)
        acc[5] = kLetterDigits[static_cast<unsigned char>(account[5])];
    acc[8] = 0;
    return true;
}

// The digits of any BIK and account of the right lengths (in characters).
// @throws ConversionError naming the first needed character that is no digit.
template <typename B, typename A>
Digits digits(const B& b, std::string_view bik, const A& a, std::string_view account)
{
    Digits d;
    const bool shortBank = b.at(6) == U'0' && b.at(7) == U'0' && b.at(8) == U'0';
    d[0] = shortBank ? 0 : digitAt(b, bik, 6);
    d[1] = digitAt(b, bik, shortBank ? 4 : 7);
    d[2] = digitAt(b, bik, shortBank ? 5 : 8);
    for (std::size_t i = 0; i < kAccountLength; ++i) {
        unsigned& digit = d[3 + i];
        if (i == 8) {
            digit = 0;
        } else if (i == 5) {
            const char32_t c = a.at(i);
            const auto code = toCp1251(c);
            digit = c >= U'0' && c <= U'9' ? static_cast<unsigned>(c - U'0')
                    : code                 ? kLetterDigits[*code]
                                           : 0;
        } else {
            digit = digitAt(a, account, i);
        }
    }
    return d;
}

// Weights 7, 1, 3 over the 23 digits, of which only the last digit of each product counts (and
// weight 1 leaves a digit as it is); the key is the last digit of three times the sum.
int key(const Digits& d)
{
    static_assert(kDigits % 3 == 2);
    unsigned sum = 0;
    std::size_t i = 0;
    for (; i + 3 <= kDigits; i += 3)
        sum += kLastDigit[0][d[i]] + d[i + 1] + kLastDigit[2][d[i + 2]];
    sum += kLastDigit[0][d[i]] + d[i + 1];
    return static_cast<int>(sum % 10 * 3 % 10);
}

// The account with `key` in place of its ninth character.
template <typename A> std::string withKey(const A& a, std::string_view account, int key)
{
    std::string out(account);
    const std::size_t at = a.begin(8);
    const std::size_t length = a.begin(9) - at;
    if (length == 1)
        out[at] = static_cast<char>('0' + key);
    else
        out.replace(at, length, 1, static_cast<char>('0' + key));
    return out;
}

} // namespace

int AccountLetterDigit(unsigned char code)
{
    return kLetterDigits[code];
}

std::string CheckAccountKey(std::string_view bik, std::string_view account)
{
    // Plain ASCII texts of the right byte lengths are the common case: no decoding needed.
    if (bik.size() == kBikLength && account.size() == kAccountLength && isAscii(bik) &&
        isAscii(account)) {
        const AsciiChars b{bik};
        const AsciiChars a{account};
        Digits d;
        if (!asciiDigits(bik, account, d))
            d = digits(b, bik, a, account); // throws
        return withKey(a, account, key(d));
    }

    const Chars<kBikLength> b(bik);
    if (b.count != kBikLength)
        return {};
    const Chars<kAccountLength> a(account);
    if (a.count != kAccountLength)
        return {};
    return withKey(a, account, key(digits(b, bik, a, account)));
}

} // namespace rules
