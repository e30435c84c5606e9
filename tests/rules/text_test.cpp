#include "rules/cp1251.h"
#include "rules/text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Cp1251, EveryCodeRoundTrips)
{
    for (int code = 0; code < 256; ++code) {
        const char32_t cp = rules::fromCp1251(static_cast<unsigned char>(code));
        const auto back = rules::toCp1251(cp);
        ASSERT_TRUE(back.has_value()) << code;
        EXPECT_EQ(*back, code);
    }
}

TEST(Cp1251, Characters)
{
    struct Case
    {
        unsigned char code;
        char32_t cp;
    };
    const Case cases[] = {
        {0x41, U'A'},      {0xC0, U'А'}, {0xDF, U'Я'}, {0xE0, U'а'}, {0xFF, U'я'},
        {0xA8, U'Ё'},      {0xB8, U'ё'}, {0xB9, U'№'}, {0x80, U'Ђ'}, {0x88, U'€'},
        {0xA0, U'\u00A0'}, {0x96, U'–'}, {0xAB, U'«'}, {0xBF, U'ї'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules::fromCp1251(c.code), c.cp) << int(c.code);
        EXPECT_EQ(rules::toCp1251(c.cp), c.code) << int(c.code);
    }
    EXPECT_EQ(rules::toCp1251(U'é'), std::nullopt);
    EXPECT_EQ(rules::toCp1251(U'\U0001F600'), std::nullopt);
    EXPECT_EQ(rules::toCp1251(0xFFFD), std::nullopt);
}

TEST(Text, Trim)
{
    EXPECT_EQ(rules::Trim("  044525225 \t\r\n"), "044525225");
    EXPECT_EQ(rules::Trim(std::string_view("\0\x1f"
                                           "a b\x7f",
                                           6)),
              "a b\x7f");
    EXPECT_EQ(rules::Trim(" \t "), "");
    EXPECT_EQ(rules::Trim("Бик"), "Бик");
    // A no-break space is a character, not a blank.
    EXPECT_EQ(rules::Trim("\u00A0x"), "\u00A0x");
}

TEST(Text, Utf8Length)
{
    EXPECT_EQ(rules::Utf8Length(""), 0u);
    EXPECT_EQ(rules::Utf8Length("044525225"), 9u);
    EXPECT_EQ(rules::Utf8Length("04452522Я"), 9u);
    EXPECT_EQ(rules::Utf8Length("€\U0001F600"), 2u);
    // Each byte of a broken sequence counts as one character.
    EXPECT_EQ(rules::Utf8Length("\xD0"), 1u);
    EXPECT_EQ(rules::Utf8Length("a\xE2\x82z"), 4u);
    EXPECT_EQ(rules::Utf8Length("\xC0\xAF"), 2u); // overlong "/"
}

TEST(Text, DecodeAndAppend)
{
    const std::string text = "aЖ€\U0001F600\xFF";
    std::size_t pos = 0;
    std::u32string decoded;
    while (pos < text.size())
        decoded.push_back(rules::DecodeUtf8(text, pos));
    EXPECT_EQ(decoded, U"aЖ€\U0001F600\uFFFD");

    std::string out;
    for (char32_t cp : decoded)
        rules::AppendUtf8(out, cp);
    EXPECT_EQ(out, "aЖ€\U0001F600\uFFFD");
}

} // namespace
