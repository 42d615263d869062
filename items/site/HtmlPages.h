#pragma once

#include "DropdownScript.h"
#include "ItemTables.h"
#include "TextEncoding.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// Pages of a site read through libxml2's HTML parser, which takes broken HTML as browsers
// do (unclosed tags, a title inside the body). A page's bytes are decoded before the parser
// sees them, by the first of: a byte-order mark, a <meta charset> or http-equiv content
// type, UTF-8 when the page reads as valid UTF-8, else Windows-1251.

// What a page's title turned out to be. Texts are UTF-8.
struct PageTitle {
    // The <title>, else the first <h1>, entities decoded and whitespace folded, cut after
    // TitleCharacters characters; empty when the page has neither.
    std::string title;
    // Why the page could not be read ("File access denied."), empty when it could.
    std::string problem;
};

// Only so much of a page is read for its title: a page of any size costs no more than its
// head. A title that ends later is not found, and an <h1> is taken as far as it got.
inline constexpr std::size_t TitleReadLimit = std::size_t(1) << 20;
// A title is kept to what a list can show: its first so many characters. A page whose title
// is longer is read no further than that.
inline constexpr std::size_t TitleCharacters = 1000;

PageTitle ReadPageTitle(const std::string& path);

// One <option> of a page's <select>, or an <optgroup>'s label. Texts are UTF-8 as a
// browser gives them: entities decoded, whitespace folded.
struct PageOption {
    std::string text;
    std::string value; // the option's text when it has no value attribute; empty for a label
    bool selected = false;
    bool group = false; // an <optgroup>'s label
    bool inGroup = false; // an option under a label
};

struct PageSelect {
    std::string name; // its name attribute, else its id, else empty (UTF-8)
    std::string id;
    std::vector<PageOption> options;
};

// Every <select> of the page in the order they stand, telling progress as a script's read
// does. Throws IoError when the page cannot be read, ReadCancelled when progress says stop.
std::vector<PageSelect> ReadPageSelects(const std::string& path, const ReadProgress& progress = {});

// A page's text made a caption: what a browser shows as text stays so, which means the
// three characters that HTML reads as markup go back to their entities.
std::string CaptionFromText(std::string_view utf8);

// A select made a menu: what it gives the tables and in which encoding. Windows-1251 unless
// a text needs UTF-8; at most MaxItems items, the others counted in leftOut.
struct ImportedMenu {
    int count = 0;
    int leftOut = 0;
    MenuEncoding encoding = MenuEncoding::Windows1251;
};
ImportedMenu MenuFromSelect(const PageSelect& select, ItemTables& tables);

// How a select is shown when one must be chosen: its name, else "без имени", then its first
// options' texts (UTF-8).
std::string DescribeSelect(const PageSelect& select);

} // namespace zorvik
