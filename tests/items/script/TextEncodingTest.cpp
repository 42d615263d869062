#include "TextEncoding.h"
#include "Win1251.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace zorvik;

TEST(TextEncoding, Utf8IsCheckedAsTheStandardHasIt)
{
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        { "", true }, { "plain", true }, { "Привет, «мир» — ☕ 目录 😀", true }, { "\xC2\xA0", true },
        { "\xEF\xBF\xBF", true }, { "\xF4\x8F\xBF\xBF", true }, // U+10FFFF
        { "\xD0", false }, // cut short at the end
        { "\xD0 ", false }, { "\xB8", false }, // a continuation without its lead
        { "\xC0\xAF", false }, // overlong '/'
        { "\xE0\x80\xAF", false }, { "\xED\xA0\x80", false }, // a surrogate
        { "\xF4\x90\x80\x80", false }, // past U+10FFFF
        { "\xF8\x88\x80\x80\x80", false },
        { "\xCF\xF0\xE8\xE2\xE5\xF2", false }, // "Привет" in Windows-1251
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
        // The same text a byte at a time: a sequence split between pieces is still whole.
        Utf8Validator validator;
        for (const char byte : c.text)
            validator.Feed(std::string_view(&byte, 1));
        validator.End();
        EXPECT_EQ(validator.Valid(), c.valid) << c.text;
    }
}

TEST(TextEncoding, TellsTheFirstCharacterThatWindows1251CannotHold)
{
    const struct {
        std::string utf8;
        std::optional<char32_t> outside;
    } cases[] = {
        { "", std::nullopt }, { "index.htm#top", std::nullopt },
        { "Новости №1 «ёж» — \u00A0\u20AC\u2122", std::nullopt },
        { "\u0098", std::nullopt }, // the one byte without a character keeps its own
        { "кофе ☕ и чай ≥", U'☕' }, { "≥ 10", U'≥' }, { "目录", U'目' }, { "😀", U'😀' },
        { "abc\xD0", U'\uFFFD' }, // broken UTF-8 is not text either code page holds
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstCharacterOutsideCp1251(c.utf8), c.outside) << c.utf8;
        const auto cp1251 = MenuTextFromUtf8(c.utf8, MenuEncoding::Windows1251);
        EXPECT_EQ(cp1251.has_value(), !c.outside) << c.utf8;
        if (cp1251) {
            EXPECT_EQ(Cp1251ToUtf8(*cp1251), c.utf8) << "no character changed";
        }
    }
    EXPECT_EQ(MenuTextFromUtf8("кофе ☕", MenuEncoding::Utf8), "кофе ☕");
    EXPECT_EQ(MenuTextFromUtf8("\xD0", MenuEncoding::Utf8), std::nullopt);
    EXPECT_EQ(DescribeCharacter(U'☕'), "«☕» (U+2615)");
    EXPECT_EQ(DescribeCharacter(U'😀'), "«😀» (U+1F600)");
}

TEST(TextEncoding, IndentIsTheSameCharactersInEitherEncoding)
{
    for (const MenuEncoding encoding : { MenuEncoding::Windows1251, MenuEncoding::Utf8 }) {
        const std::string unit(IndentUnitOf(encoding));
        EXPECT_EQ(MenuTextToUtf8(unit, encoding), "\u00A0 \u00A0 ");
        EXPECT_EQ(AddIndent("A", encoding), unit + "A");
        EXPECT_EQ(RemoveIndent(unit + unit + "A", encoding), unit + "A");
        EXPECT_EQ(RemoveIndent("\u00A0 A", encoding), "\u00A0 A") << "half a unit stays";
    }
    // A Windows-1251 unit in a UTF-8 caption is no indent there.
    EXPECT_EQ(RemoveIndent("\xA0 \xA0 A", MenuEncoding::Utf8), "\xA0 \xA0 A");
}

namespace {

std::unique_ptr<ItemTables> Tables(const std::vector<std::pair<std::string, std::string>>& items)
{
    auto t = std::make_unique<ItemTables>();
    for (std::size_t p = 0; p < items.size(); ++p) {
        t->Captions[p] = items[p].first;
        t->Links[p + 1] = items[p].second;
    }
    return t;
}

} // namespace

TEST(TextEncoding, ConvertingTablesKeepsEveryCharacterOrRefusesWhole)
{
    std::string allBytes;
    for (int b = 1; b < 256; ++b)
        allBytes += static_cast<char>(b);
    const auto cp1251 = Tables({ { "\xA0 \xA0 \xCD\xEE\xE2\xEE\xF1\xF2\xE8", "news/\xE0.htm" },
        { allBytes, allBytes }, { "&nbsp;&laquo;", "a.htm?q=\xFF" } });
    cp1251->Links[4] = "\xC0 past the count";
    cp1251->SelectedNo = 2;

    auto t = std::make_unique<ItemTables>(*cp1251);
    EXPECT_EQ(ConvertTables(*t, 3, MenuEncoding::Windows1251, MenuEncoding::Utf8), std::nullopt);
    EXPECT_EQ(t->Captions[0], "\u00A0 \u00A0 Новости");
    EXPECT_EQ(t->Links[1], "news/а.htm");
    EXPECT_EQ(t->Captions[1], Cp1251ToUtf8(allBytes));
    EXPECT_EQ(t->Captions[2], "&nbsp;&laquo;") << "entities stay as written";
    EXPECT_EQ(t->Links[4], "\xC0 past the count");
    EXPECT_EQ(t->SelectedNo, 2);

    // And back, byte for byte.
    EXPECT_EQ(ConvertTables(*t, 3, MenuEncoding::Utf8, MenuEncoding::Windows1251), std::nullopt);
    EXPECT_EQ(t->Captions, cp1251->Captions);
    EXPECT_EQ(t->Links, cp1251->Links);

    // A character the code page lacks, in a link or a caption: the first such item is named
    // and nothing is converted, the items before it included.
    const auto utf8
        = Tables({ { "Главная", "index.htm" }, { "Кофе", "кофе/☕.htm" }, { "≥ 10", "a.htm" } });
    auto refused = std::make_unique<ItemTables>(*utf8);
    EXPECT_EQ(ConvertTables(*refused, 3, MenuEncoding::Utf8, MenuEncoding::Windows1251),
        (Unwritable { 2, U'☕' }));
    EXPECT_EQ(refused->Captions, utf8->Captions);
    EXPECT_EQ(refused->Links, utf8->Links);
    EXPECT_EQ(
        ConvertTables(*refused, 1, MenuEncoding::Utf8, MenuEncoding::Windows1251), std::nullopt)
        << "items past the count are not looked at";
    EXPECT_EQ(refused->Captions[0], "\xC3\xEB\xE0\xE2\xED\xE0\xFF");
}
