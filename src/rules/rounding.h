#pragma once

#include <cstdint>

namespace rules {

/// An amount rounded to 15 significant digits (exactly, ties to even), as the amount in words
/// reads it: the whole rubles and the first two fraction digits, further digits dropped.
struct RoundedAmount
{
    std::uint64_t rubles; ///< below 10^12
    int kopecks;          ///< 0 to 99

    friend bool operator==(const RoundedAmount&, const RoundedAmount&) = default;
};

/// Rounds a non-negative amount (zero included, NaN excluded) to 15 significant digits.
/// @throws AmountOutOfRange when the rounded amount is 10^12 or more, or below 0.0001 but not 0.
RoundedAmount RoundAmount(double amount);

} // namespace rules
