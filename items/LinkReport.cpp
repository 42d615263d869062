/*
 * Collects the items whose links lead to no file, once the site folder itself has passed its
 * checks.
 */
#include "LinkReport.h"

#include "IoError.h"
#include "LinkPaths.h"
#include "Win1251.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvik {

namespace {

void RequireSearchableFolder(const std::string& dir)
{
    struct stat info { };
    if (::stat(dir.c_str(), &info) != 0)
        throw IoError::FromErrno(errno, dir);
    // stat succeeded here, so errno says nothing useful and ENOTDIR is given by hand.
    if (!S_ISDIR(info.st_mode))
        throw IoError::FromErrno(ENOTDIR, dir);
    // Finding a file below a folder takes search permission on it, not read permission.
    if (::access(dir.c_str(), X_OK) != 0)
        throw IoError::FromErrno(errno, dir);
}

} // namespace

std::vector<MissingLink> CheckAllLinks(
    const ItemTables& tables, int count, const std::string& siteDir)
{
    RequireSearchableFolder(siteDir);
    std::vector<MissingLink> missing;
    for (int n = 1; n <= count && n <= MaxItems; ++n) {
        const std::string& link = tables.Links[n];
        // An empty link, or a bare "#top", comes down to the folder itself, which is no regular
        // file, so the item is listed as missing.
        if (!CheckLinkTarget(JoinSitePath(siteDir, Cp1251ToUtf8(link))).exists)
            missing.push_back({ n, tables.Captions[n - 1], link });
    }
    return missing;
}

} // namespace zorvik
