// SumInWords of any amount ParseAmount accepts, and of any 64-bit pattern: words or one of the
// two documented errors, nothing else.

#include "rules/amount.h"
#include "rules/fun.h"
#include "rules/text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool endsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void check(double amount)
{
    std::string words;
    try {
        words = rules::SumInWords(amount);
    } catch (const rules::ConversionError&) {
        if (!(amount < 0))
            std::abort();
        return;
    } catch (const rules::AmountOutOfRange&) {
        if (amount < 0 || amount == 0 || (amount >= 0.0001 && amount < 999999999999.99))
            std::abort();
        return;
    }
    if (amount < 0 || !(amount < 1e12))
        std::abort();

    // Valid UTF-8, a capital Cyrillic letter first, two kopeck figures at the end.
    std::size_t pos = 0;
    const char32_t first = rules::DecodeUtf8(words, pos);
    if (!((first >= U'А' && first <= U'Я') || first == U'Ё'))
        std::abort();
    while (pos < words.size()) {
        if (rules::DecodeUtf8(words, pos) == 0xFFFD)
            std::abort();
    }
    const bool kopecks =
        endsWith(words, " копеек") || endsWith(words, " копейка") || endsWith(words, " копейки");
    if (!kopecks)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == sizeof(double)) {
        double amount;
        std::memcpy(&amount, data, sizeof amount);
        check(amount);
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto amount = rules::ParseAmount(text))
        check(*amount);
    return 0;
}
