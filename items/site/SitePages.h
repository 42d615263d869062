#pragma once

#include "ItemTables.h"
#include "TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvik {

// A page of the site folder.
struct SitePage {
    // Below the site folder, with '/', as a link names it; the file system's bytes.
    std::string path;
    // UTF-8: the page's title (HtmlPages.h), empty when it has none.
    std::string title;
    // UTF-8: why the page could not be read, empty when it could.
    std::string problem;
    // When the page was last changed, seconds since 1970 (UTC); 0 when that is not known.
    std::int64_t modified = 0;

    // The same page: its date is the file system's, not what a page is.
    bool operator==(const SitePage& other) const
    {
        return path == other.path && title == other.title && problem == other.problem;
    }
};

// Told how far a search has come: pages found and titled so far, and how many there are to
// title (0 while the folders are still being searched). Returns false to stop the search,
// which then throws ReadCancelled.
using SiteProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Whether a file's name makes it a page: .htm, .html, .shtml or .php, in any case.
bool IsPageName(const std::string& name);

// The pages below siteDir, sorted by path, without their titles. Folders and files whose name
// begins with '.' are left out, and so is a symbolic link that leads out of the site; a
// folder reached twice through links is searched once. Throws IoError when siteDir itself
// cannot be searched.
std::vector<std::string> FindSitePages(
    const std::string& siteDir, const SiteProgress& progress = {});

// The pages below siteDir that none of the first count items links to, as the link check
// reads a link (query and anchor cut, %XX decoded, a folder's index page counting for the
// folder), each with its title. Only those pages are read.
std::vector<SitePage> FindUnlistedPages(const ItemTables& tables, int count, MenuEncoding encoding,
    const std::string& siteDir, const SiteProgress& progress = {});

// What a page is called in a menu: its title, or its file name when it has none (UTF-8).
std::string PageCaption(const SitePage& page);

} // namespace zorvik
