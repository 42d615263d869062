/*
 * Finds the menu rows whose shown caption or link contains a text, ignoring letter case, and steps
 * through the rows found. MenuEditor::Find hands its tables, count and encoding to FindItems,
 * which brings both the looked-for text and each item's text to folded UTF-32 before comparing
 * them. The ascending rows it returns are what NextMatch needs for its binary searches. Nothing is
 * kept between calls.
 */
#include "MenuFind.h"

#include "HtmlEntities.h"
#include "Win1251.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace zorvik {

namespace {

char32_t FoldCase(char32_t c)
{
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 0x20 : c;
    // A no-break space matches a plain one, so a typed space finds both.
    if (c == 0xA0)
        return U' ';
    // Capitals here sit 0x20 below their small letters, so U+0416 becomes U+0436. 0xD7 is the
    // multiplication sign and 0x3A2 is unassigned, so neither may shift.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c == 0x178)
        return 0xFF;
    // Latin Extended-A and the Cyrillic letters past the Russian ones come in pairs, the
    // capital first: on even code points in some runs, on odd ones in others.
    const auto pairOnEven
        = [c](char32_t from, char32_t to) { return c >= from && c <= to && c % 2 == 0; };
    const auto pairOnOdd
        = [c](char32_t from, char32_t to) { return c >= from && c <= to && c % 2 == 1; };
    // The gaps between runs matter: 0x138 and 0x149 have no partner, and parity flips after them.
    // For example, 0x141 is odd and becomes 0x142, while 0x142 stays.
    if (pairOnEven(0x100, 0x12F) || pairOnEven(0x132, 0x137) || pairOnOdd(0x139, 0x148)
        || pairOnEven(0x14A, 0x177) || pairOnOdd(0x179, 0x17E) || pairOnEven(0x460, 0x481)
        || pairOnEven(0x48A, 0x4BF) || pairOnOdd(0x4C1, 0x4CE) || pairOnEven(0x4D0, 0x52F))
        return c + 1;
    return c;
}

bool Holds(const std::u32string& text, const std::u32string& part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end()) != text.end();
}

// No character takes more than four bytes in UTF-8, and no character reference more than some
// ten bytes: a head this long holds the first FoundTextLimit characters as shown.
constexpr std::size_t FoundHeadBytes = FoundTextLimit * 12;

std::u32string FoldedHead(std::string_view utf8)
{
    std::u32string folded = FoldedForFind(utf8);
    if (folded.size() > FoundTextLimit)
        folded.resize(FoundTextLimit);
    return folded;
}

} // namespace

int CaptionDepth(std::string_view caption, MenuEncoding encoding)
{
    const std::string_view unit = IndentUnitOf(encoding);
    int depth = 0;
    // A caption shorter than the unit compares unequal, which ends the loop; an empty unit would
    // never end it.
    while (caption.substr(0, unit.size()) == unit) {
        caption.remove_prefix(unit.size());
        ++depth;
    }
    return depth;
}

std::string CaptionWithoutIndent(std::string_view caption, MenuEncoding encoding)
{
    // Entities are decoded before stripping, so an indent written as &nbsp; turns into the bytes
    // C2 A0 that the loop removes.
    const std::string shown = DecodeHtmlEntities(MenuTextToUtf8(caption, encoding));
    std::string_view rest = shown;
    for (;;) {
        if (rest.starts_with(' '))
            rest.remove_prefix(1);
        else if (rest.starts_with("\xC2\xA0"))
            rest.remove_prefix(2);
        else
            break;
    }
    return std::string(rest);
}

std::u32string FoldedForFind(std::string_view utf8)
{
    std::u32string folded;
    folded.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
        folded.push_back(FoldCase(DecodeUtf8(utf8, i)));
    return folded;
}

std::vector<int> FindItems(
    const ItemTables& tables, int count, MenuEncoding encoding, std::string_view lookedFor)
{
    std::vector<int> rows;
    const std::u32string part = FoldedForFind(lookedFor);
    // An empty part would be found in every text, so it matches no row instead.
    if (part.empty())
        return rows;
    for (int p = 0; p < count; ++p) {
        const std::size_t at = std::size_t(p);
        const std::string_view caption = tables.Captions[at];
        // Links are stored one place further on than captions: row 0 has Captions[0] and Links[1].
        const std::string_view link = tables.Links[at + 1];
        if (Holds(
                FoldedHead(CaptionWithoutIndent(caption.substr(0, FoundHeadBytes), encoding)), part)
            || Holds(FoldedHead(MenuTextToUtf8(link.substr(0, FoundHeadBytes), encoding)), part))
            rows.push_back(p);
    }
    return rows;
}

// Wraps round at both ends, and row need not be a match itself. With matches 2, 5, 9, forwards
// from 5 gives 9 and from 9 gives 2; backwards from 2 gives 9.
int NextMatch(const std::vector<int>& matches, int row, bool forwards)
{
    if (matches.empty())
        return -1;
    if (forwards) {
        const auto after = std::upper_bound(matches.begin(), matches.end(), row);
        return after != matches.end() ? *after : matches.front();
    }
    if (row < 0)
        return matches.back();
    const auto before = std::lower_bound(matches.begin(), matches.end(), row);
    return before != matches.begin() ? *std::prev(before) : matches.back();
}

} // namespace zorvik
