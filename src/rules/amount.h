#pragma once

#include "date.h" // PrintedDate, the other rule of the printed forms

#include <optional>
#include <string>
#include <string_view>

namespace rules {

/// Parses an amount as typed: any number of leading blanks (spaces only); an optional "+" or "-";
/// a run of digits with at most one @p decimalPoint among them, which may be empty but must not be
/// missing altogether (so "." is 0 and "" is invalid); optionally "E" or "e", an optional sign and
/// at least one digit; nothing after that. Gives nothing for any other text and for a number too
/// large for a double; a number too small for one gives zero. Independent of the process locale.
std::optional<double> ParseAmount(std::string_view text, char decimalPoint = '.');

/// The amount in figures as the document forms print it, from the amount as typed: the rubles,
/// "-" and the kopecks exactly as typed (at most 10 characters of them) when the amount has a
/// fraction, otherwise the rubles followed by "=". The first "." (or, when there is none, the
/// first ",") separates rubles from kopecks: "1234.50" gives "1234-50", "1234.5" gives "1234-5",
/// " 1234 " and "1234.00" give "1234=", "" gives "=".
std::string AmountFigures(std::string_view typed);

} // namespace rules
