#pragma once

#include "LoneBackslashes.h"

#include <array>
#include <string>
#include <string_view>

namespace zorvik {

inline constexpr int MaxItems = 1000;

// The placeholder texts of a freshly inserted item, in Windows-1251.
inline constexpr std::string_view NewCaption = "\xCD\xEE\xE2\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0";
inline constexpr std::string_view NewLink
    = "\xCD\xEE\xE2\xE0\xFF \xE3\xE8\xEF\xE5\xF0\xF1\xF1\xFB\xEB\xEA\xE0";

// One indent step: no-break space, space, no-break space, space. A caption's depth in the
// menu is the number of these it begins with; browsers would collapse plain spaces.
inline constexpr std::string_view IndentUnit = "\xA0\x20\xA0\x20";

// The menu being edited. Captions are indexed by list position (from 0, as the list
// controls count rows), Links by item number (from 1); the item at position p has caption
// Captions[p] and link Links[p + 1]. Links[0] is never used, so that the two numberings
// stay visibly apart in every caller. The item count is not kept here: a Menu (Menu.h) owns the
// tables together with their count, and passes the count in.
struct ItemTables {
    std::array<std::string, MaxItems> Captions;
    std::array<std::string, MaxItems + 1> Links;
    // Item number of the pre-selected item; 0 for none.
    int SelectedNo = 0;
    // How the backslashes of the texts read from a file were written there.
    LoneBackslashes AsRead;

    void ClearItems() noexcept;
    // Opens a place for item number n (1 <= n <= count + 1) filled with the placeholder
    // texts. Returns false, changing nothing, when the tables are already full or n is
    // out of range.
    bool InsertItem(int n, int count);
    // The same, filled with the texts given. Allocates nothing, so it cannot fail halfway.
    bool InsertItem(int n, int count, std::string caption, std::string link) noexcept;
    // Closes the place of item number n (1 <= n <= count). The slots of the old last item
    // are left holding their old contents, as a read that fills fewer items finds them.
    // Running out of memory throws and leaves the tables as they were.
    void RemoveItem(int n, int count);
    // The same, given copies of the last item's texts for its slots to keep. Allocates
    // nothing, so it cannot fail halfway.
    void RemoveItem(int n, int count, std::string lastCaption, std::string lastLink) noexcept;
    // Exchanges the items at list positions p and p + 1.
    void SwapItems(int p) noexcept;
};

std::string AddIndent(std::string_view caption);
// Removes one indent step; a caption that does not begin with exactly IndentUnit is
// returned unchanged.
std::string RemoveIndent(std::string_view caption);

} // namespace zorvik
