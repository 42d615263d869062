#pragma once

#include "ItemTables.h"

#include <string>
#include <vector>

namespace zorvik {

// An item whose link names no file under the site folder. Caption and link are the
// tables' own bytes (Windows-1251).
struct MissingLink {
    int number = 0; // item number, from 1
    std::string caption;
    std::string link;

    bool operator==(const MissingLink&) const = default;
};

// Checks the link of every one of the first count items against siteDir (UTF-8) with the
// very rules the window applies to one item (JoinSitePath, then CheckLinkTarget), and
// returns the items whose target is missing, in list order.
// A site folder that does not exist, is no folder or cannot be searched would make every
// link look broken; it throws IoError instead, naming the folder.
std::vector<MissingLink> CheckAllLinks(
    const ItemTables& tables, int count, const std::string& siteDir);

} // namespace zorvik
