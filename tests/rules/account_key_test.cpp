/*
 * Checks how the key digit of an account number, its ninth character, is computed from the BIK and
 * the account, and how letters in the account are read. One table pairs inputs with the account
 * expected back, a second pairs inputs with the text of the expected ConversionError. A wrong
 * length yields a result, while a bad character at a position that is read throws. The last test
 * covers the letter-to-digit mapping on its own.
 */
#include "rules/account_key.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct KeyCase
{
    // Becomes the end of the test name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* bik;
    const char* account;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Without it a failure would dump the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckAccountKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(CheckAccountKeyTest, Key)
{
    EXPECT_EQ(rules::CheckAccountKey(GetParam().bik, GetParam().account), GetParam().expected);
}

// In the first row the weights 7, 1, 3 repeat over bank digits 567 and the account with its key
// set to 0. The last digits of the products add up to 35, and 35 * 3 = 105 gives key 5. The BIK
// ending in 000 supplies 0 and its digits 5 and 6 instead: 0, 0, 6 bring the sum to 31, 93 gives
// 3. With C read as 2 the sum is 37, and 111 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckAccountKeyTest,
    ::testing::Values(
        KeyCase{"bank_digits_567", "041234567", "40702810000000000001", "40702810500000000001"},
        KeyCase{"correct_key_unchanged", "041234567", "40702810500000000001",
                "40702810500000000001"},
        KeyCase{"bank_digits_from_positions_5_6", "041806000", "40702810000000000001",
                "40702810300000000001"},
        KeyCase{"real_account", "044525225", "40702810938000012345", "40702810938000012345"},
        KeyCase{"real_account_wrong_key", "049205603", "40817810262001234567",
                "40817810462001234567"},
        KeyCase{"only_bank_digits_read", "ABCDEF567", "40702810000000000001",
                "40702810500000000001"},
        // Position 6: a Latin letter stands for a digit, anything else for 0.
        KeyCase{"letter_C", "041234567", "40702C10000000000001", "40702C10100000000001"},
        KeyCase{"letter_c", "041234567", "40702c10000000000001", "40702c10100000000001"},
        KeyCase{"letter_X", "041234567", "40702X10000000000001", "40702X10400000000001"},
        KeyCase{"cyrillic_Es_counts_0", "041234567", "40702С10000000000001",
                "40702С10300000000001"},
        KeyCase{"unlisted_letter_counts_0", "041234567", "40702Z10000000000001",
                "40702Z10300000000001"},
        // Position 9 never matters, and always comes back a digit.
        KeyCase{"letter_at_key", "041234567", "40702810Z00000000001", "40702810500000000001"},
        KeyCase{"cyrillic_at_key", "041234567", "40702810Я00000000001", "40702810500000000001"},
        // Wrong lengths, counted in characters.
        KeyCase{"account_19", "041234567", "4070281000000000001", ""},
        KeyCase{"account_21", "041234567", "407028100000000000001", ""},
        KeyCase{"account_empty", "041234567", "", ""},
        KeyCase{"bik_8", "04123456", "40702810000000000001", ""},
        KeyCase{"bik_10", "0412345678", "40702810000000000001", ""},
        KeyCase{"bik_8_cyrillic_bytes_9", "0412345Я", "40702810000000000001", ""},
        KeyCase{"account_19_cyrillic_bytes_20", "041234567", "40702Я1000000000001", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase
{
    const char* name;
    const char* bik;
    const char* account;
    // The full message, quoting the offending character whole, even when it takes two bytes in
    // UTF-8.
    const char* what;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckAccountKeyErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(CheckAccountKeyErrorTest, ConversionError)
{
    // EXPECT_THROW would check only the type; catching the exception lets the message be compared
    // too. An exception of another type escapes and GoogleTest reports it as a failure.
    try {
        rules::CheckAccountKey(GetParam().bik, GetParam().account);
        FAIL() << "no exception";
    } catch (const rules::ConversionError& e) {
        EXPECT_STREQ(e.what(), GetParam().what);
    }
}

// The Q at BIK position 5 is an error only because that BIK ends in 000, which makes positions 5
// and 6 count; ABCDEF567 in the table above passes.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckAccountKeyErrorTest,
    ::testing::Values(ErrorCase{"letter_at_position_3", "041234567", "40A02810000000000001",
                                "'A' не является допустимым целым числом"},
                      ErrorCase{"cyrillic_at_position_20", "041234567", "4070281000000000000Ж",
                                "'Ж' не является допустимым целым числом"},
                      ErrorCase{"blank_at_position_1", "041234567", " 0702810000000000001",
                                "' ' не является допустимым целым числом"},
                      ErrorCase{"letter_in_bank_digits", "0412345X7", "40702810000000000001",
                                "'X' не является допустимым целым числом"},
                      ErrorCase{"letter_at_bik_position_5", "0412Q6000", "40702810000000000001",
                                "'Q' не является допустимым целым числом"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccountLetterDigit, Letters)
{
    // The index of a letter is its digit: C stands at 2, X at 9. A gives 0, the same as an
    // unlisted character, so the result cannot tell them apart.
    const char* const letters = "ABCEHKMPTX";
    for (int digit = 0; digit < 10; ++digit) {
        const unsigned char upper = static_cast<unsigned char>(letters[digit]);
        EXPECT_EQ(rules::AccountLetterDigit(upper), digit) << letters[digit];
        // Lower-case ASCII letters lie 32 above the capitals: C is 67, c is 99.
        EXPECT_EQ(rules::AccountLetterDigit(static_cast<unsigned char>(upper + 32)), digit)
            << letters[digit];
    }
    // Other letters, Cyrillic look-alikes (С, Р, Х in Windows-1251) and digits count 0.
    for (int other : {int{'D'}, int{'z'}, int{'O'}, int{'5'}, int{' '}, 0xD1, 0xD0, 0xD5, 0xF1})
        EXPECT_EQ(rules::AccountLetterDigit(static_cast<unsigned char>(other)), 0) << other;
}

} // namespace
