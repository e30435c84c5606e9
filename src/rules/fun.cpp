#include "fun.h"

#include "cp1251.h"
#include "text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace rules {
namespace {

using std::string_view;

constexpr const char* kRangeMessage =
    "Сумма вне допустимых пределов: от 0,0001 до 999999999999,99 рубля (или ноль)";

// Groups of the digit array, left to right.
enum Group
{
    Billions,
    Millions,
    Thousands,
    Rubles
};

constexpr std::array<string_view, 10> kHundreds = {
    "",         " сто",      " двести",  " триста",    " четыреста",
    " пятьсот", " шестьсот", " семьсот", " восемьсот", " девятьсот",
};

constexpr std::array<string_view, 10> kTens = {
    "",
    "",
    " двадцать",
    " тридцать",
    " сорок",
    " пятьдесят",
    " шестьдесят",
    " семьдесят",
    " восемьдесят",
    " девяносто",
};

// Units with the scale word of the group (tens digit other than 1).
constexpr std::array<std::array<string_view, 10>, 4> kUnits = {{
    {" миллиардов", " один миллиард", " два миллиарда", " три миллиарда", " четыре миллиарда",
     " пять миллиардов", " шесть миллиардов", " семь миллиардов", " восемь миллиардов",
     " девять миллиардов"},
    {" миллионов", " один миллион", " два миллиона", " три миллиона", " четыре миллиона",
     " пять миллионов", " шесть миллионов", " семь миллионов", " восемь миллионов",
     " девять миллионов"},
    {" тысяч", " одна тысяча", " две тысячи", " три тысячи", " четыре тысячи", " пять тысяч",
     " шесть тысяч", " семь тысяч", " восемь тысяч", " девять тысяч"},
    {" рублей", " один рубль", " два рубля", " три рубля", " четыре рубля", " пять рублей",
     " шесть рублей", " семь рублей", " восемь рублей", " девять рублей"},
}};

// Ten to nineteen with the scale word of the group (tens digit 1).
constexpr std::array<std::array<string_view, 10>, 4> kTeens = {{
    {" десять миллиардов", " одиннадцать миллиардов", " двенадцать миллиардов",
     " тринадцать миллиардов", " четырнадцать миллиардов", " пятнадцать миллиардов",
     " шестнадцать миллиардов", " семнадцать миллиардов", " восемнадцать миллиардов",
     " девятнадцать миллиардов"},
    {" десять миллионов", " одиннадцать миллионов", " двенадцать миллионов",
     " тринадцать миллионов", " четырнадцать миллионов", " пятнадцать миллионов",
     " шестнадцать миллионов", " семнадцать миллионов", " восемнадцать миллионов",
     " девятнадцать миллионов"},
    {" десять тысяч", " одиннадцать тысяч", " двенадцать тысяч", " тринадцать тысяч",
     " четырнадцать тысяч", " пятнадцать тысяч", " шестнадцать тысяч", " семнадцать тысяч",
     " восемнадцать тысяч", " девятнадцать тысяч"},
    {" десять рублей", " одиннадцать рублей", " двенадцать рублей", " тринадцать рублей",
     " четырнадцать рублей", " пятнадцать рублей", " шестнадцать рублей", " семнадцать рублей",
     " восемнадцать рублей", " девятнадцать рублей"},
}};

// Longest possible text: four groups of at most about 45 two-byte letters, plus the kopecks.
constexpr std::size_t kBufferSize = 512;

class Writer
{
public:
    void put(string_view s)
    {
        std::memcpy(end_, s.data(), s.size());
        end_ += s.size();
    }
    void put(char c) { *end_++ = c; }
    string_view text() const { return string_view(buf_, static_cast<std::size_t>(end_ - buf_)); }
    bool empty() const { return end_ == buf_; }

private:
    char buf_[kBufferSize];
    char* end_ = buf_;
};

int digitOf(char c)
{
    if (c < '0' || c > '9')
        throw ConversionError::notAnInteger(string_view(&c, 1));
    return c - '0';
}

// The ruble part and the first two fraction characters of the amount text: the amount rounded
// to 15 significant digits, in plain decimal notation.
struct AmountText
{
    std::array<char, 12> digits; // the digit array, right-aligned, "0" on the left
    char kopecks[2];
    int kopeckLength = 0;
};

AmountText amountText(double amount)
{
    AmountText out;
    out.digits.fill('0');
    if (amount == 0)
        return out;
    if (!(amount < 1e12))
        throw AmountOutOfRange(kRangeMessage);

    // d.dddddddddddddde±XX, exact rounding of the binary value, locale independent.
    char sci[32];
    const auto res =
        std::to_chars(sci, sci + sizeof sci, amount, std::chars_format::scientific, 14);
    char sig[15];
    sig[0] = sci[0];
    std::memcpy(sig + 1, sci + 2, 14);
    int exp = 0;
    std::from_chars(sci + 18, res.ptr, exp); // past "e" and its sign
    if (sci[17] == '-')
        exp = -exp;
    // Plain notation holds from 0.0001 up; the digit array holds 12 integer digits.
    if (exp < -4 || exp > 11)
        throw AmountOutOfRange(kRangeMessage);

    int n = 15;
    while (n > 1 && sig[n - 1] == '0')
        --n;
    if (exp >= 0) {
        const int intLen = exp + 1;
        for (int i = 0; i < intLen; ++i)
            out.digits[static_cast<std::size_t>(12 - intLen + i)] = i < n ? sig[i] : '0';
        for (int i = intLen; i < n && out.kopeckLength < 2; ++i)
            out.kopecks[out.kopeckLength++] = sig[i];
    } else {
        // 0.000ddd: -exp - 1 zeros after the point, then the significant digits.
        const int zeros = -exp - 1;
        for (int i = 0; i < zeros + n && out.kopeckLength < 2; ++i)
            out.kopecks[out.kopeckLength++] = i < zeros ? '0' : sig[i - zeros];
    }
    return out;
}

} // namespace

unsigned char UpCaseCyr(unsigned char code)
{
    if (code >= 224)
        return static_cast<unsigned char>(code - 32);
    if (code == 184)
        return 168;
    return code;
}

std::string SumInWords(double amount)
{
    if (std::isnan(amount))
        throw AmountOutOfRange(kRangeMessage);
    if (amount < 0)
        throw ConversionError::notAnInteger("-");

    const AmountText at = amountText(amount);
    Writer w;
    bool rublesZero = true;
    for (int g = Billions; g <= Rubles; ++g) {
        const char* d = at.digits.data() + 3 * g;
        if (d[0] == '0' && d[1] == '0' && d[2] == '0')
            continue; // an all-zero group says nothing, not even its scale
        const int h = digitOf(d[0]);
        const int t = digitOf(d[1]);
        const int u = digitOf(d[2]);
        w.put(kHundreds[static_cast<std::size_t>(h)]);
        w.put(kTens[static_cast<std::size_t>(t)]);
        w.put(t == 1 ? kTeens[static_cast<std::size_t>(g)][static_cast<std::size_t>(u)]
                     : kUnits[static_cast<std::size_t>(g)][static_cast<std::size_t>(u)]);
        if (g == Rubles)
            rublesZero = false;
    }
    if (w.empty())
        w.put("Ноль рублей");
    else if (rublesZero)
        w.put(" рублей");

    w.put(' ');
    switch (at.kopeckLength) {
    case 0:
        w.put("00 копеек");
        break;
    case 1:
        w.put(at.kopecks[0]);
        w.put("0 копеек");
        break;
    default: {
        const char first = at.kopecks[0];
        const char second = at.kopecks[1];
        w.put(first);
        w.put(second);
        if (first == '1')
            w.put(" копеек");
        else if (second == '1')
            w.put(" копейка");
        else if (second >= '2' && second <= '4')
            w.put(" копейки");
        else
            w.put(" копеек");
    }
    }

    // Trim, then the capital first letter through the Windows-1251 code of the character.
    const string_view text = TrimView(w.text());
    std::string out;
    if (text.empty())
        return out;
    out.reserve(text.size() + 4);
    std::size_t pos = 0;
    char32_t first = DecodeUtf8(text, pos);
    if (const auto code = toCp1251(first))
        first = fromCp1251(UpCaseCyr(*code));
    AppendUtf8(out, first);
    out.append(text.substr(pos));
    return out;
}

} // namespace rules
