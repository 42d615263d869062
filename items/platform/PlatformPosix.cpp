#include "Platform.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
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
    facts.modified = static_cast<std::int64_t>(st.st_mtime);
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

namespace zorvik::platform {

std::optional<Listing> ListFolder(const std::string& folder, bool followLink, const Facts* expected)
{
    // Opened by its name, checked by its identity, and listed from that very descriptor: a
    // folder swapped for a link meanwhile is not taken for it.
    const int fd = ::open(
        folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return std::nullopt;
    struct stat self { };
    if (::fstat(fd, &self) != 0
        || (expected
            && (std::uint64_t(self.st_dev) != expected->device
                || std::uint64_t(self.st_ino) != expected->id))) {
        ::close(fd);
        return std::nullopt;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    Listing listing;
    listing.self = FactsFrom(self);
    while (const dirent* found = ::readdir(dir.get())) {
        Entry entry;
        entry.name = found->d_name;
        if (entry.name == "." || entry.name == "..")
            continue;
        struct stat st { };
        const bool known = found->d_type != DT_UNKNOWN && found->d_type != DT_DIR;
        if (known) {
            entry.kind = found->d_type == DT_REG ? Kind::Regular
                : found->d_type == DT_LNK        ? Kind::Link
                                                 : Kind::Other;
        } else if (::fstatat(::dirfd(dir.get()), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW)
            == 0) {
            entry.facts = FactsFrom(st);
            entry.kind = entry.facts.kind;
        } else {
            continue;
        }
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

} // namespace zorvik::platform

namespace zorvik::platform {

namespace {

void AppendReplacement(std::string& out)
{
    out += "\xEF\xBF\xBD";
}

class IconvConverter : public Converter {
public:
    explicit IconvConverter(iconv_t cd)
        : m_cd(cd)
    {
    }
    ~IconvConverter() override { iconv_close(m_cd); }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    void Convert(std::string_view in, std::string& out, std::string& pending, bool last) override
    {
        std::string bytes(in);
        char* from = bytes.data();
        std::size_t left = bytes.size();
        std::string buffer(bytes.size() * 4 + 16, '\0');
        while (left > 0) {
            char* to = buffer.data();
            std::size_t room = buffer.size();
            const std::size_t done = iconv(m_cd, &from, &left, &to, &room);
            out.append(buffer.data(), buffer.size() - room);
            if (done != std::size_t(-1))
                break;
            if (errno == E2BIG)
                continue;
            if (errno == EINVAL && !last) {
                pending.assign(from, left);
                return;
            }
            // A byte that names nothing: one replacement character, and on.
            AppendReplacement(out);
            ++from;
            --left;
        }
    }

private:
    iconv_t m_cd;
};

} // namespace

std::unique_ptr<Converter> Converter::ForLabel(const std::string& label)
{
    const iconv_t cd = iconv_open("UTF-8", label.c_str());
    if (cd == iconv_t(-1))
        return nullptr;
    return std::make_unique<IconvConverter>(cd);
}

} // namespace zorvik::platform
