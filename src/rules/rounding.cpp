#include "rounding.h"

#include "errors.h"

#include <bit>

namespace rules {
namespace {

__extension__ typedef unsigned __int128 u128;

constexpr const char* kRangeMessage =
    "Сумма вне допустимых пределов: от 0,0001 до 999999999999,99 рубля (или ноль)";

constexpr std::uint64_t kPow10[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

constexpr std::uint64_t kMin15 = kPow10[14]; // smallest 15-digit number
constexpr std::uint64_t kMax15 = kPow10[15]; // past the largest one

} // namespace

RoundedAmount RoundAmount(double amount)
{
    if (amount == 0)
        return {0, 0};
    // Below 0.000099 nothing rounds up to 0.0001; from 10^12 on nothing rounds down below it.
    if (!(amount >= 9.9e-5 && amount < 1e12))
        throw AmountOutOfRange(kRangeMessage);

    // amount = m * 2^-k exactly, with 13 <= k <= 66 in this range.
    const auto bits = std::bit_cast<std::uint64_t>(amount);
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    const int k = 1075 - biased;

    // First guess of the decimal exponent e (10^e <= amount < 10^(e+1)): floor(log10 2^E).
    int e = ((biased - 1023) * 1233) >> 12;

    // R = amount * 10^(14-e), rounded half to even. Here -5 <= e <= 12, so 2 <= s <= 19 and
    // m * 10^s < 2^53 * 10^19 fits 128 bits.
    std::uint64_t r = 0;
    for (int round = 0; round < 3; ++round) {
        const int s = 14 - e;
        const u128 p = static_cast<u128>(m) * kPow10[s];
        const u128 mask = (static_cast<u128>(1) << k) - 1;
        const u128 half = static_cast<u128>(1) << (k - 1);
        const u128 rem = p & mask;
        r = static_cast<std::uint64_t>(p >> k);
        if (rem > half || (rem == half && (r & 1)))
            ++r;
        if (r >= kMax15)
            ++e; // the guess was low, or the rounding carried into a 16th digit
        else if (r < kMin15)
            --e;
        else
            break;
    }
    // Plain notation starts at 0.0001; the digit array holds 12 integer digits.
    if (e < -4 || e > 11)
        throw AmountOutOfRange(kRangeMessage);

    // r holds the 15 significant digits; the units digit sits 14 - e places from the right.
    RoundedAmount out;
    out.rubles = e >= 0 ? r / kPow10[14 - e] : 0;
    out.kopecks = static_cast<int>(r / kPow10[12 - e] % 100);
    return out;
}

} // namespace rules
