#include "KeptMenus.h"

#include "FileHandle.h"
#include "IoError.h"
#include "SafeSave.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvik {

namespace {

constexpr std::string_view MenuSuffix = ".js";
constexpr std::string_view InfoSuffix = ".info";
// An info file holds two numbers and a path: anything longer is not one of ours.
constexpr std::size_t InfoLimit = 64 * 1024;

std::string UntrustedMessage(const std::string& folder)
{
    return "папка несохранённых меню «" + folder
        + "» — символическая ссылка, чужая или открыта для записи другим пользователям.";
}

// Where a menu goes that the user's folder refused: a folder of its own that nobody else can
// have made or may enter, under the user's runtime folder or the temporary folder.
std::string PrivateFolder()
{
    std::vector<std::string> bases;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        bases.emplace_back(runtime);
    if (const char* temp = std::getenv("TMPDIR"); temp && temp[0] == '/')
        bases.emplace_back(temp);
    bases.emplace_back("/tmp");
    int err = 0;
    for (const std::string& base : bases) {
        std::string folder = base + "/zorvik-unsaved-XXXXXX";
        // mkdtemp makes it new, 0700, under a name nobody could have taken first.
        if (::mkdtemp(folder.data()))
            return folder;
        err = errno;
    }
    throw IoError::FromErrno(err, bases.back());
}

// The folder opened, when it is a real folder of the user's that nobody else may write;
// made (private, with its parents) first when create says so. A folder of the user's that
// others may read is made private: it holds what the user did not choose to save anywhere.
FileHandle OpenTrustedFolder(const std::string& folder, bool create)
{
    if (create) {
        for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
            const std::string part = folder.substr(0, slash);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                throw IoError::FromErrno(errno, part);
            if (slash == std::string::npos)
                break;
        }
    }
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        if (!create && errno == ENOENT)
            return {};
        if (errno == ELOOP || errno == ENOTDIR)
            throw std::runtime_error(UntrustedMessage(folder));
        throw IoError::FromErrno(errno, folder);
    }
    struct stat info { };
    if (::fstat(dir.get(), &info) != 0)
        throw IoError::FromErrno(errno, folder);
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw std::runtime_error(UntrustedMessage(folder));
    if ((info.st_mode & 077) != 0)
        ::fchmod(dir.get(), 0700);
    return dir;
}

// Writes a new file of the folder under name, whole, or throws leaving none.
void WriteNew(int dir, const std::string& folder, const std::string& name, std::string_view bytes)
{
    const std::string temporary = '.' + name + ".part";
    const std::string path = folder + '/' + name;
    FileHandle file(::openat(
        dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file)
        throw IoError::FromErrno(errno, path);
    std::size_t done = 0;
    int err = 0;
    while (done < bytes.size() && err == 0) {
        const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            err = errno;
        else if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(file.get()) != 0)
        err = errno;
    if (const int closed = file.Close(); err == 0)
        err = closed;
    if (err == 0 && ::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlinkat(dir, temporary.c_str(), 0);
        throw IoError::FromErrno(err, path);
    }
}

// The bytes of a regular file of the folder, at most limit of them; false when there is none
// such or it is longer.
bool ReadSmall(int dir, const std::string& name, std::size_t limit, std::string& bytes)
{
    const FileHandle file(
        ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info { };
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)
        || std::uint64_t(info.st_size) > limit)
        return false;
    bytes.assign(std::size_t(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "when\nitems\norigin": the origin last, as a path may hold any byte but NUL.
std::string InfoText(std::int64_t when, int items, const std::string& origin)
{
    return std::to_string(when) + '\n' + std::to_string(items) + '\n' + origin;
}

bool ParseInfo(const std::string& text, KeptMenu& menu)
{
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos)
        return false;
    char* end = nullptr;
    const std::string when = text.substr(0, first);
    const std::string items = text.substr(first + 1, second - first - 1);
    menu.when = std::strtoll(when.c_str(), &end, 10);
    if (when.empty() || *end != '\0')
        return false;
    const long count = std::strtol(items.c_str(), &end, 10);
    if (items.empty() || *end != '\0' || count < 0 || count > 1000000)
        return false;
    menu.items = int(count);
    menu.origin = text.substr(second + 1);
    return true;
}

std::string BaseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    name.resize(name.size() - MenuSuffix.size());
    return name;
}

} // namespace

std::string KeptMenus::DefaultFolder()
{
    std::string home;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        home = data;
    } else {
        if (const char* user = std::getenv("HOME"); user && user[0] == '/') {
            home = user;
        } else if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) {
            home = entry->pw_dir;
        } else {
            home = "/tmp";
        }
        home += "/.local/share";
    }
    return home + "/zorvik/unsaved";
}

KeptMenus::KeptMenus(std::string folder)
    : m_folder(std::move(folder))
{
}

std::vector<KeptMenu> KeptMenus::List() const
{
    std::vector<KeptMenu> menus;
    FileHandle dirFd;
    try {
        dirFd = OpenTrustedFolder(m_folder, false);
    } catch (const std::exception&) {
        return menus;
    }
    if (!dirFd)
        return menus;
    DIR* dir = ::fdopendir(::dup(dirFd.get()));
    if (!dir)
        return menus;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] == '.' || !EndsWith(name, MenuSuffix))
            continue;
        const std::string base = name.substr(0, name.size() - MenuSuffix.size());
        std::string info;
        KeptMenu menu;
        if (!ReadSmall(dirFd.get(), base + std::string(InfoSuffix), InfoLimit, info)
            || !ParseInfo(info, menu))
            continue;
        menu.path = m_folder + '/' + name;
        menus.push_back(std::move(menu));
    }
    ::closedir(dir);
    // The names begin with the time of keeping, to the nanosecond, in fixed width.
    std::sort(menus.begin(), menus.end(),
        [](const KeptMenu& a, const KeptMenu& b) { return BaseOf(a.path) > BaseOf(b.path); });
    return menus;
}

namespace {

// Keeps text in the folder under a name of its own; the name's path.
std::string KeepIn(int dir, const std::string& folder, std::string_view text,
    const std::string& origin, int items, std::int64_t& when)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Two windows closing in the same nanosecond still differ by their process; one window
    // keeps one menu at a time.
    static unsigned sequence = 0;
    char base[80];
    std::snprintf(base, sizeof base, "%012" PRIdMAX "-%09ld-%d-%u", std::intmax_t(now.tv_sec),
        long(now.tv_nsec), int(::getpid()), sequence++);
    when = std::int64_t(now.tv_sec);
    const std::string info = base + std::string(InfoSuffix);
    WriteNew(dir, folder, info, InfoText(when, items, origin));
    try {
        WriteNew(dir, folder, base + std::string(MenuSuffix), text);
    } catch (...) {
        ::unlinkat(dir, info.c_str(), 0);
        throw;
    }
    return folder + '/' + base + std::string(MenuSuffix);
}

} // namespace

KeptMenu KeptMenus::Keep(std::string_view text, const std::string& origin, int items)
{
    KeptMenu kept { {}, origin, 0, items, {} };
    try {
        const FileHandle dir = OpenTrustedFolder(m_folder, true);
        kept.path = KeepIn(dir.get(), m_folder, text, origin, items, kept.when);
    } catch (const std::exception& refused) {
        // Nothing the user did not save may be lost for a folder: a private one of its own.
        // Should that fail as well, the user hears of the folder the menu belongs in.
        const std::exception_ptr first = std::current_exception();
        try {
            const std::string folder = PrivateFolder();
            try {
                const FileHandle dir = OpenTrustedFolder(folder, false);
                kept.path = KeepIn(dir.get(), folder, text, origin, items, kept.when);
            } catch (...) {
                ::rmdir(folder.c_str());
                throw;
            }
        } catch (...) {
            std::rethrow_exception(first);
        }
        std::string why = refused.what();
        if (const auto* error = dynamic_cast<const IoError*>(&refused))
            why = WithFullStop(error->what()) + " (" + error->path() + ")";
        kept.elsewhere = "Меню с несохранёнными изменениями сохранено в «" + kept.path
            + "», а не среди несохранённых меню: " + why;
        return kept;
    }
    const std::vector<KeptMenu> menus = List();
    for (std::size_t i = Limit; i < menus.size(); ++i)
        Remove(menus[i]);
    return kept;
}

void KeptMenus::Remove(const KeptMenu& menu)
{
    if (!menu.elsewhere.empty()) {
        // Its folder was made for it alone.
        const std::string base = menu.path.substr(0, menu.path.size() - MenuSuffix.size());
        ::unlink(menu.path.c_str());
        ::unlink((base + std::string(InfoSuffix)).c_str());
        ::rmdir(menu.path.substr(0, menu.path.rfind('/')).c_str());
        return;
    }
    const std::string base = m_folder + '/' + BaseOf(menu.path);
    ::unlink((base + std::string(MenuSuffix)).c_str());
    ::unlink((base + std::string(InfoSuffix)).c_str());
}

void KeptMenus::RemoveSame(std::span<const std::string_view> text)
{
    const std::size_t size = SizeOf(text);
    FileHandle dir;
    try {
        dir = OpenTrustedFolder(m_folder, false);
    } catch (const std::exception&) {
        return;
    }
    if (!dir)
        return;
    for (const KeptMenu& menu : List()) {
        std::string bytes;
        const std::string name = BaseOf(menu.path) + std::string(MenuSuffix);
        if (ReadSmall(dir.get(), name, size, bytes) && SameBytes(bytes, text))
            Remove(menu);
    }
}

} // namespace zorvik
