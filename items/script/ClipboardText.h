#pragma once

#include "ItemTables.h"
#include "TextEncoding.h"

#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// An item as the clipboard brings it: its texts in UTF-8, as a file would have them written
// (entities and indent as they stand).
struct ClipItem {
    std::string caption;
    std::string link;
    // The line carried the mark of the pre-selected item.
    bool selected = false;
};

// The items at rows (list positions, ascending) as lines of the menu's own script, in UTF-8,
// each ending in LF: what a text editor takes and can put into any menu file.
std::string ItemsAsText(
    const ItemTables& tables, const std::vector<int>& rows, MenuEncoding encoding);

// The items a text names. A text with any script line of an item ("<option") gives the items
// of those lines and passes over every other line, as a read of a file does; otherwise each
// line that is not blank is one item: "caption TAB link", or a caption alone with no link,
// whose caption is text ("&", "<" and ">" go in as entities) and whose link is as it stands.
// A CR before a line's LF is no part of it.
std::vector<ClipItem> ItemsFromText(std::string_view utf8);

} // namespace zorvik
