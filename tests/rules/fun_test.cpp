/*
 * Checks the wording of an amount in rubles and kopecks, the errors for amounts that cannot be
 * worded, and the upper-casing of Windows-1251 codes. The table kWordsCases drives two suites: one
 * runs in the locale already set, the other switches to a Russian locale around each case to show
 * that a decimal comma changes nothing. Negative amounts and amounts out of range have a suite
 * each, because they raise different exception types.
 */
#include "rules/fun.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

struct WordsCase
{
    const char* name;
    // The double exactly as a caller passes it, binary noise included, since some rows exist to
    // test that noise.
    double amount;
    const char* words;
};

void PrintTo(const WordsCase& c, std::ostream* os)
{
    *os << c.name;
}

const WordsCase kWordsCases[] = {
    // The worked examples.
    {"thousand_and_kopecks", 1234.56, "Одна тысяча двести тридцать четыре рубля 56 копеек"},
    {"millions_one_kopeck_digit", 2000000.5, "Два миллиона рублей 50 копеек"},
    {"zero_rubles_one_kopeck", 0.01, "Ноль рублей 01 копейка"},

    // Zero and the kopeck forms.
    {"zero", 0, "Ноль рублей 00 копеек"},
    {"negative_zero", -0.0, "Ноль рублей 00 копеек"},
    {"half", 0.5, "Ноль рублей 50 копеек"},
    {"tenth", 0.1, "Ноль рублей 10 копеек"},
    {"kopecks_02", 0.02, "Ноль рублей 02 копейки"},
    {"kopecks_11", 0.11, "Ноль рублей 11 копеек"},
    {"kopecks_12", 0.12, "Ноль рублей 12 копеек"},
    {"kopecks_14", 0.14, "Ноль рублей 14 копеек"},
    {"kopecks_21", 0.21, "Ноль рублей 21 копейка"},
    {"kopecks_34", 0.34, "Ноль рублей 34 копейки"},
    {"kopecks_25", 0.25, "Ноль рублей 25 копеек"},
    {"kopecks_90", 0.9, "Ноль рублей 90 копеек"},
    {"smallest", 0.0001, "Ноль рублей 00 копеек"},
    {"below_a_kopeck", 0.0099, "Ноль рублей 00 копеек"},

    // Third fraction digit dropped, never rounded.
    {"truncate_345", 12.345, "Двенадцать рублей 34 копейки"},
    {"truncate_999", 19.999, "Девятнадцать рублей 99 копеек"},
    {"truncate_below_ruble", 0.999, "Ноль рублей 99 копеек"},

    // Rounding to 15 significant digits takes the binary noise away.
    {"noise_difference", 1.13 - 0.84, "Ноль рублей 29 копеек"},
    {"noise_sum", 0.1 + 0.2, "Ноль рублей 30 копеек"},
    {"noise_below_the_point", 1.15, "Один рубль 15 копеек"}, // 1.149999...9911 in binary
    {"rounds_to_whole", 0.9999999999999999, "Один рубль 00 копеек"},
    {"fifteen_digits", 100000000000.123, "Сто миллиардов рублей 12 копеек"},

    // The rubles group.
    {"one", 1, "Один рубль 00 копеек"},
    {"twenty_one", 21.3, "Двадцать один рубль 30 копеек"},
    {"eleven", 11, "Одиннадцать рублей 00 копеек"},
    {"ten", 10, "Десять рублей 00 копеек"},
    {"hundred_twelve", 112, "Сто двенадцать рублей 00 копеек"},
    {"forty", 40, "Сорок рублей 00 копеек"},
    {"all_nines", 999, "Девятьсот девяносто девять рублей 00 копеек"},
    {"two_hundred_two", 202, "Двести два рубля 00 копеек"},

    // Thousands are feminine.
    {"thousand", 1000, "Одна тысяча рублей 00 копеек"},
    {"two_thousand", 2000, "Две тысячи рублей 00 копеек"},
    {"four_thousand", 4000, "Четыре тысячи рублей 00 копеек"},
    {"five_thousand", 5000, "Пять тысяч рублей 00 копеек"},
    {"ten_thousand", 10000, "Десять тысяч рублей 00 копеек"},
    {"twenty_one_thousand", 21000, "Двадцать одна тысяча рублей 00 копеек"},
    {"twenty_two_thousand", 22000, "Двадцать две тысячи рублей 00 копеек"},
    {"hundred_thousand", 100000, "Сто тысяч рублей 00 копеек"},
    {"two_hundred_ten_thousand", 210000, "Двести десять тысяч рублей 00 копеек"},

    // Millions and billions; all-zero groups say nothing.
    {"million_thousand", 1001000, "Один миллион одна тысяча рублей 00 копеек"},
    {"fifteen_million", 15000000, "Пятнадцать миллионов рублей 00 копеек"},
    {"three_hundred_forty_million", 340000000, "Триста сорок миллионов рублей 00 копеек"},
    {"billion", 1000000000, "Один миллиард рублей 00 копеек"},
    {"billion_one", 1000000001, "Один миллиард один рубль 00 копеек"},
    {"eleven_billion", 11000000000, "Одиннадцать миллиардов рублей 00 копеек"},
    {"teens_everywhere", 13013013013,
     "Тринадцать миллиардов тринадцать миллионов тринадцать тысяч тринадцать рублей 00 копеек"},
    {"twos_everywhere", 2002002002, "Два миллиарда два миллиона две тысячи два рубля 00 копеек"},
    {"fives_everywhere", 5005005005,
     "Пять миллиардов пять миллионов пять тысяч пять рублей 00 копеек"},
    {"hundred_ones", 101101101101,
     "Сто один миллиард сто один миллион сто одна тысяча сто один рубль 00 копеек"},
    {"every_word", 123456789012.34,
     "Сто двадцать три миллиарда четыреста пятьдесят шесть миллионов семьсот восемьдесят девять "
     "тысяч двенадцать рублей 34 копейки"},
    {"largest", 999999999999.99,
     "Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот "
     "девяносто девять тысяч девятьсот девяносто девять рублей 99 копеек"},
};

class SumInWordsTest : public ::testing::TestWithParam<WordsCase>
{
};

TEST_P(SumInWordsTest, Words)
{
    EXPECT_EQ(rules::SumInWords(GetParam().amount), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Table, SumInWordsTest, ::testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same table with a comma as the locale's decimal separator.
class SumInWordsRussianLocaleTest : public SumInWordsTest
{
protected:
    // Runs before each case, so the locale is switched and put back once per row of the table.
    void SetUp() override
    {
        // A null argument only queries the locale. The returned pointer may be overwritten by the
        // next setlocale call, hence the copy into a string; it has to be taken before the switch
        // below.
        saved_ = std::setlocale(LC_ALL, nullptr);
        // A null result means the locale is not available and the current one is unchanged. The
        // case is then skipped, not failed, and TearDown still runs.
        if (!std::setlocale(LC_ALL, "ru_RU.UTF-8"))
            GTEST_SKIP() << "locale ru_RU.UTF-8 is not installed (locale-gen ru_RU.UTF-8)";
        char buf[8];
        std::snprintf(buf, sizeof buf, "%.1f", 0.5);
        // Guards against an empty test: if the locale wrote a point, every case would pass without
        // trying the comma.
        ASSERT_STREQ(buf, "0,5") << "ru_RU.UTF-8 does not write a decimal comma";
    }
    // The locale belongs to the whole process, so leaving it changed would affect the tests that
    // run later.
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

// The body is repeated because a derived fixture does not inherit the TEST_P tests of its base
// suite.
TEST_P(SumInWordsRussianLocaleTest, Words)
{
    EXPECT_EQ(rules::SumInWords(GetParam().amount), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Table, SumInWordsRussianLocaleTest, ::testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Carries no exception type: the suite that lists the case decides which one is expected.
struct FailCase
{
    const char* name;
    double amount;
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

class SumInWordsNegativeTest : public ::testing::TestWithParam<FailCase>
{
};

// The sign is judged before the size. -1e13 and minus infinity are conversion errors, not range
// errors, and so is -1e-20, although a positive amount that small is out of range. Negative zero
// is worded as zero in the main table.
TEST_P(SumInWordsNegativeTest, ConversionError)
{
    EXPECT_THROW(rules::SumInWords(GetParam().amount), rules::ConversionError);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SumInWordsNegativeTest,
    ::testing::Values(FailCase{"minus_five", -5}, FailCase{"minus_half", -0.5},
                      FailCase{"minus_tiny", -1e-20}, FailCase{"minus_huge", -1e13},
                      FailCase{"minus_infinity", -std::numeric_limits<double>::infinity()}),
    [](const auto& info) { return std::string(info.param.name); });

class SumInWordsRangeTest : public ::testing::TestWithParam<FailCase>
{
};

// The lower limit lies between 0.00009, which throws, and 0.0001, which is worded. The upper limit
// applies after rounding: 999999999999.9999 is under a trillion, but at 15 significant digits it
// becomes 1000000000000.00 and throws. NaN belongs here too.
TEST_P(SumInWordsRangeTest, OutOfRange)
{
    EXPECT_THROW(rules::SumInWords(GetParam().amount), rules::AmountOutOfRange);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SumInWordsRangeTest,
    ::testing::Values(FailCase{"trillion", 1e12},
                      FailCase{"rounds_up_to_trillion", 999999999999.9999},
                      FailCase{"exponent_notation_large", 1e15},
                      FailCase{"below_smallest", 0.00009},
                      FailCase{"denormal", std::numeric_limits<double>::denorm_min()},
                      FailCase{"infinity", std::numeric_limits<double>::infinity()},
                      FailCase{"nan", std::numeric_limits<double>::quiet_NaN()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SumInWordsErrors, MessagesAreRussian)
{
    try {
        rules::SumInWords(-5);
        FAIL() << "no exception";
    } catch (const rules::ConversionError& e) {
        // The message quotes the minus sign as the character that is not a digit.
        EXPECT_STREQ(e.what(), "'-' не является допустимым целым числом");
    }
    try {
        rules::SumInWords(1e12);
        FAIL() << "no exception";
    } catch (const rules::AmountOutOfRange& e) {
        // Looks for one word only, so the rest of the message can be reworded without breaking the
        // test.
        EXPECT_NE(std::string(e.what()).find("Сумма"), std::string::npos) << e.what();
    }
}

// Works on single byte codes, not on UTF-8 text. The letters а to я move down by 32, as 224 to
// 192, but ё moves by 16, from 184 to 168, so it needs a case of its own.
TEST(UpCaseCyr, Windows1251Codes)
{
    struct Case
    {
        unsigned char in, out;
    };
    const Case cases[] = {
        {224, 192}, // а -> А
        {255, 223}, // я -> Я
        {237, 205}, // н -> Н
        {184, 168}, // ё -> Ё
        {192, 192}, // А stays
        {223, 223}, // Я stays
        {168, 168}, // Ё stays
        {185, 185}, // № stays
        {186, 186}, // є: not among the letters that change
        {'a', 'a'}, // Latin stays
        {0, 0},
    };
    // The code is printed through int because an unsigned char would appear as a raw character.
    for (const auto& c : cases)
        EXPECT_EQ(rules::UpCaseCyr(c.in), c.out) << "code " << int(c.in);
}

} // namespace
