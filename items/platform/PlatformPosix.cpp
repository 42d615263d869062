#include "Platform.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvik::platform {

namespace {

Facts FactsFrom(const struct stat& st)
{
    Facts facts;
    facts.kind = S_ISREG(st.st_mode) ? Kind::Regular
        : S_ISDIR(st.st_mode)        ? Kind::Folder
        : S_ISLNK(st.st_mode)        ? Kind::Link
                                     : Kind::Other;
    facts.size = static_cast<std::uint64_t>(st.st_size);
    facts.device = static_cast<std::uint64_t>(st.st_dev);
    facts.id = static_cast<std::uint64_t>(st.st_ino);
    return facts;
}

} // namespace

FileHandle OpenForReading(const std::string& path, int& err)
{
    // O_NONBLOCK: a pipe would block the open; a regular file ignores it.
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    err = fd < 0 ? errno : 0;
    return FileHandle(fd);
}

std::int64_t Read(const FileHandle& file, char* into, std::size_t size, int& err)
{
    ssize_t got;
    do
        got = ::read(file.get(), into, size);
    while (got < 0 && errno == EINTR);
    err = got < 0 ? errno : 0;
    return got;
}

std::int64_t ReadAt(
    const FileHandle& file, char* into, std::size_t size, std::uint64_t offset, int& err)
{
    ssize_t got;
    do
        got = ::pread(file.get(), into, size, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    err = got < 0 ? errno : 0;
    return got;
}

int SeekTo(const FileHandle& file, std::uint64_t offset)
{
    return ::lseek(file.get(), static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int FactsOf(const FileHandle& file, Facts& facts)
{
    struct stat st { };
    if (::fstat(file.get(), &st) != 0)
        return errno;
    facts = FactsFrom(st);
    return 0;
}

int FactsAt(const std::string& path, bool followLink, Facts& facts)
{
    struct stat st { };
    if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return errno;
    facts = FactsFrom(st);
    return 0;
}

int SearchableFolder(const std::string& folder)
{
    struct stat st { };
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    // Finding a file below a folder takes search permission on it, not read permission.
    return ::access(folder.c_str(), X_OK) == 0 ? 0 : errno;
}

std::string RealPath(const std::string& path)
{
    const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
    return real ? std::string(real.get()) : std::string();
}

std::optional<std::vector<std::string>> FolderEntries(const std::string& folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

std::optional<std::string> StoredName(const std::string& folder, const std::string& name)
{
    struct stat st { };
    const std::string path
        = folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return name;
}

} // namespace zorvik::platform
