#pragma once

#include "ItemTables.h"
#include "TextEncoding.h"

#include <string>
#include <vector>

namespace zorvik {

// An item whose link names no file under the site folder. Caption and link are the
// tables' own bytes, in the menu's encoding.
struct MissingLink {
    int number = 0; // item number, from 1
    std::string caption;
    std::string link;
    // When the file is there in other letter case: the link that names it in its own (UTF-8).
    std::string fixedLink;

    bool operator==(const MissingLink&) const = default;
};

// What the item's link meets, as StatusLine tells it: "Файл не найден!", or the letter case
// with the link that works.
std::string MissingLinkLine(const MissingLink& item);

// What checking every link of a menu found.
struct LinkReport {
    int checked = 0; // items looked at
    std::vector<MissingLink> missing; // in list order
    int caseDiffers = 0; // of the missing, those there in other letter case
    int external = 0; // links to other servers, which are not looked for
    int noLink = 0; // empty links and those that are only an anchor
};

// Checks the link of every one of the first count items against siteDir (UTF-8) with the
// very rules the window applies to one item (CheckLink); the tables' texts are in encoding.
// A site folder that does not exist, is no folder or cannot be searched would make every
// link look broken; it throws IoError instead, naming the folder.
// With MissingTexts::Left the missing items carry their numbers only, for a caller that
// shows the texts from the tables.
enum class MissingTexts { Copied, Left };
LinkReport CheckAllLinks(const ItemTables& tables, int count, const std::string& siteDir,
    MenuEncoding encoding = MenuEncoding::Windows1251, MissingTexts texts = MissingTexts::Copied);

// The report in one line: how many items were checked, how many files are missing, and,
// where there are any, how many links are external or empty. UTF-8, without a line end.
std::string LinkReportSummary(const LinkReport& report);

// The links that were not looked for, as a sentence of its own ("Внешних ссылок (не
// проверялись): 2; элементов без ссылки: 1."), or empty when every link was.
std::string UncheckedLinksNote(const LinkReport& report);

} // namespace zorvik
