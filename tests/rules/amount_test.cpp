/*
 * Checks reading an amount from typed text, printing it in figures and printing a date.
 * ParseAmount is tested for the exact double or for no value; AmountFigures is tested on the same
 * kind of text but has to print something even when the text is no valid number. The two tables
 * are separate, and each drives its own parameterized suite.
 */
#include "rules/amount.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

struct ParseCase
{
    const char* name;
    const char* text;
    // The one decimal separator accepted for this row: "1234,56" is valid with a comma here and
    // invalid with a point.
    char point;
    // No value means the text is invalid, which keeps it apart from a valid zero.
    std::optional<double> value;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseAmountTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseAmountTest, Parse)
{
    const auto& c = GetParam();
    const auto got = rules::ParseAmount(c.text, c.point);
    // Must be ASSERT: it ends the test on a mismatch, so the lines below never dereference an
    // empty c.value.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got) {
        // Exact equality, with no tolerance: the parsed double must be the very one the compiler
        // makes of the literal.
        EXPECT_EQ(*got, *c.value) << '"' << c.text << '"';
        // -0.0 equals 0.0, so the comparison above cannot see a lost sign. The rows "-." and
        // "-1e-400" depend on this check.
        EXPECT_EQ(std::signbit(*got), std::signbit(*c.value)) << '"' << c.text << '"';
    }
}

// A 401-digit number, past the largest double (about 1.8e308), so it has to be invalid. The string
// is a namespace constant because ParseCase keeps only the pointer from c_str(), which must stay
// valid until the tests run.
const std::string kManyDigits = "1" + std::string(400, '0');
// This is 1e-401, below the smallest positive double. Unlike an overflow, such an underflow is
// valid and reads as zero.
const std::string kTinyFraction = "0." + std::string(400, '0') + "1";

// Blanks are spaces only: a tab or any other character before the number makes it invalid.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseAmountTest,
    ::testing::Values(
        ParseCase{"plain", "1234.56", '.', 1234.56}, ParseCase{"integer", "1234", '.', 1234},
        ParseCase{"leading_blanks", "   12.5", '.', 12.5}, ParseCase{"plus", "+5", '.', 5},
        ParseCase{"minus", "-5", '.', -5}, ParseCase{"minus_after_blanks", "  -0.5", '.', -0.5},
        ParseCase{"lone_point", ".", '.', 0.0}, ParseCase{"signed_lone_point", "-.", '.', -0.0},
        ParseCase{"trailing_point", "5.", '.', 5}, ParseCase{"leading_point", ".5", '.', 0.5},
        ParseCase{"leading_zeros", "007", '.', 7}, ParseCase{"exponent", "1e3", '.', 1000},
        ParseCase{"exponent_signed", "1E+3", '.', 1000},
        ParseCase{"exponent_negative", "2.5e-1", '.', 0.25},
        ParseCase{"point_and_exponent", "-.5E1", '.', -5},
        ParseCase{"lone_point_exponent", ".e5", '.', 0.0},
        ParseCase{"comma_as_point", "1234,56", ',', 1234.56},
        ParseCase{"too_large", "1e400", '.', std::nullopt},
        ParseCase{"too_many_digits", kManyDigits.c_str(), '.', std::nullopt},
        ParseCase{"too_small_is_zero", "1e-400", '.', 0.0},
        ParseCase{"too_small_negative", "-1e-400", '.', -0.0},
        ParseCase{"tiny_fraction_is_zero", kTinyFraction.c_str(), '.', 0.0},
        ParseCase{"zero_huge_exponent", "0e99999999999999999999", '.', 0.0},
        ParseCase{"empty", "", '.', std::nullopt}, ParseCase{"blanks", "   ", '.', std::nullopt},
        ParseCase{"comma", "1234,56", '.', std::nullopt},
        ParseCase{"point_when_comma", "1234.56", ',', std::nullopt},
        ParseCase{"trailing_blank", "1234.56 ", '.', std::nullopt},
        ParseCase{"blank_inside", "12 34", '.', std::nullopt},
        ParseCase{"lone_plus", "+", '.', std::nullopt},
        ParseCase{"lone_minus", " -", '.', std::nullopt},
        ParseCase{"two_signs", "+-5", '.', std::nullopt},
        ParseCase{"two_points", "1.2.3", '.', std::nullopt},
        ParseCase{"exponent_without_digits", "1e", '.', std::nullopt},
        ParseCase{"exponent_sign_only", "1e+", '.', std::nullopt},
        ParseCase{"exponent_alone", "e5", '.', std::nullopt},
        ParseCase{"sign_then_exponent", "+E5", '.', std::nullopt},
        ParseCase{"fraction_in_exponent", "1e5.5", '.', std::nullopt},
        ParseCase{"leading_tab", "\t12", '.', std::nullopt},
        ParseCase{"hex", "0x10", '.', std::nullopt}, ParseCase{"inf", "inf", '.', std::nullopt},
        ParseCase{"nan", "nan", '.', std::nullopt},
        ParseCase{"cyrillic", "12р", '.', std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseAmount, EmbeddedNulIsInvalid)
{
    // The explicit length 3 keeps the NUL inside the view; built from the bare literal, the view
    // would end at the NUL and hold a valid "12".
    EXPECT_FALSE(rules::ParseAmount(std::string_view("12\0", 3)));
}

struct FiguresCase
{
    const char* name;
    const char* typed;
    const char* printed;
};

// Puts the case name in failure messages in place of a byte dump of three pointers.
void PrintTo(const FiguresCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmountFiguresTest : public ::testing::TestWithParam<FiguresCase>
{
};

// A dash separates rubles from kopecks and "=" ends an amount printed without them: "1234.50"
// gives "1234-50", "1234.00" gives "1234=". Whether the value is whole decides it, so "1.5e1",
// which is 15, prints "1=", while "1.25e1", which is 12.5, prints "1-25e1". Invalid text also ends
// in "=", as "12.34 " with its trailing blank gives "12=". At most ten characters after the point
// are printed.
TEST_P(AmountFiguresTest, Printed)
{
    EXPECT_EQ(rules::AmountFigures(GetParam().typed), GetParam().printed);
}

// Outside the cases of a plain amount the rule works on the text as typed: the rubles are what
// stands before the point, unchanged, and an amount with an exponent but no point prints whole.
INSTANTIATE_TEST_SUITE_P(
    Table, AmountFiguresTest,
    ::testing::Values(FiguresCase{"kopecks", "1234.50", "1234-50"},
                      FiguresCase{"kopecks_as_typed", "1234.5", "1234-5"},
                      FiguresCase{"below_ruble", "0.75", "0-75"},
                      FiguresCase{"whole", "1234", "1234="},
                      FiguresCase{"whole_with_blanks", " 1234 ", "1234="},
                      FiguresCase{"zero_kopecks", "1234.00", "1234="},
                      FiguresCase{"comma", "1234,50", "1234-50"}, FiguresCase{"empty", "", "="},
                      FiguresCase{"negative", "-1234.5", "-1234-5"},
                      FiguresCase{"leading_blanks_kept", "  12.30", "  12-30"},
                      FiguresCase{"ten_kopeck_characters", "1.123456789012", "1-1234567890"},
                      FiguresCase{"no_rubles", ".5", "-5"}, FiguresCase{"lone_point", ".", "="},
                      FiguresCase{"invalid_trailing_blank", "12.34 ", "12="},
                      FiguresCase{"invalid_text", " abc ", "abc="},
                      FiguresCase{"point_before_comma", "1,234.50", "1,234="},
                      FiguresCase{"exponent_whole", "1.5e1", "1="},
                      FiguresCase{"exponent_fraction", "1.25e1", "1-25e1"},
                      FiguresCase{"exponent_without_point", "15e-1", "15e-1="}),
    [](const auto& info) { return std::string(info.param.name); });

// Day and month are padded to two digits but the year is not: year 987 prints as three digits.
TEST(PrintedDate, Formats)
{
    EXPECT_EQ(rules::PrintedDate(2001, 3, 5), "05.03.2001");
    EXPECT_EQ(rules::PrintedDate(1999, 12, 31), "31.12.1999");
    EXPECT_EQ(rules::PrintedDate(987, 1, 10), "10.01.987");
    EXPECT_EQ(rules::PrintedDate(rules::Date{2001, 3, 5}), "05.03.2001");
    // A missing date is accepted and gives text, not an exception.
    EXPECT_EQ(rules::PrintedDate(std::nullopt), "");
}

} // namespace
