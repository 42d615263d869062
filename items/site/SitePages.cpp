#include "SitePages.h"

#include "DropdownScript.h"
#include "HtmlPages.h"
#include "IoError.h"
#include "LinkPaths.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

namespace zorvik {

namespace {

class SiteWalk {
public:
    SiteWalk(const std::string& siteDir, const SiteProgress& progress)
        : m_progress(progress)
    {
        m_root = platform::RealPath(siteDir);
        if (m_root.empty()) {
            platform::Facts facts;
            const int err = platform::FactsAt(siteDir, true, facts);
            throw IoError::FromErrno(err != 0 ? err : ENOENT, siteDir);
        }
        std::optional<platform::Listing> listing = platform::ListFolder(siteDir, true);
        if (!listing) {
            const int err = platform::SearchableFolder(siteDir);
            throw IoError::FromErrno(err != 0 ? err : EACCES, siteDir);
        }
        Walk(std::move(*listing), siteDir, {});
    }

    std::vector<std::string> pages;

private:
    // Whether a path that a symbolic link leads to is the site or lies below it.
    bool InSite(const std::string& real) const
    {
        if (real.empty())
            return false;
        const std::size_t root = m_root.find_last_not_of(platform::Separators);
        if (root == std::string::npos)
            return true;
        const std::string_view base(m_root.data(), root + 1);
        return real == base
            || (real.starts_with(base)
                && std::string_view(platform::Separators).find(real[base.size()])
                    != std::string_view::npos);
    }

    // listing is the folder at path, read whole; rel is its path below the site, ending in '/'
    // unless empty. The folders below are opened only now that it is closed: a walk that held
    // one open a level would pass over whatever lies deeper than the process may open.
    void Walk(platform::Listing listing, const std::string& path, const std::string& rel)
    {
        if (!m_seen.insert({ listing.self.device, listing.self.id }).second)
            return;
        if (m_progress && !m_progress(pages.size(), 0))
            throw ReadCancelled();
        struct Folder {
            std::string name;
            bool linked = false; // reached through a link
            platform::Facts facts;
        };
        std::vector<Folder> folders;
        for (platform::Entry& entry : listing.entries) {
            const std::string& name = entry.name;
            // What the site's owner hides: version control, editors' files.
            if (name.starts_with('.'))
                continue;
            platform::Kind kind = entry.kind;
            bool linked = false;
            if (kind == platform::Kind::Link) {
                const std::string full = JoinSitePath(path, name);
                if (!InSite(platform::RealPath(full))
                    || platform::FactsAt(full, true, entry.facts) != 0)
                    continue;
                kind = entry.facts.kind;
                linked = true;
            }
            if (kind == platform::Kind::Folder) {
                if (entry.facts.kind != platform::Kind::Folder
                    && platform::FactsAt(JoinSitePath(path, name), linked, entry.facts) != 0)
                    continue;
                folders.push_back({ name, linked, entry.facts });
            } else if (kind == platform::Kind::Regular && IsPageName(name)) {
                pages.push_back(rel + name);
            }
        }
        listing = {};
        for (const Folder& folder : folders) {
            const std::string full = JoinSitePath(path, folder.name);
            // A folder that cannot be read holds no page anyone can be shown; one that is no
            // longer the folder it was is passed over too.
            if (std::optional<platform::Listing> sub
                = platform::ListFolder(full, folder.linked, &folder.facts))
                Walk(std::move(*sub), full, rel + folder.name + '/');
        }
    }

    const SiteProgress& m_progress;
    std::string m_root;
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_seen;
};

bool IsDirectory(const std::string& path)
{
    platform::Facts facts;
    return platform::FactsAt(path, true, facts) == 0 && facts.kind == platform::Kind::Folder;
}

bool IsRegularFile(const std::string& path)
{
    platform::Facts facts;
    return platform::FactsAt(path, true, facts) == 0 && facts.kind == platform::Kind::Regular;
}

// The path below the site that a link's file part names, "." and ".." taken as a server
// takes them; nothing for a path that climbs out of the site.
std::optional<std::string> NormalPath(const std::string& part)
{
    std::vector<std::string_view> segments;
    std::string_view rest = part;
    while (!rest.empty()) {
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        const std::string_view segment = rest.substr(0, slash);
        rest.remove_prefix(std::min(slash + 1, rest.size()));
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (segments.empty())
                return std::nullopt;
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string path;
    for (const std::string_view segment : segments) {
        if (!path.empty())
            path += '/';
        path += segment;
    }
    return path;
}

// The pages below siteDir that the items' links reach.
std::unordered_set<std::string> ReachedPages(
    const ItemTables& tables, int count, MenuEncoding encoding, const std::string& siteDir)
{
    std::unordered_set<std::string> reached;
    for (int n = 1; n <= count; ++n) {
        const std::string link = MenuTextToUtf8(tables.Links[std::size_t(n)], encoding);
        if (KindOfLink(link) != LinkKind::Local)
            continue;
        const std::string part = LinkFilePart(link);
        const std::optional<std::string> path = NormalPath(part);
        if (!path || part.find('\0') != std::string::npos)
            continue;
        const std::string full = JoinSitePath(siteDir, *path);
        if (path->empty() || IsDirectory(full)) {
            // The page a server answers a link to the folder with.
            for (const std::string_view index : IndexPages) {
                if (IsRegularFile(JoinSitePath(full, index))) {
                    reached.insert(
                        path->empty() ? std::string(index) : *path + '/' + std::string(index));
                    break;
                }
            }
        } else {
            reached.insert(*path);
        }
    }
    return reached;
}

} // namespace

bool IsPageName(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == "htm" || extension == "html" || extension == "shtml" || extension == "php";
}

std::vector<std::string> FindSitePages(const std::string& siteDir, const SiteProgress& progress)
{
    SiteWalk walk(siteDir, progress);
    std::sort(walk.pages.begin(), walk.pages.end());
    return std::move(walk.pages);
}

std::vector<SitePage> FindUnlistedPages(const ItemTables& tables, int count, MenuEncoding encoding,
    const std::string& siteDir, const SiteProgress& progress)
{
    const std::vector<std::string> all = FindSitePages(siteDir, progress);
    const std::unordered_set<std::string> reached
        = ReachedPages(tables, std::clamp(count, 0, MaxItems), encoding, siteDir);
    std::vector<std::string> unlisted;
    for (const std::string& path : all)
        if (!reached.contains(path))
            unlisted.push_back(path);
    std::vector<SitePage> pages;
    pages.reserve(unlisted.size());
    // A file reached by several names (hard links, links to it) is read once.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> read;
    for (const std::string& path : unlisted) {
        if (progress && !progress(pages.size(), unlisted.size()))
            throw ReadCancelled();
        const std::string full = JoinSitePath(siteDir, path);
        platform::Facts info;
        const bool known = platform::FactsAt(full, true, info) == 0;
        if (known)
            if (const auto same = read.find({ info.device, info.id }); same != read.end()) {
                const SitePage& first = pages[same->second];
                pages.push_back({ path, first.title, first.problem, first.modified });
                continue;
            }
        PageTitle title = ReadPageTitle(full);
        if (known)
            read.emplace(std::pair(info.device, info.id), pages.size());
        pages.push_back(
            { path, std::move(title.title), std::move(title.problem), known ? info.modified : 0 });
    }
    if (progress && !progress(pages.size(), pages.size()))
        throw ReadCancelled();
    return pages;
}

std::string PageCaption(const SitePage& page)
{
    if (!page.title.empty())
        return page.title;
    const std::size_t slash = page.path.rfind('/');
    return slash == std::string::npos ? page.path : page.path.substr(slash + 1);
}

} // namespace zorvik
