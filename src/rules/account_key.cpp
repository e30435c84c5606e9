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

// The account with the computed key at position 9; both texts have the right lengths.
template <typename B, typename A>
std::string keyed(const B& b, std::string_view bik, const A& a, std::string_view account)
{
    // The bank: BIK positions 7-9, or "0" and positions 5-6 when those read "000".
    int bank[3];
    if (b.at(6) == U'0' && b.at(7) == U'0' && b.at(8) == U'0') {
        bank[0] = 0;
        bank[1] = digitAt(b, bik, 4);
        bank[2] = digitAt(b, bik, 5);
    } else {
        bank[0] = digitAt(b, bik, 6);
        bank[1] = digitAt(b, bik, 7);
        bank[2] = digitAt(b, bik, 8);
    }

    // Weights 7, 1, 3 over the 23 digits, of which only the last digit of each product counts.
    // Account position 9 (the key itself) counts as 0; position 6 may hold a letter.
    int sum = kLastDigit[0][bank[0]] + kLastDigit[1][bank[1]] + kLastDigit[2][bank[2]];
    for (std::size_t i = 0; i < kAccountLength; ++i) {
        if (i == 8)
            continue;
        int digit;
        if (i == 5) {
            const char32_t c = a.at(i);
            if (c >= U'0' && c <= U'9') {
                digit = static_cast<int>(c - U'0');
            } else {
                const auto code = toCp1251(c);
                digit = code ? AccountLetterDigit(*code) : 0;
            }
        } else {
            digit = digitAt(a, account, i);
        }
        sum += kLastDigit[i % 3][digit];
    }
    const int key = sum % 10 * 3 % 10;

    std::string out;
    out.reserve(account.size());
    out.append(account.substr(0, a.begin(8)));
    out.push_back(static_cast<char>('0' + key));
    out.append(account.substr(a.begin(9)));
    return out;
}

// The key of an ASCII BIK and account of the right lengths, or -1 when a needed character is no
// digit (the general path then reports which).
int asciiKey(std::string_view bik, std::string_view account)
{
    unsigned d[kAccountLength];
    unsigned bad = 0;
    for (std::size_t i = 0; i < kAccountLength; ++i) {
        d[i] = static_cast<unsigned>(static_cast<unsigned char>(account[i])) - '0';
        if (i != 5 && i != 8)
            bad |= d[i] > 9;
    }
    unsigned bank[3];
    const bool shortBank = bik[6] == '0' && bik[7] == '0' && bik[8] == '0';
    bank[0] = shortBank ? 0 : static_cast<unsigned>(static_cast<unsigned char>(bik[6])) - '0';
    bank[1] = static_cast<unsigned>(static_cast<unsigned char>(bik[shortBank ? 4 : 7])) - '0';
    bank[2] = static_cast<unsigned>(static_cast<unsigned char>(bik[shortBank ? 5 : 8])) - '0';
    bad |= (bank[0] > 9) | (bank[1] > 9) | (bank[2] > 9);
    if (bad)
        return -1;
    if (d[5] > 9)
        d[5] = kLetterDigits[static_cast<unsigned char>(account[5])];
    d[8] = 0;

    // Weights 7, 1, 3 from the first bank digit on; weight 1 leaves a digit as it is.
    int sum = kLastDigit[0][bank[0]] + static_cast<int>(bank[1]) + kLastDigit[2][bank[2]];
    for (std::size_t i = 0; i < 18; i += 3)
        sum += kLastDigit[0][d[i]] + static_cast<int>(d[i + 1]) + kLastDigit[2][d[i + 2]];
    sum += kLastDigit[0][d[18]] + static_cast<int>(d[19]);
    return sum % 10 * 3 % 10;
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
        const int key = asciiKey(bik, account);
        if (key < 0)
            return keyed(AsciiChars{bik}, bik, AsciiChars{account}, account); // throws
        std::string out(account);
        out[8] = static_cast<char>('0' + key);
        return out;
    }

    const Chars<kBikLength> b(bik);
    if (b.count != kBikLength)
        return {};
    const Chars<kAccountLength> a(account);
    if (a.count != kAccountLength)
        return {};
    return keyed(b, bik, a, account);
}

} // namespace rules
