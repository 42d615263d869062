/*
 * Carries out the platform calls with POSIX system calls. The free functions turn a failed call
 * into an errno value, an empty result or false, whereas PrivateFolder's Open, MakeNew and
 * WriteNew throw. Identity is settled on descriptors rather than names: a folder or file is opened
 * first, then checked with fstat, then used through that same descriptor. PrivateFolder follows
 * this through, since Open vets the folder once and keeps its descriptor in m_dir, which the later
 * calls take plain names in. Apart from that descriptor and a converter's iconv handle nothing is
 * kept between calls; environment variables are read afresh each time.
 */
#include "Platform.h"

#include "IoError.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvik::platform {

namespace {

// The one place where a stat result becomes Facts, so that FactsOf, FactsAt and ListFolder agree
// on kind and identity. Kind::Link can come only from a call that did not follow links; own
// compares with the effective user, not the real one.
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
    facts.own = st.st_uid == ::geteuid();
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
    // errno means something only after a failure, so success sets err to 0 explicitly. A folder
    // opens too, so a caller that needs a regular file must ask FactsOf.
    err = fd < 0 ? errno : 0;
    return FileHandle(fd);
}

// Moves the file's position on by the count returned. That count may be less than size before the
// end is reached, so only 0 means the end.
std::int64_t Read(const FileHandle& file, char* into, std::size_t size, int& err)
{
    ssize_t got;
    do
        got = ::read(file.get(), into, size);
    while (got < 0 && errno == EINTR);
    err = got < 0 ? errno : 0;
    return got;
}

// pread leaves the file's position where it was, so calls to ReadAt do not disturb a sequence of
// Read calls on the same handle.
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
    // lseek accepts an offset beyond the end of the file; a Read there then gives 0 rather than an
    // error.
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
    // With followLink a link that leads nowhere gives ENOENT; without it the link itself is
    // described. On an error facts keeps what it held.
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
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free and not delete.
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
        // The name points into the entry, which the next readdir may overwrite; hence the copy
        // into names.
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

// Names are told apart by case here, so finding the entry is enough and name comes back unchanged.
// lstat makes a link count as an entry even when its target is gone. An empty folder leaves the
// name relative to the current directory.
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
    // Device and inode are compared together, as an inode number is unique only within its own
    // device. From here until fdopendir succeeds nothing owns fd, so each early return has to
    // close it.
    if (::fstat(fd, &self) != 0
        || (expected
            && (std::uint64_t(self.st_dev) != expected->device
                || std::uint64_t(self.st_ino) != expected->id))) {
        ::close(fd);
        return std::nullopt;
    }
    // On success the stream takes over fd and closedir closes it; closing fd separately after this
    // would close it twice.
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
        // The listing's own type suffices for files and links, which saves a stat for each. A
        // folder is still looked up because its Facts must carry device and inode, and DT_UNKNOWN
        // because some file systems do not report a type.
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
            // An entry that cannot be looked up, for example because it was removed since readdir
            // named it, is left out and the listing goes on.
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

// Owns the iconv handle and closes it at the end. Copying is deleted because two copies would
// close the same handle.
class IconvConverter : public Converter {
public:
    explicit IconvConverter(iconv_t cd)
        : m_cd(cd)
    {
    }
    ~IconvConverter() override { iconv_close(m_cd); }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    // Runs iconv until the input is used up, stepping over what it rejects. pending is only
    // written, never read: the caller puts those bytes in front of the next piece itself.
    void Convert(std::string_view in, std::string& out, std::string& pending, bool last) override
    {
        std::string bytes(in);
        char* from = bytes.data();
        std::size_t left = bytes.size();
        // Room for four bytes out per byte in, plus 16: a piece of 3 bytes gets 28. It need not
        // suffice, since E2BIG only means another round with the buffer emptied.
        std::string buffer(bytes.size() * 4 + 16, '\0');
        while (left > 0) {
            char* to = buffer.data();
            std::size_t room = buffer.size();
            const std::size_t done = iconv(m_cd, &from, &left, &to, &room);
            // Output is taken before the result is looked at, because iconv may have converted
            // part of the input before it stopped. from and left already stand past that part.
            out.append(buffer.data(), buffer.size() - room);
            if (done != std::size_t(-1))
                break;
            if (errno == E2BIG)
                continue;
            // EINVAL is a character cut short at the end of the input. With last set no more bytes
            // will come, so it falls through and is replaced like an invalid byte.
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

namespace zorvik::platform {

// Tries $XDG_DATA_HOME, then $HOME, then the user database, and passes over any value that is not
// an absolute path. The folder is only named here, not made.
std::string UserDataFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return data;
    if (const char* user = std::getenv("HOME"); user && user[0] == '/')
        return std::string(user) + "/.local/share";
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // getpwuid_r returns 0 with found null when the user has no entry, so both are checked. pw_dir
    // points into buffer and is copied before that goes.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return std::string(found->pw_dir) + "/.local/share";
}

int ProcessId()
{
    return int(::getpid());
}

// Makes the folder if asked, opens it without following a link at its end, and judges owner and
// mode on the open descriptor, so that the folder checked is the one m_dir holds.
std::optional<PrivateFolder> PrivateFolder::Open(const std::string& folder, bool create)
{
    if (create) {
        // Starts at 1 to pass the leading slash. For "/a/b" it makes "/a", then "/a/b" when no
        // slash is left. EEXIST is accepted for whatever stands there; the open below finds out
        // whether the last part is a folder.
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
            return std::nullopt;
        if (errno == ELOOP || errno == ENOTDIR)
            throw Untrusted {};
        throw IoError::FromErrno(errno, folder);
    }
    struct stat info { };
    if (::fstat(dir.get(), &info) != 0)
        throw IoError::FromErrno(errno, folder);
    // Mode 0775 is refused because the group could already have put files in; 0755 lets others
    // only read and is narrowed to 0700 below.
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw Untrusted {};
    if ((info.st_mode & 077) != 0)
        ::fchmod(dir.get(), 0700);
    PrivateFolder opened;
    opened.m_path = folder;
    opened.m_dir = std::move(dir);
    return opened;
}

std::string PrivateFolder::MakeTemporary(std::string_view prefix)
{
    std::vector<std::string> bases;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        bases.emplace_back(runtime);
    if (const char* temp = std::getenv("TMPDIR"); temp && temp[0] == '/')
        bases.emplace_back(temp);
    bases.emplace_back("/tmp");
    // Takes the first base where a folder can be made. "/tmp" is always in the list, so bases[i]
    // exists, and only the last base's error reaches the caller.
    for (std::size_t i = 0;; ++i) {
        try {
            return MakeNew(bases[i], prefix);
        } catch (const IoError&) {
            if (i + 1 == bases.size())
                throw;
        }
    }
}

std::string PrivateFolder::MakeNew(const std::string& base, std::string_view prefix)
{
    // mkdtemp writes its choice over the six X's in place, so folder afterwards holds the real
    // name.
    std::string folder = base + (base.ends_with('/') ? "" : "/") + std::string(prefix) + "XXXXXX";
    // mkdtemp makes it new, 0700, under a name nobody could have taken first.
    if (!::mkdtemp(folder.data()))
        throw IoError::FromErrno(errno, base);
    return folder;
}

std::string TemporaryFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir == '/' ? std::string(dir) : std::string("/tmp");
}

// Writes under a hidden temporary name and renames at the end, so that name never shows a
// half-written file. For "a" that is ".a.part". O_EXCL makes the call fail if the temporary name
// is taken; a file already under name is replaced by the rename.
void PrivateFolder::WriteNew(const std::string& name, std::string_view bytes) const
{
    const std::string temporary = '.' + name + ".part";
    const std::string path = m_path + '/' + name;
    const int dir = m_dir.get();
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
    // The flush comes before the rename, so that the final name is not given to bytes still
    // unwritten. Each later step runs or counts only while err is 0, which keeps the first error
    // as the one thrown.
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

// The size is taken from the open file and compared with limit before anything is allocated; a
// size equal to limit is accepted. On false, bytes may already have been overwritten.
bool PrivateFolder::ReadSmall(const std::string& name, std::size_t limit, std::string& bytes) const
{
    const FileHandle file(
        ::openat(m_dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
        // 0 here means the file became shorter after fstat; that counts as a failure rather than
        // returning bytes padded with zeros.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<std::string> PrivateFolder::Names() const
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(::dup(m_dir.get())), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

void PrivateFolder::Remove(const std::string& name) const
{
    ::unlinkat(m_dir.get(), name.c_str(), 0);
}

FileHandle PrivateFolder::LockFile(const std::string& name) const
{
    FileHandle file(
        ::openat(m_dir.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    // LOCK_NB gives up at once instead of waiting. The lock belongs to the open file, so the
    // caller must keep the returned handle for as long as it needs the lock.
    if (!file || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return {};
    return file;
}

std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' ? std::string(runtime) : std::string();
}

void RemoveFile(const std::string& path)
{
    ::unlink(path.c_str());
}

void RemoveFolder(const std::string& path)
{
    ::rmdir(path.c_str());
}

} // namespace zorvik::platform

namespace zorvik::platform {

int CurrentFolder(std::string& folder)
{
    // getcwd reports ERANGE when the buffer is too small, so the size doubles from 256 to 512,
    // 1024 and on; any other error ends the loop. The result is then cut at its terminating NUL.
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            buffer.resize(buffer.find('\0'));
            folder = std::move(buffer);
            return 0;
        }
        if (errno != ERANGE)
            return errno;
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path PathOf(const std::string& utf8)
{
    return utf8;
}

std::string TextOf(const std::filesystem::path& path)
{
    return path.string();
}

// Looks at the folder's write bit for others first: with mode 0755 the answer is false whoever
// owns the file. In a folder of mode 1777, a file of another ordinary user gives true, while
// root's or the user's own gives false, as does a path where nothing is.
bool ForeignInSharedFolder(const std::string& folder, const std::string& path)
{
    struct stat shared {
    }, link {}, file {};
    if (::stat(folder.c_str(), &shared) != 0 || (shared.st_mode & S_IWOTH) == 0
        || ::lstat(path.c_str(), &link) != 0)
        return false;
    const auto ours = [](uid_t owner) { return owner == ::geteuid() || owner == 0; };
    // A link of ours may lead to another user's file: that is our own choice.
    return !(ours(link.st_uid)
        && (S_ISLNK(link.st_mode) || ::stat(path.c_str(), &file) != 0 || ours(file.st_uid)));
}

} // namespace zorvik::platform
