#include "Win1251.h"

#include <gtest/gtest.h>

#include <string>

using namespace zorvik;

namespace {

std::string AllBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

} // namespace

TEST(Win1251, EveryByteSurvivesTheTripThroughUtf8)
{
    const std::string bytes = AllBytes();
    const std::string utf8 = Cp1251ToUtf8(bytes);
    EXPECT_EQ(Utf8ToCp1251(utf8), bytes);
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(UnicodeToCp1251(Cp1251ToUnicode(byte)), byte) << "byte " << b;
        // Each byte on its own, too: a converter that only works on runs would pass above.
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(std::string(1, static_cast<char>(b)))),
            std::string(1, static_cast<char>(b)))
            << "byte " << b;
    }
}

TEST(Win1251, UpperHalfIsTheCyrillicCodePage)
{
    // Written as the characters themselves, so that a slip in the hexadecimal table shows.
    const std::string expected = "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ" // 80
                                 "ђ‘’“”•–—\u0098™љ›њќћџ" // 90
                                 "\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї" // A0
                                 "°±Ііґµ¶·ё№є»јЅѕї" // B0
                                 "АБВГДЕЖЗИЙКЛМНОП" // C0
                                 "РСТУФХЦЧШЩЪЫЬЭЮЯ" // D0
                                 "абвгдежзийклмноп" // E0
                                 "рстуфхцчшщъыьэюя"; // F0
    EXPECT_EQ(Cp1251ToUtf8(AllBytes().substr(0x80)), expected);
    EXPECT_EQ(Cp1251ToUnicode(0x98), char32_t { 0x98 });
    EXPECT_EQ(Cp1251ToUnicode(0xB9), U'№');
    EXPECT_EQ(UnicodeToCp1251(U'я'), 0xFF);
}

TEST(Win1251, TextConvertsBothWays)
{
    const struct {
        std::string cp1251;
        std::string utf8;
    } cases[] = {
        { "", "" },
        { "index.htm#top", "index.htm#top" },
        { "\xD4\xE0\xE9\xEB \xF1\xF3\xF9\xE5\xF1\xF2\xE2\xF3\xE5\xF2", "Файл существует" },
        { "\xA0 \xA0 \xCD\xEE\xE2\xEE\xF1\xF2\xE8", "\u00A0 \u00A0 Новости" },
        { "\xAB\xB9 5\xBB \x97 \x88", "«№ 5» — €" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8);
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
    }
}

TEST(Win1251, WhatTheCodePageCannotHoldBecomesQuestionMark)
{
    const struct {
        std::string utf8;
        std::string cp1251;
    } cases[] = {
        // Characters outside the code page, from two to four bytes long: one '?' each.
        { "caf\u00E9", "caf?" },
        { "\u0080", "?" }, // byte 80 is Ђ, not U+0080
        { "\u65E5\u672C", "??" },
        { "a\U0001F600b", "a?b" },
        // Broken UTF-8: a '?' for each bad spot, and the character after it is kept.
        { "\x80", "?" },
        { "\xD0", "?" },
        { "\xD0"
          "A",
            "?A" },
        { "\xE2\x84"
          "A",
            "?A" },
        { "\xC0\xAF", "??" }, // overlong '/'
        { "\xE0\x80\x80", "???" }, // overlong NUL
        { "\xED\xA0\x80", "???" }, // surrogate
        { "\xF4\x90\x80\x80", "????" }, // beyond U+10FFFF
        { "\xFF\xFE", "??" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.utf8;
}
