#pragma once

#include "ItemTables.h"
#include "TextEncoding.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// A caption's depth: the number of indent steps it begins with.
int CaptionDepth(std::string_view caption, MenuEncoding encoding);

// A caption as a page shows it, character references decoded, without the blank room of its
// indent in front, however it is written (indent steps, &nbsp;, spaces). UTF-8.
std::string CaptionWithoutIndent(std::string_view caption, MenuEncoding encoding);

// Text as finding compares it: letters in one case (Latin, Greek and Cyrillic, Ё included)
// and a no-break space as a space. UTF-8 in, code points out.
std::u32string FoldedForFind(std::string_view utf8);

// Finding looks in a caption as far as the list shows it, and in a link as far: a caption of
// megabytes would otherwise be decoded whole at every key typed into the find line.
inline constexpr std::size_t FoundTextLimit = 2000; // characters

// The rows (positions from 0) of the first count items whose caption as shown or whose link
// holds the text looked for (UTF-8), letter case aside. Nothing for an empty text.
std::vector<int> FindItems(
    const ItemTables& tables, int count, MenuEncoding encoding, std::string_view lookedFor);

// The match to go to from row: the first one after it, or before it going backwards, round
// the end of the list to the other end. -1 without matches. A row of -1 starts at the top
// going forwards and at the bottom going backwards.
int NextMatch(const std::vector<int>& matches, int row, bool forwards);

} // namespace zorvik
