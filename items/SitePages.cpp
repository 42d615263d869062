#include "SitePages.h"

#include "DropdownScript.h"
#include "HtmlPages.h"
#include "IoError.h"
#include "LinkPaths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace zorvik {

namespace {

std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

class SiteWalk {
public:
    SiteWalk(const std::string& siteDir, const SiteProgress& progress)
        : m_progress(progress)
    {
        m_root = RealPath(siteDir);
        if (m_root.empty())
            throw IoError::FromErrno(errno, siteDir);
        DIR* dir = ::opendir(siteDir.c_str());
        if (!dir)
            throw IoError::FromErrno(errno, siteDir);
        Walk(dir, siteDir, {});
    }

    std::vector<std::string> pages;

private:
    // Whether a path that a symbolic link leads to is the site or lies below it.
    bool InSite(const std::string& real) const
    {
        if (real.empty())
            return false;
        if (m_root == "/")
            return true;
        return real == m_root || (real.starts_with(m_root) && real[m_root.size()] == '/');
    }

    // dir is open on path; rel is its path below the site, ending in '/' unless empty. The
    // folder is read whole and closed before its folders are walked: a walk that held one
    // descriptor a level would pass over whatever lies deeper than the process may open.
    void Walk(DIR* dir, const std::string& path, const std::string& rel)
    {
        struct Closer {
            DIR* dir;
            ~Closer()
            {
                if (dir)
                    ::closedir(dir);
            }
        } closer { dir };
        struct stat self { };
        if (::fstat(::dirfd(dir), &self) != 0
            || !m_seen.insert({ self.st_dev, self.st_ino }).second)
            return;
        if (m_progress && !m_progress(pages.size(), 0))
            throw ReadCancelled();
        struct Folder {
            std::string name;
            bool linked = false; // reached through a link
            dev_t device = 0;
            ino_t inode = 0;
        };
        std::vector<Folder> folders;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // ".", "..", and what the site's owner hides: version control, editors' files.
            if (name.starts_with('.'))
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st { };
                if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR
                    : S_ISREG(st.st_mode)  ? DT_REG
                    : S_ISLNK(st.st_mode)  ? DT_LNK
                                           : DT_UNKNOWN;
            }
            bool linked = false;
            if (type == DT_LNK) {
                const std::string full = JoinSitePath(path, name);
                struct stat st { };
                if (!InSite(RealPath(full)) || ::stat(full.c_str(), &st) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
                linked = true;
            }
            if (type == DT_DIR) {
                // Which folder it is, told while this one is open: it is opened again by its
                // path once this one is closed, and must be the same.
                struct stat st { };
                if (::fstatat(::dirfd(dir), name.c_str(), &st, linked ? 0 : AT_SYMLINK_NOFOLLOW)
                    == 0)
                    folders.push_back({ name, linked, st.st_dev, st.st_ino });
            } else if (type == DT_REG && IsPageName(name)) {
                pages.push_back(rel + name);
            }
        }
        ::closedir(std::exchange(closer.dir, nullptr));
        for (const Folder& folder : folders) {
            const std::string full = JoinSitePath(path, folder.name);
            // A folder that cannot be read holds no page anyone can be shown.
            const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.linked ? 0 : O_NOFOLLOW);
            const int fd = ::open(full.c_str(), flags);
            if (fd < 0)
                continue;
            struct stat st { };
            if (::fstat(fd, &st) != 0 || st.st_dev != folder.device || st.st_ino != folder.inode) {
                ::close(fd);
                continue;
            }
            DIR* sub = ::fdopendir(fd);
            if (!sub) {
                ::close(fd);
                continue;
            }
            Walk(sub, full, rel + folder.name + '/');
        }
    }

    const SiteProgress& m_progress;
    std::string m_root;
    std::set<std::pair<dev_t, ino_t>> m_seen;
};

bool IsDirectory(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    std::map<std::pair<dev_t, ino_t>, std::size_t> read;
    for (const std::string& path : unlisted) {
        if (progress && !progress(pages.size(), unlisted.size()))
            throw ReadCancelled();
        const std::string full = JoinSitePath(siteDir, path);
        struct stat info { };
        const bool known = ::stat(full.c_str(), &info) == 0;
        if (known)
            if (const auto same = read.find({ info.st_dev, info.st_ino }); same != read.end()) {
                const SitePage& first = pages[same->second];
                pages.push_back({ path, first.title, first.problem, first.modified });
                continue;
            }
        PageTitle title = ReadPageTitle(full);
        if (known)
            read.emplace(std::pair(info.st_dev, info.st_ino), pages.size());
        pages.push_back({ path, std::move(title.title), std::move(title.problem),
            known ? std::int64_t(info.st_mtime) : 0 });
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
