/*
 * Builds day.month.year text from plain numbers, without checking that they form a real date.
 */
#include "date.h"

#include <charconv>

namespace rules {
namespace {

void appendNumber(std::string& out, int value, bool twoDigits)
{
    // Only 0 to 9 gets the zero: 5 becomes "05", 12 stays "12".
    if (twoDigits && value >= 0 && value < 10)
        out.push_back('0');
    // A 32-bit int needs at most 11 characters with its sign, so the conversion always fits.
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

} // namespace

std::string PrintedDate(int year, int month, int day)
{
    std::string out;
    out.reserve(10);
    appendNumber(out, day, true);
    out.push_back('.');
    appendNumber(out, month, true);
    out.push_back('.');
    appendNumber(out, year, false);
    return out;
}

std::string PrintedDate(std::optional<Date> date)
{
    if (!date)
        return {};
    return PrintedDate(date->year, date->month, date->day);
}

} // namespace rules
