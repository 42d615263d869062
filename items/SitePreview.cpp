/*
 * Writes a small web page that shows a menu script in a browser and opens the chosen link from the
 * site folder on disk. WritePreview first clears out old previews, then makes a fresh private
 * folder and puts the script and the page in it, returning the page's path. The folder's name
 * pattern and the list of file names are shared by the writing and the clearing, so they must
 * change together.
 */
#include "SitePreview.h"

#include "FileHandle.h"
#include "IoError.h"
#include "LinkPaths.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zorvik {

namespace {

// A folder as a file: URL, every byte but the plainest escaped, so that the page holds it as
// ASCII whatever the folder's name, and no quote ends the script's string early.
std::string FolderUrl(std::string_view dir)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : dir) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '.' || c == '_'
            || c == '~') {
            url.push_back(c);
        } else {
            url.push_back('%');
            url.push_back(Hex[byte >> 4]);
            url.push_back(Hex[byte & 15]);
        }
    }
    if (!url.ends_with('/'))
        url.push_back('/');
    return url;
}

void WriteNew(const std::string& path, const std::string& bytes)
{
    // O_EXCL refuses a name that already exists, a symbolic link included, and 0600 keeps the file
    // to the user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw IoError::FromErrno(errno, path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from done.
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            const int err = wrote < 0 ? errno : ENOSPC;
            ::close(fd);
            throw IoError::FromErrno(err, path);
        }
        done += std::size_t(wrote);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0)
        throw IoError::FromErrno(errno, path);
}

} // namespace

std::string PreviewPage(std::string_view siteDir, MenuEncoding encoding)
{
    // This charset is for menu.js alone, which keeps the menu's own encoding; the page around it
    // is UTF-8.
    const std::string charset = encoding == MenuEncoding::Utf8 ? "utf-8" : "windows-1251";
    // The script's replace drops one leading slash or backslash unless a second follows: /a/b.html
    // becomes a/b.html below the site folder, while //host/x stays as it is.
    return "<!DOCTYPE html>\n"
           "<html><head><meta charset=\"utf-8\"><title>Зорвик: просмотр меню</title></head>\n"
           "<body>\n"
           "<select id=\"menu\" onchange=\"go(this)\"><script src=\"menu.js\" charset=\""
        + charset
        + "\"></script></select>\n"
          "<script>\n"
          "const site = '"
        + FolderUrl(siteDir)
        + "';\n"
          "function go(select) {\n"
          "  // A link from the site's root is from the site folder here, not the disk's.\n"
          "  const link = "
          "select.options[select.selectedIndex].value.replace(/^[\\/\\\\](?![\\/\\\\])/, '');\n"
          "  location.href = new URL(link, site).href;\n"
          "}\n"
          "</script>\n"
          "</body></html>\n";
}

std::string TemporaryDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR gives /tmp, so the result is an absolute path.
    return dir && *dir == '/' ? std::string(dir) : std::string("/tmp");
}

namespace {

constexpr std::string_view PreviewPrefix = "zorvik-preview-";
// WritePreview takes these by index, script first, and the page refers to menu.js by name. A file
// a preview writes but this list lacks would keep its old folder from being removed.
constexpr std::string_view PreviewFiles[] = { "menu.js", "index.html" };

} // namespace

void RemoveOldPreviews(const std::string& tempDir, std::chrono::seconds age)
{
    const FileHandle temp(::open(tempDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!temp)
        return;
    // closedir closes the descriptor it was given, so the listing gets a copy and temp stays open
    // for the removals below.
    DIR* list = ::fdopendir(::dup(temp.get()));
    if (!list)
        return;
    // Names are gathered first and removed once the listing is closed, so the folder does not
    // change while it is read.
    std::vector<std::string> old;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(list)) {
        const std::string_view name = entry->d_name;
        // Ours: the name mkdtemp gave, a real folder of the user's, left for longer than age.
        struct stat info { };
        // Six is the number of characters mkdtemp fills in. The age test is strict: with an age of
        // 3600 seconds, a folder changed 3600 seconds ago stays and one of 3601 goes.
        if (name.starts_with(PreviewPrefix) && name.size() == PreviewPrefix.size() + 6
            && ::fstatat(temp.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
            && now - info.st_mtime > age.count())
            old.emplace_back(name);
    }
    ::closedir(list);
    for (const std::string& name : old) {
        // Only the files a preview writes go: anything else the user put there stays, and
        // with it the folder.
        const FileHandle folder(
            ::openat(temp.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Also skips a name that has become a symbolic link since the listing, which O_NOFOLLOW
        // refuses.
        if (!folder)
            continue;
        for (const std::string_view file : PreviewFiles)
            ::unlinkat(folder.get(), std::string(file).c_str(), 0);
        ::unlinkat(temp.get(), name.c_str(), AT_REMOVEDIR);
    }
}

std::string WritePreview(const std::string& scriptText, MenuEncoding encoding,
    const std::string& siteDir, const std::string& tempDir)
{
    RemoveOldPreviews(tempDir);
    // mkdtemp overwrites the six X in place, so the string cannot be const.
    std::string folder = JoinSitePath(tempDir, std::string(PreviewPrefix) + "XXXXXX");
    if (!::mkdtemp(folder.data()))
        throw IoError::FromErrno(errno, tempDir);
    WriteNew(JoinSitePath(folder, std::string(PreviewFiles[0])), scriptText);
    const std::string page = JoinSitePath(folder, std::string(PreviewFiles[1]));
    WriteNew(page, PreviewPage(siteDir, encoding));
    return page;
}

} // namespace zorvik
