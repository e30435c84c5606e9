/*
 * Checks the two code pages, 1251 and 866, against Unicode, and the text helpers for trimming,
 * counting, decoding and appending UTF-8. The code page tests run one set of checks over kPages,
 * whose entries pair a decoder with its encoder. The helper tests concentrate on edge input:
 * control characters, broken sequences and characters of several bytes.
 */
#include "rules/cp1251.h"
#include "rules/cp866.h"
#include "rules/text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct CodePage
{
    const char* name;
    char32_t (*decode)(unsigned char);
    // Gives no value when the page has no code for the character.
    std::optional<unsigned char> (*encode)(char32_t);
};
const CodePage kPages[] = {{"1251", rules::fromCp1251, rules::toCp1251},
                           {"866", rules::fromCp866, rules::toCp866}};

// The round trip also proves that codes do not collide: if two codes decoded to one character,
// encode could return only one of them and the other would fail.
TEST(CodePages, EveryCodeRoundTripsAndNoCharacterHasTwoCodes)
{
    for (const CodePage& page : kPages) {
        for (int code = 0; code < 256; ++code) {
            const char32_t cp = page.decode(static_cast<unsigned char>(code));
            const auto back = page.encode(cp);
            ASSERT_TRUE(back.has_value()) << page.name << " " << code;
            EXPECT_EQ(*back, code) << page.name;
        }
    }
}

TEST(CodePages, Characters)
{
    struct Case
    {
        const char* page;
        unsigned char code;
        char32_t cp;
    };
    const Case cases[] = {
        {"1251", 0x41, U'A'},      {"1251", 0xC0, U'А'}, {"1251", 0xDF, U'Я'},
        {"1251", 0xE0, U'а'},      {"1251", 0xFF, U'я'}, {"1251", 0xA8, U'Ё'},
        {"1251", 0xB8, U'ё'},      {"1251", 0xB9, U'№'}, {"1251", 0x80, U'Ђ'},
        {"1251", 0x88, U'€'},      {"1251", 0xA0, U'\u00A0'}, {"1251", 0x96, U'–'},
        {"1251", 0xAB, U'«'},      {"1251", 0xBF, U'ї'}, {"866", 0x80, U'А'},
        {"866", 0xAF, U'п'},       {"866", 0xE0, U'р'},  {"866", 0xEF, U'я'},
        {"866", 0xF0, U'Ё'},       {"866", 0xF1, U'ё'},  {"866", 0xFC, U'№'},
        {"866", 0xB0, U'░'},       {"866", 0xC4, U'─'},  {"866", 0xFF, U'\u00A0'},
    };
    for (const auto& c : cases) {
        // Compares as std::string, since comparing the pointers would not compare the text. Any
        // name other than "1251" selects page 866.
        const CodePage& page = std::string(c.page) == "1251" ? kPages[0] : kPages[1];
        EXPECT_EQ(page.decode(c.code), c.cp) << c.page << " " << int(c.code);
        EXPECT_EQ(page.encode(c.cp), c.code) << c.page << " " << int(c.code);
    }
    for (const CodePage& page : kPages) {
        EXPECT_EQ(page.encode(U'é'), std::nullopt) << page.name;
        EXPECT_EQ(page.encode(U'\U0001F600'), std::nullopt) << page.name;
        EXPECT_EQ(page.encode(0xFFFD), std::nullopt) << page.name;
    }
    // The euro sign has a code in 1251, 0x88, but none in 866.
    EXPECT_EQ(rules::toCp866(U'€'), std::nullopt);
}

TEST(Text, Trim)
{
    EXPECT_EQ(rules::Trim("  044525225 \t\r\n"), "044525225");
    // The length 6 keeps the leading NUL in the view. The literal is split because the a after
    // \x1f would be read as another hex digit. 0x7F at the end is not trimmed.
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
    // Nine characters in ten bytes, so a byte count would fail here.
    EXPECT_EQ(rules::Utf8Length("04452522Я"), 9u);
    EXPECT_EQ(rules::Utf8Length("€\U0001F600"), 2u);
    // Each byte of a broken sequence counts as one character.
    EXPECT_EQ(rules::Utf8Length("\xD0"), 1u);
    // The sequence E2 82 lacks its third byte, so both bytes count singly: a, E2, 82, z.
    EXPECT_EQ(rules::Utf8Length("a\xE2\x82z"), 4u);
    EXPECT_EQ(rules::Utf8Length("\xC0\xAF"), 2u); // overlong "/"
}

TEST(Text, DecodeAndAppend)
{
    const std::string text = "aЖ€\U0001F600\xFF";
    std::size_t pos = 0;
    std::u32string decoded;
    // DecodeUtf8 moves pos forward itself; it must advance even on the broken byte FF, or the loop
    // would not end.
    while (pos < text.size())
        decoded.push_back(rules::DecodeUtf8(text, pos));
    EXPECT_EQ(decoded, U"aЖ€\U0001F600\uFFFD");

    std::string out;
    for (char32_t cp : decoded)
        rules::AppendUtf8(out, cp);
    // The broken byte is not restored: it was decoded to U+FFFD and is written back as that
    // character.
    EXPECT_EQ(out, "aЖ€\U0001F600\uFFFD");
}

} // namespace
