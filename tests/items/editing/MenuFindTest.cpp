/*
 * Checks the search through a menu's captions and links, the step from one match to the next, and
 * how the indent of a caption is measured. The search tests fill an ItemTables by hand, run
 * FindItems over a given number of items and compare the rows it returns, which count from 0. The
 * shared site menu is tried in Windows-1251 and in UTF-8, and both must give the same rows, since
 * the text looked for is UTF-8 either way.
 */
#include "MenuFind.h"
#include "ItemTables.h"
#include "TextEncoding.h"
#include "Win1251.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zorvik;

namespace {

// Items "caption", "link" given in UTF-8 and kept in encoding, as a file read keeps them.
std::unique_ptr<ItemTables> MenuOf(
    const std::vector<std::pair<std::string, std::string>>& items, MenuEncoding encoding)
{
    auto tables = std::make_unique<ItemTables>();
    for (std::size_t p = 0; p < items.size(); ++p) {
        // Item p has its caption in slot p but its link in slot p + 1. The conversion is
        // dereferenced unchecked, so a text added to the site must be one that Windows-1251 can
        // hold too.
        tables->Captions[p] = *MenuTextFromUtf8(items[p].first, encoding);
        tables->Links[p + 1] = *MenuTextFromUtf8(items[p].second, encoding);
    }
    return tables;
}

const std::vector<std::pair<std::string, std::string>> Site = {
    { "Главная", "index.htm" },
    { "\u00A0 \u00A0 Новости", "news/index.htm" },
    { "&nbsp;&nbsp;Прайс&nbsp;&laquo;Опт&raquo;", "price.htm" },
    { "\u00A0 \u00A0 \u00A0 \u00A0 ЁЛКИ и Ели", "trees/Fir.HTM" },
    { "Tom &amp; Jerry", "http://example.com/?a=1&amp;b=2" },
    { "НАВЕРХ", "" },
};

struct FindCase {
    const char* lookedFor;
    std::vector<int> rows;
};

class FindTest : public ::testing::TestWithParam<MenuEncoding> { };

TEST_P(FindTest, MatchesCaptionsAsShownAndLinksWhateverTheCase)
{
    const auto tables = MenuOf(Site, GetParam());
    // The letter а is in Главная, in Прайс and, as a capital, in НАВЕРХ, hence rows 0, 2 and 5,
    // while index is found through the links of rows 0 and 1.
    const FindCase cases[] = {
        { "новости", { 1 } },
        // The indent is no part of what is looked in, however it is written.
        { " Новости", {} },
        { "^", {} },
        // Entities are looked in as a page shows them; a no-break space is a space.
        { "прайс «опт»", { 2 } },
        { "nbsp", {} },
        { "tom & jerry", { 4 } },
        // Links as written, entities and all.
        { "&amp;b", { 4 } },
        { "PRICE.HTM", { 2 } },
        { "fir.htm", { 3 } },
        // Ё is a letter of its own, in both cases.
        { "ёлки", { 3 } },
        { "елки", {} },
        { "ели", { 3 } },
        { "наверх", { 5 } },
        // In captions and links alike, in list order.
        { "index", { 0, 1 } },
        { "а", { 0, 2, 5 } },
        { "", {} },
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(FindItems(*tables, int(Site.size()), GetParam(), c.lookedFor), c.rows)
            << c.lookedFor;
    // Only the items in use are looked in.
    EXPECT_EQ(FindItems(*tables, 2, GetParam(), "прайс"), std::vector<int> {});
}

INSTANTIATE_TEST_SUITE_P(Encodings, FindTest,
    ::testing::Values(MenuEncoding::Windows1251, MenuEncoding::Utf8),
    [](const ::testing::TestParamInfo<MenuEncoding>& param) {
        return param.param == MenuEncoding::Utf8 ? "Utf8" : "Windows1251";
    });

TEST(FindTest, AUtf8MenuFindsLettersOutsideTheCodePageAndLooksPastBrokenSequences)
{
    auto tables = std::make_unique<ItemTables>();
    // The caption is looked for with the case of each letter turned round. The link has a
    // three-byte sequence cut short before its y, and that y must not be swallowed with it, or
    // y.htm would not match.
    tables->Captions[0] = "\xCE\xA9mega \xC3\x84";
    tables->Links[2] = "x\xE2\x82y.htm";
    const auto find
        = [&](std::string_view text) { return FindItems(*tables, 2, MenuEncoding::Utf8, text); };
    EXPECT_EQ(find("\xCF\x89MEGA \xC3\xA4"), std::vector<int> { 0 });
    EXPECT_EQ(find("y.htm"), std::vector<int> { 1 });
}

TEST(FindTest, ALongCaptionIsLookedInAsFarAsTheListShowsIt)
{
    auto tables = std::make_unique<ItemTables>();
    // The four characters of indent do not count. After them head and seen make FoundTextLimit - 4
    // + 4 characters, so seen just fits and one more b is already past the limit. The link spends
    // the whole limit on c, so beyond starts just outside.
    const std::string head(FoundTextLimit - 4, 'a');
    tables->Captions[0] = "\xA0\x20\xA0\x20" + head + "seen" + std::string(5'000'000, 'b') + "lost";
    tables->Links[1] = std::string(FoundTextLimit, 'c') + "beyond.htm";
    const auto find = [&](std::string_view text) {
        return FindItems(*tables, 1, MenuEncoding::Windows1251, text);
    };
    EXPECT_EQ(find("seen"), std::vector<int> { 0 });
    EXPECT_EQ(find("seenb"), std::vector<int> {});
    EXPECT_EQ(find("lost"), std::vector<int> {});
    EXPECT_EQ(find("beyond"), std::vector<int> {});
}

TEST(FindTest, NextMatchGoesRoundTheEndsBothWays)
{
    // Row -1 starts from an end, giving 2 forwards and 9 backwards. A row between matches, such as
    // 6, goes to its neighbour on that side, 9 or 5.
    const std::vector<int> matches = { 2, 5, 9 };
    const struct {
        int row;
        bool forwards;
        int expected;
    } cases[] = {
        { -1, true, 2 },
        { 0, true, 2 },
        { 2, true, 5 },
        { 6, true, 9 },
        { 9, true, 2 },
        { -1, false, 9 },
        { 9, false, 5 },
        { 6, false, 5 },
        { 2, false, 9 },
        { 0, false, 9 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextMatch(matches, c.row, c.forwards), c.expected)
            << c.row << (c.forwards ? " forwards" : " backwards");
    EXPECT_EQ(NextMatch({}, 3, true), -1);
}

TEST(FindTest, TheDepthCountsIndentStepsAndTheShownCaptionDropsTheIndent)
{
    // One step is no-break space, space, no-break space, space, so eight such characters give
    // depth 2 and three give 0. The shown text is UTF-8 in both passes, even for a Windows-1251
    // caption.
    const struct {
        std::string captionUtf8;
        int depth;
        std::string shown;
    } cases[] = {
        { "Новости", 0, "Новости" },
        { "\u00A0 \u00A0 Новости", 1, "Новости" },
        { "\u00A0 \u00A0 \u00A0 \u00A0 A &amp; B", 2, "A & B" },
        // Blank room written otherwise is no indent step, though it is not read out.
        { "&nbsp;&nbsp;X", 0, "X" },
        { "\u00A0 \u00A0X", 0, "X" },
    };
    for (const MenuEncoding encoding : { MenuEncoding::Windows1251, MenuEncoding::Utf8 }) {
        for (const auto& c : cases) {
            const std::string caption = *MenuTextFromUtf8(c.captionUtf8, encoding);
            EXPECT_EQ(CaptionDepth(caption, encoding), c.depth) << c.captionUtf8;
            EXPECT_EQ(CaptionWithoutIndent(caption, encoding), c.shown) << c.captionUtf8;
        }
    }
}

} // namespace
