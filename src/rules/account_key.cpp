#include "account_key.h"

#include "cp1251.h"
#include "text.h"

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
            const auto b = static_cast<unsigned char>(text[pos]);
            if (b < 0x80) {
                cp[count] = b;
                ++pos;
            } else {
                cp[count] = DecodeUtf8(text, pos);
            }
            ++count;
        }
        offset[count] = pos;
    }
};

template <std::size_t Max>
int digitAt(const Chars<Max>& chars, std::string_view text, std::size_t i)
{
    const char32_t c = chars.cp[i];
    if (c < U'0' || c > U'9')
        throw ConversionError::notAnInteger(
            text.substr(chars.offset[i], chars.offset[i + 1] - chars.offset[i]));
    return static_cast<int>(c - U'0');
}

} // namespace

int AccountLetterDigit(unsigned char code)
{
    switch (code) {
    case 'A':
    case 'a':
        return 0;
    case 'B':
    case 'b':
        return 1;
    case 'C':
    case 'c':
        return 2;
    case 'E':
    case 'e':
        return 3;
    case 'H':
    case 'h':
        return 4;
    case 'K':
    case 'k':
        return 5;
    case 'M':
    case 'm':
        return 6;
    case 'P':
    case 'p':
        return 7;
    case 'T':
    case 't':
        return 8;
    case 'X':
    case 'x':
        return 9;
    default:
        return 0;
    }
}

std::string CheckAccountKey(std::string_view bik, std::string_view account)
{
    const Chars<kBikLength> b(bik);
    if (b.count != kBikLength)
        return {};
    const Chars<kAccountLength> a(account);
    if (a.count != kAccountLength)
        return {};

    // The bank: BIK positions 7-9, or "0" and positions 5-6 when those read "000".
    int bank[3];
    if (b.cp[6] == U'0' && b.cp[7] == U'0' && b.cp[8] == U'0') {
        bank[0] = 0;
        bank[1] = digitAt(b, bik, 4);
        bank[2] = digitAt(b, bik, 5);
    } else {
        bank[0] = digitAt(b, bik, 6);
        bank[1] = digitAt(b, bik, 7);
        bank[2] = digitAt(b, bik, 8);
    }

    // Weights 7, 1, 3 over the 23 digits; only the last digit of each product counts.
    static constexpr int kWeights[3] = {7, 1, 3};
    int sum = 0;
    for (int j = 0; j < 3; ++j)
        sum += bank[j] * kWeights[j] % 10;
    for (std::size_t i = 0; i < kAccountLength; ++i) {
        int digit;
        if (i == 8) {
            digit = 0; // the key itself
        } else if (i == 5) {
            const char32_t c = a.cp[i];
            if (c >= U'0' && c <= U'9') {
                digit = static_cast<int>(c - U'0');
            } else {
                const auto code = toCp1251(c);
                digit = code ? AccountLetterDigit(*code) : 0;
            }
        } else {
            digit = digitAt(a, account, i);
        }
        sum += digit * kWeights[(i + 3) % 3] % 10;
    }
    const int key = sum % 10 * 3 % 10;

    std::string out;
    out.reserve(account.size());
    out.append(account.substr(0, a.offset[8]));
    out.push_back(static_cast<char>('0' + key));
    out.append(account.substr(a.offset[9]));
    return out;
}

} // namespace rules
