/*
 * Compares RoundAmount with a slow model that works on decimal text. For each amount expectAgrees
 * asks fromText for the answer, then requires the same rubles and kopecks, or AmountOutOfRange
 * where the model has no answer. The tests differ only in the amounts they feed in, so a change to
 * the rounding rule has to be made in the model too.
 */
#include "rules/errors.h"
#include "rules/rounding.h"

#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The amount text read the slow way: the decimal text of the amount at 15 significant digits,
// split at the point, rubles before it and the first two characters after it.
std::optional<rules::RoundedAmount> fromText(double amount)
{
    // Also catches -0.0, whose minus sign would shift the character positions used below.
    if (amount == 0)
        return rules::RoundedAmount{0, 0};
    char sci[40];
    // 14 digits after the point make 15 significant ones, and to_chars ignores the locale.
    const auto res =
        std::to_chars(sci, sci + sizeof sci, amount, std::chars_format::scientific, 14);
    const std::string s(sci, res.ptr); // d.ddddddddddddddde±XX
    const int exp = std::stoi(s.substr(s.find('e') + 1));
    if (exp < -4 || exp > 11)
        return std::nullopt; // exponent notation, or more than 12 integer digits
    // Skips the point at index 1. 1234.56 has digits 123456000000000 and exponent 3, giving
    // "1234.56000000000"; 0.01 has exponent -2, so one zero goes in front.
    std::string digits = s.substr(0, 1) + s.substr(2, 14);
    std::string text;
    if (exp >= 0)
        text = digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
    else
        text = "0." + std::string(-exp - 1, '0') + digits;
    const auto point = text.find('.');
    // Cuts, never rounds: 12.345 gives 34.
    const std::string kopecks = (text.substr(point + 1) + "00").substr(0, 2);
    return rules::RoundedAmount{std::stoull(text.substr(0, point)), std::stoi(kopecks)};
}

void expectAgrees(double amount)
{
    const auto expected = fromText(amount);
    if (expected) {
        const auto got = rules::RoundAmount(amount);
        // hexfloat shows the exact double, so a failing amount can be reproduced.
        EXPECT_EQ(got.rubles, expected->rubles) << std::hexfloat << amount;
        EXPECT_EQ(got.kopecks, expected->kopecks) << std::hexfloat << amount;
    } else {
        EXPECT_THROW(rules::RoundAmount(amount), rules::AmountOutOfRange)
            << std::hexfloat << amount;
    }
}

TEST(RoundAmount, PowersOfTenAndTheirNeighbours)
{
    for (int k = -6; k <= 12; ++k) {
        // pow and stod may differ in the last bit, so both results are tried.
        for (double base : {std::pow(10.0, k), std::stod("1e" + std::to_string(k))}) {
            double up = base;
            double down = base;
            // Step 0 tests the power itself, then 63 neighbouring doubles on each side.
            for (int step = 0; step < 64; ++step) {
                expectAgrees(up);
                expectAgrees(down);
                up = std::nextafter(up, INFINITY);
                down = std::nextafter(down, 0.0);
            }
        }
    }
}

TEST(RoundAmount, RoundingCarriesIntoKopecksAndRubles)
{
    for (double a :
         {0.0099999999999999995, 0.99999999999999995, 0.9999999999999999, 9.9999999999999995,
          999999999.999999999, 99999999999.9999, 999999999999.994, 999999999999.995,
          999999999999.9999, 0.000099999999999999995, 0.0000999999999999999, 1.13 - 0.84})
        expectAgrees(a);
}

TEST(RoundAmount, AgreesWithTheDecimalTextOverRandomAmounts)
{
    std::mt19937_64 rng(20010305);
    // Exponents reach past both limits, 1e-4 and 1e12, so the throwing branch is exercised too.
    std::uniform_real_distribution<double> logScale(-5.0, 12.5);
    for (int i = 0; i < 300000; ++i) {
        // Kopeck amounts of every size, then arbitrary doubles spread over the decades.
        const int digits = 1 + static_cast<int>(rng() % 14);
        // At most 14 digits, so cents / 100 stays below 1e12.
        const auto cents = rng() % static_cast<std::uint64_t>(std::pow(10.0, digits));
        expectAgrees(static_cast<double>(cents) / 100.0);
        expectAgrees(std::pow(10.0, logScale(rng)));
    }
}

} // namespace
