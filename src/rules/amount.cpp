#include "amount.h"

#include "text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace rules {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<double> ParseAmount(std::string_view text, char decimalPoint)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // Mantissa: digits with at most one decimal point; it may be a lone point, never nothing.
    const std::size_t mantissaBegin = i;
    std::size_t point = std::string_view::npos;
    std::size_t firstNonZero = std::string_view::npos;
    for (; i < n; ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            if (c != '0' && firstNonZero == std::string_view::npos)
                firstNonZero = i;
        } else if (c == decimalPoint && point == std::string_view::npos) {
            point = i;
        } else {
            break;
        }
    }
    const std::size_t mantissaEnd = i;
    if (mantissaEnd == mantissaBegin)
        return std::nullopt;

    // Exponent: E or e, an optional sign, at least one digit.
    long exponent = 0; // saturated, only to tell overflow from underflow
    std::size_t exponentBegin = i;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            ++i;
        }
        const std::size_t digitsBegin = i;
        for (; i < n && isDigit(text[i]); ++i) {
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (i == digitsBegin)
            return std::nullopt;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;

    const double zero = negative ? -0.0 : 0.0;
    if (firstNonZero == std::string_view::npos)
        return zero; // no digit but zeros, or none at all (a lone point)

    // The same number in the form std::from_chars reads: no sign, a "." as the point.
    std::string normal(text.substr(mantissaBegin, n - mantissaBegin));
    if (point != std::string_view::npos)
        normal[point - mantissaBegin] = '.';
    double value = 0;
    const auto res = std::from_chars(normal.data(), normal.data() + normal.size(), value,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Decimal magnitude of the first significant digit decides between too large and too small.
        const std::size_t pointAt = point == std::string_view::npos ? exponentBegin : point;
        const long magnitude =
            exponent + (firstNonZero < pointAt ? static_cast<long>(pointAt - firstNonZero)
                                               : -static_cast<long>(firstNonZero - pointAt - 1));
        if (magnitude > 0)
            return std::nullopt;
        return zero;
    }
    if (res.ec != std::errc() || res.ptr != normal.data() + normal.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::string AmountFigures(std::string_view typed)
{
    std::size_t p = typed.find('.');
    if (p == std::string_view::npos)
        p = typed.find(',');
    if (p == std::string_view::npos)
        return Trim(typed) + "=";

    const std::string_view rubles = typed.substr(0, p);
    const auto value = ParseAmount(typed, typed[p]);
    if (value && *value != std::trunc(*value)) {
        // The kopecks exactly as typed, at most 10 characters of them.
        const std::string_view rest = typed.substr(p + 1);
        std::size_t end = 0;
        for (int count = 0; count < 10 && end < rest.size(); ++count)
            DecodeUtf8(rest, end);
        std::string out(rubles);
        out.push_back('-');
        out.append(rest.substr(0, end));
        return out;
    }
    return std::string(rubles) + "=";
}

} // namespace rules
