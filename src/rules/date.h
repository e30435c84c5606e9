#pragma once

#include <optional>
#include <string>

namespace rules {

/// A calendar date as the tables keep it.
struct Date
{
    int year;
    int month;
    int day;

    friend bool operator==(const Date&, const Date&) = default;
};

/// A date as the document forms print it: day and month as two digits, the year in full with no
/// leading zeros added, e.g. 5 March 2001 gives "05.03.2001".
std::string PrintedDate(int year, int month, int day);

/// As above; an empty date gives the empty text.
std::string PrintedDate(std::optional<Date> date);

} // namespace rules
