// ParseAmount against strtod in the C locale, and AmountFigures on the same text.

#include "rules/amount.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool onlyNumberCharacters(std::string_view s)
{
    return s.find_first_not_of(" +-.0123456789eE") == std::string_view::npos;
}

bool hasMantissaDigit(std::string_view s)
{
    const auto end = s.find_first_of("eE");
    return s.substr(0, end).find_first_of("0123456789") != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto value = rules::ParseAmount(text);

    // The same text with a comma for the point must read the same number.
    std::string comma = text;
    for (char& c : comma) {
        if (c == '.')
            c = ',';
        else if (c == ',')
            c = '.';
    }
    const auto withComma = rules::ParseAmount(comma, ',');
    if (value.has_value() != withComma.has_value())
        std::abort();
    if (value && std::memcmp(&*value, &*withComma, sizeof(double)) != 0)
        std::abort();

    if (value) {
        if (!std::isfinite(*value) || !onlyNumberCharacters(text))
            std::abort();
        if (hasMantissaDigit(text)) {
            // strtod reads the same grammar here; the C locale is the default in a fuzzer.
            char* end = nullptr;
            errno = 0;
            const double expected = std::strtod(text.c_str(), &end);
            if (end != text.c_str() + text.size())
                std::abort();
            if (expected != *value && !(errno == ERANGE && *value == 0))
                std::abort();
        } else if (*value != 0) {
            std::abort();
        }
    } else if (onlyNumberCharacters(text) && !text.empty() && text[0] != '\t') {
        // Anything strtod reads in full to a finite number without a lone point is ours too.
        char* end = nullptr;
        errno = 0;
        const double parsed = std::strtod(text.c_str(), &end);
        if (end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(parsed) &&
            hasMantissaDigit(text))
            std::abort();
    }

    const std::string printed = rules::AmountFigures(text);
    if (printed.empty() || (printed.back() != '=' && printed.find('-') == std::string::npos))
        std::abort();
    return 0;
}
