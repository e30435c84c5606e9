#include "fun.h"

#include "cp1251.h"
#include "rounding.h"
#include "text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rules {
namespace {

using std::string_view;

constexpr const char* kNanMessage = "Сумма не является числом";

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

// A word group padded to a fixed size, so that it is copied with a few fixed-size moves.
struct Word
{
    static constexpr std::size_t kSlot = 48;
    char bytes[kSlot];
    std::size_t size;
};

consteval Word word(string_view s)
{
    Word w{};
    if (s.size() > Word::kSlot)
        throw "word longer than its slot";
    for (std::size_t i = 0; i < s.size(); ++i)
        w.bytes[i] = s[i];
    w.size = s.size();
    return w;
}

template <std::size_t N>
consteval std::array<Word, N> words(const std::array<string_view, N>& texts)
{
    std::array<Word, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = word(texts[i]);
    return out;
}

constexpr auto kHundredWords = words(kHundreds);
constexpr auto kTenWords = words(kTens);
constexpr std::array<std::array<Word, 10>, 4> kUnitWords = {words(kUnits[0]), words(kUnits[1]),
                                                            words(kUnits[2]), words(kUnits[3])};
constexpr std::array<std::array<Word, 10>, 4> kTeenWords = {words(kTeens[0]), words(kTeens[1]),
                                                            words(kTeens[2]), words(kTeens[3])};

// Longest possible text: four groups of at most three words, the kopecks, and a slot of slack.
constexpr std::size_t kBufferSize = 12 * Word::kSlot + 64;

class Writer
{
public:
    void put(const Word& w)
    {
        std::memcpy(end_, w.bytes, Word::kSlot);
        end_ += w.size;
    }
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
        throw AmountOutOfRange(kNanMessage);
    if (amount < 0)
        throw ConversionError::notAnInteger("-");

    const RoundedAmount rounded = RoundAmount(amount);

    // The twelve-digit array read as four groups of hundreds, tens and units.
    const std::uint64_t r = rounded.rubles;
    const unsigned groups[4] = {
        static_cast<unsigned>(r / 1000000000), static_cast<unsigned>(r / 1000000 % 1000),
        static_cast<unsigned>(r / 1000 % 1000), static_cast<unsigned>(r % 1000)};
    Writer w;
    bool rublesZero = true;
    for (int g = Billions; g <= Rubles; ++g) {
        const unsigned v = groups[g];
        if (v == 0)
            continue; // an all-zero group says nothing, not even its scale
        const unsigned h = v / 100;
        const unsigned t = v / 10 % 10;
        const unsigned u = v % 10;
        w.put(kHundredWords[static_cast<std::size_t>(h)]);
        w.put(kTenWords[static_cast<std::size_t>(t)]);
        w.put(t == 1 ? kTeenWords[static_cast<std::size_t>(g)][static_cast<std::size_t>(u)]
                     : kUnitWords[static_cast<std::size_t>(g)][static_cast<std::size_t>(u)]);
        if (g == Rubles)
            rublesZero = false;
    }
    if (w.empty())
        w.put("Ноль рублей");
    else if (rublesZero)
        w.put(" рублей");

    // The kopecks in two figures. A missing or single fraction digit reads as if padded with
    // zeros ("" as "00", "5" as "50"), which gives the same text as those two digits.
    const int first = rounded.kopecks / 10;
    const int second = rounded.kopecks % 10;
    w.put(' ');
    w.put(static_cast<char>('0' + first));
    w.put(static_cast<char>('0' + second));
    if (first == 1)
        w.put(" копеек");
    else if (second == 1)
        w.put(" копейка");
    else if (second >= 2 && second <= 4)
        w.put(" копейки");
    else
        w.put(" копеек");

    // Trim, then the capital first letter through the Windows-1251 code of the character.
    const string_view text = TrimView(w.text());
    std::string out;
    if (text.empty())
        return out;
    out.reserve(text.size() + 4);
    std::size_t pos = 0;
    char32_t lead = DecodeUtf8(text, pos);
    if (const auto code = toCp1251(lead))
        lead = fromCp1251(UpCaseCyr(*code));
    AppendUtf8(out, lead);
    out.append(text.substr(pos));
    return out;
}

} // namespace rules
