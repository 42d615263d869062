#include "SafeSave.h"

#include "platform/Platform.h"

#include "FileHandle.h"
#include "IoError.h"
#include "KeptCopy.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <pthread.h>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace zorvik {

namespace {

// Our temporary files are named ".zorvik-" and six letters or digits; the cleaning in
// RemoveStaleTemporaries relies on that pattern and on no other file having it.
constexpr std::string_view TempPrefix = ".zorvik-";
constexpr std::size_t TempLetters = 6;
// As the kernel's own limit on links followed in one path.
constexpr int MaxLinkHops = 40;
// Set by UseNamedTemporariesOnly.
bool g_namedTemporariesOnly = false;
// Times a save starts again because other saves replaced the file while it waited; far
// beyond what saves of one user meet.
constexpr int MaxAttempts = 1000;
// How long a save, or a read, waits for locks held by others before it gives up: long
// enough for any save of ours to end, short enough that a lock someone keeps never freezes
// the window.
constexpr std::chrono::milliseconds LockWait { 1000 };

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

bool IsTempName(std::string_view name)
{
    return name.size() == TempPrefix.size() + TempLetters && name.starts_with(TempPrefix)
        && std::all_of(name.begin() + TempPrefix.size(), name.end(),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::string NewTempName(const std::string& folder)
{
    static constexpr char Letters[]
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random { std::random_device {}() };
    std::string name = folder + "/" + std::string(TempPrefix);
    for (std::size_t i = 0; i < TempLetters; ++i)
        name += Letters[random() % (sizeof Letters - 1)];
    return name;
}

// The folder that holds the file at path, as a path.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The name of a temporary file of ours, unlinked on every path but the one that renames it.
class TempName {
public:
    TempName() = default;
    ~TempName()
    {
        if (!m_name.empty())
            ::unlink(m_name.c_str());
    }
    TempName(const TempName&) = delete;
    TempName& operator=(const TempName&) = delete;
    void Set(std::string name) { m_name = std::move(name); }
    const std::string& get() const { return m_name; }
    bool empty() const { return m_name.empty(); }
    // The file got another name: nothing to unlink any more.
    void Release() { m_name.clear(); }

private:
    std::string m_name;
};

// Writes all of data at offset; returns 0 or the error.
int WriteAll(int fd, std::string_view data, off_t offset)
{
    while (!data.empty()) {
        const ssize_t put = ::pwrite(fd, data.data(), data.size(), offset);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
        offset += put;
    }
    return 0;
}

// Writes the pieces one after the other from offset; returns 0 or the error.
int WriteAll(int fd, std::span<const std::string_view> pieces, off_t offset)
{
    for (const std::string_view piece : pieces) {
        if (const int err = WriteAll(fd, piece, offset))
            return err;
        offset += static_cast<off_t>(piece.size());
    }
    return 0;
}

// Wakes a thread waiting for a lock when its time is up; the handler does nothing, the wait
// ends with EINTR. A real-time signal, which neither the C library nor Qt uses.
int WakeSignal()
{
    return SIGRTMIN + 5;
}

extern "C" void IgnoreWake(int) { }

// Takes lock on fd, waiting for it until deadline. Returns 0, EWOULDBLOCK when someone else
// still holds it then, or the error (ENOLCK or EOPNOTSUPP where the file system has no locks).
// The wait blocks in the kernel, so it ends as soon as the holder lets go, however briefly, and
// a timer aimed at this thread alone cuts it off at the deadline.
int LockUntil(int fd, int lock, Deadline deadline)
{
    for (;;) {
        if (::flock(fd, lock | LOCK_NB) == 0)
            return 0;
        if (errno != EINTR)
            break;
    }
    if (errno != EWOULDBLOCK)
        return errno;
    static const bool handled = [] {
        struct sigaction action { };
        action.sa_handler = IgnoreWake;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: the wait must end.
        action.sa_flags = 0;
        return ::sigaction(WakeSignal(), &action, nullptr) == 0;
    }();
    sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = WakeSignal();
    event._sigev_un._tid = ::gettid();
    timer_t timer {};
    if (!handled || ::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
        // Without a timer, a look every few milliseconds.
        while (Clock::now() < deadline) {
            ::usleep(5000);
            if (::flock(fd, lock | LOCK_NB) == 0)
                return 0;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return errno;
        }
        return EWOULDBLOCK;
    }
    sigset_t wake, before;
    sigemptyset(&wake);
    sigaddset(&wake, WakeSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &wake, &before);
    int result = EWOULDBLOCK;
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        itimerspec when {};
        when.it_value.tv_sec = static_cast<time_t>(left.count() / 1000000000);
        when.it_value.tv_nsec = static_cast<long>(left.count() % 1000000000);
        ::timer_settime(timer, 0, &when, nullptr);
        if (::flock(fd, lock) == 0) {
            result = 0;
            break;
        }
        if (errno != EINTR) {
            result = errno;
            break;
        }
    }
    ::timer_delete(timer);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return result;
}

// Whether a lock could not be had: held by someone else past the deadline, or any other
// failure but a file system without locks, where saves are not kept apart.
bool LockFailed(int err)
{
    return err != 0 && err != ENOLCK && err != EOPNOTSUPP;
}

// Makes a new temporary file of ours in folder, locked, its name in name. Returns 0 or the
// error. The file is created and locked under a shared lock on the folder, which the clean-up
// takes exclusively: the clean-up never meets a file that a live save has made but not yet
// locked.
int CreateNamedTemp(
    const std::string& folder, mode_t mode, FileHandle& temp, TempName& name, Deadline deadline)
{
    const FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) {
        if (const int err = LockUntil(dir.get(), LOCK_SH, deadline); LockFailed(err))
            return err;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = NewTempName(folder);
        temp = FileHandle(
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!temp) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        name.Set(std::move(candidate));
        // Nobody else has the new file yet: the lock is there at once.
        return ::flock(temp.get(), LOCK_EX) == 0 ? 0 : errno;
    }
    return EEXIST;
}

// Reads the whole file from its start into bytes; returns 0 or the error.
int ReadAll(int fd, std::string& bytes)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return errno;
    bytes.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n
            = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return 0;
}

// The first size bytes of copy in a file of their own in memory, read from its start to its
// end as the file they stand for would be.
FileHandle OldBytesOf(const FileHandle& copy, std::uint64_t size)
{
    FileHandle bytes(::memfd_create("zorvik-kept-copy", MFD_CLOEXEC));
    if (!bytes)
        return {};
    constexpr std::size_t Block = 256 * 1024;
    const auto buffer = std::make_unique_for_overwrite<char[]>(Block);
    for (std::uint64_t at = 0; at < size; at += Block) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(Block, size - at));
        if (!keptcopy::ReadExactly(copy, buffer.get(), length, at)
            || WriteAll(bytes.get(), { buffer.get(), length }, static_cast<off_t>(at)) != 0)
            return {};
    }
    return bytes;
}

// The user's own folder for the kept copies of files whose folder takes no new file, under
// the data home; empty when there is none, or none to trust: one that others may write, or
// reach through a link, could show them the bytes of the user's files. Made, private, when
// missing and create says so.
std::string FallbackFolder(bool create)
{
    const std::string home = platform::UserDataFolder();
    if (home.empty())
        return {};
    const std::string folder = home + "/zorvik/kept";
    if (create) {
        for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
            const std::string part = folder.substr(0, slash);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return {};
            if (slash == std::string::npos)
                break;
        }
    }
    struct stat info { };
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return folder;
}

// The kept copy's path in the fallback folder: its name tells the file's folder as well as the
// file, as copies from every folder meet there. Empty when there is no fallback folder.
std::string FallbackCopyPath(
    const std::string& fallback, const std::string& folder, const struct stat& file)
{
    struct stat folderInfo { };
    if (fallback.empty() || ::stat(folder.c_str(), &folderInfo) != 0)
        return {};
    char numbers[40];
    std::snprintf(numbers, sizeof numbers, "-in-%jx-%jx",
        static_cast<std::uintmax_t>(folderInfo.st_dev),
        static_cast<std::uintmax_t>(folderInfo.st_ino));
    return KeptCopyPath(fallback, file) + numbers;
}

// Removes our temporary files in folder that no save is writing any more: left by a save
// that was killed between naming its file and renaming it, or by older versions of the
// program. A save holds a lock on its temporary file from before it has a name, or from
// before another save can look (CreateNamedTemp), so a file that can be locked is orphaned.
// Only the caller's own files are touched; every failure just leaves the file, and where the
// folder cannot be locked nothing is removed.
void RemoveStaleTemporaries(const std::string& folder, Deadline deadline)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    // Held until the folder is closed. Someone else holding the folder's lock for long only
    // puts the cleaning off to a later save.
    if (LockUntil(dirFd, LOCK_EX, deadline) == 0) {
        while (const dirent* entry = ::readdir(dir)) {
            if (!IsTempName(entry->d_name)
                || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
                continue;
            const FileHandle file(::openat(
                dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            struct stat opened {
            }, named {};
            if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
                || opened.st_uid != ::geteuid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
                continue;
            if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0
                && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
                ::unlinkat(dirFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// What an attribute call answers that gives the size it needs when it is given no room:
// measured, then read, and measured again when it grew in between. nullopt on any other
// failure, errno telling which.
template <class Call> std::optional<std::string> MeasuredRead(Call call)
{
    std::string bytes;
    for (;;) {
        const ssize_t needed = call(nullptr, 0);
        if (needed < 0)
            return std::nullopt;
        bytes.resize(static_cast<std::size_t>(needed));
        const ssize_t size = needed == 0 ? 0 : call(bytes.data(), bytes.size());
        if (size >= 0) {
            bytes.resize(static_cast<std::size_t>(size));
            return bytes;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

// The names of a file's extended attributes (access lists among them); nullopt when they
// cannot be listed.
std::optional<std::vector<std::string>> AttributeNames(int fd)
{
    const auto list = MeasuredRead(
        [fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); });
    if (!list)
        return errno == ENOTSUP ? std::optional(std::vector<std::string> {}) : std::nullopt;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list->size(); at += names.back().size() + 1)
        names.emplace_back(list->data() + at);
    return names;
}

std::optional<std::string> AttributeValue(int fd, const std::string& name)
{
    return MeasuredRead([fd, &name](char* buffer, std::size_t size) {
        return ::fgetxattr(fd, name.c_str(), buffer, size);
    });
}

// Gives the file `to` the extended attributes of the file `from`, access lists included,
// and takes off those it got from its folder that `from` lacks (which libattr's attr_copy_fd
// leaves, so a folder's default access list would widen the saved file's). An attribute it
// already has with the same value (a security label given by the system) is left alone.
// False when any could not be given.
bool CopyAttributes(int from, int to)
{
    const auto wanted = AttributeNames(from);
    const auto got = AttributeNames(to);
    if (!wanted || !got)
        return false;
    for (const auto& name : *got)
        if (std::find(wanted->begin(), wanted->end(), name) == wanted->end()
            && ::fremovexattr(to, name.c_str()) != 0)
            return false;
    for (const auto& name : *wanted) {
        const auto value = AttributeValue(from, name);
        if (!value)
            return false;
        if (AttributeValue(to, name) != value
            && ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0)
            return false;
    }
    return true;
}

// One save of content to the file at path. Every failure throws IoError with the path as
// the caller gave it.
class Save {
public:
    Save(const std::string& path, std::span<const std::string_view> content, LinksFollowed links)
        : m_path(path)
        , m_content(content)
        , m_size(SizeOf(content))
        , m_links(links)
    {
    }

    void Run()
    {
        // Starts again when another save replaced or made the file while this one waited for
        // it; each time, one of them has finished.
        for (int attempt = 0;; ++attempt) {
            if (attempt == MaxAttempts)
                Fail(EBUSY);
            m_target = ResolveLinks();
            m_folder = FolderOf(m_target);
            // Before this save names a file of its own: a save killed while it had one leaves
            // at most that one, since what the killed saves before it left is gone by then.
            RemoveStaleTemporaries(m_folder, m_deadline);
            if (!OpenOld())
                continue;
            RestoreKeptCopy();
            // A second hard link would keep the old bytes under its name after a rename.
            Way way = m_old && m_oldInfo.st_nlink > 1 ? Way::InPlace : ReplaceUnnamed();
            if (way == Way::Named)
                way = ReplaceNamed();
            if (way == Way::Again)
                continue;
            if (way == Way::InPlace)
                WriteInPlace();
            // A copy that could not be trusted, or whose file has changed since, is stale now
            // that the file is whole again.
            if (!m_strayCopy.empty())
                ::unlink(m_strayCopy.c_str());
            return;
        }
    }

private:
    enum class Way { Done, Named, InPlace, Again };

    [[noreturn]] void Fail(int err) const
    {
        if (err == EWOULDBLOCK)
            throw IoError(IoError::FileBusy, m_path);
        // The target decides between a missing file and a missing folder; the message names
        // the file the user chose.
        throw IoError(IoError::FromErrno(err, m_target.empty() ? m_path : m_target).code(), m_path);
    }

    // Follows symbolic links to the file the save must change, which may not exist yet
    // (a dangling link: the file it names is created and the link stays). Each link is
    // opened itself, so that the owner judged and the text read are one link's.
    std::string ResolveLinks() const
    {
        std::string current = m_path;
        for (int hops = 0;; ++hops) {
            const FileHandle link(::open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat info { };
            if (!link) {
                if (errno == ENOENT)
                    return current;
                Fail(errno);
            }
            if (::fstat(link.get(), &info) != 0)
                Fail(errno);
            if (!S_ISLNK(info.st_mode))
                return current;
            if (hops == MaxLinkHops)
                Fail(ELOOP);
            const std::size_t slash = current.rfind('/');
            if (!MayFollow(info, FolderOf(current)))
                Fail(EACCES);
            std::string target(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(link.get(), "", target.data(), target.size());
            if (length < 0)
                Fail(errno);
            if (static_cast<std::size_t>(length) >= target.size())
                Fail(ENAMETOOLONG);
            target.resize(static_cast<std::size_t>(length));
            current = target.starts_with('/') || slash == std::string::npos
                ? target
                : current.substr(0, slash + 1) + target;
        }
    }

    // Whether the save may follow the link described by info, which stands in folder. We
    // resolve links ourselves, so the kernel's rule for links in shared folders would not
    // apply unless kept here: in a sticky folder that others may write, only a link of the
    // user's own or of the folder's owner is followed, as any other may have been planted
    // there to make us write a file of the planter's choosing.
    bool MayFollow(const struct stat& info, const std::string& folder) const
    {
        if (info.st_uid == ::geteuid())
            return true;
        if (m_links == LinksFollowed::OwnOnly)
            return false;
        struct stat folderInfo { };
        if (::stat(folder.c_str(), &folderInfo) != 0)
            Fail(errno);
        constexpr mode_t Shared = S_ISVTX | S_IWOTH;
        return (folderInfo.st_mode & Shared) != Shared || folderInfo.st_uid == info.st_uid;
    }

    // Opens the existing target, which also tells whether the user may write it (a rename
    // needs only the folder's permission), and locks it: every save holds the lock on the file
    // it replaces, so that two saves never interleave. Anything but a regular file is refused:
    // a device or a pipe must not become a file, and writing into one is no save. False when
    // the file was replaced or removed while this save waited for the lock.
    bool OpenOld()
    {
        m_old.Close();
        m_oldReadable = false;
        struct stat info { };
        if (::lstat(m_target.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return true;
            Fail(errno);
        }
        if (!S_ISREG(info.st_mode))
            Fail(S_ISDIR(info.st_mode) ? EISDIR : EACCES);
        constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        m_old = FileHandle(::open(m_target.c_str(), O_RDWR | Flags));
        m_oldReadable = static_cast<bool>(m_old);
        if (!m_old && errno == EACCES)
            m_old = FileHandle(::open(m_target.c_str(), O_WRONLY | Flags));
        if (!m_old)
            Fail(errno);
        // Without locks on this file system, saves are not kept apart.
        if (const int err = LockUntil(m_old.get(), LOCK_EX, m_deadline); LockFailed(err))
            Fail(err);
        struct stat named { };
        if (::fstat(m_old.get(), &m_oldInfo) != 0)
            Fail(errno);
        if (!S_ISREG(m_oldInfo.st_mode))
            Fail(EACCES);
        return ::lstat(m_target.c_str(), &named) == 0 && named.st_dev == m_oldInfo.st_dev
            && named.st_ino == m_oldInfo.st_ino;
    }

    // A save killed while it wrote the file in place left it torn, with its old bytes in the
    // kept copy beside it: they go back before anything else happens to the file, unless the
    // file has changed since, when the copy is stale and only goes.
    void RestoreKeptCopy()
    {
        m_strayCopy.clear();
        if (!m_old)
            return;
        std::string copyPath;
        const FileHandle copy = OpenKeptCopy(m_folder, m_old, &copyPath);
        if (!copy) {
            // One of another user's, not to be trusted, may yet be what their reads need while
            // the file is torn; one that is not the file's any more is no use to anyone, and
            // goes before this save can leave a copy of its own.
            if (errno == ESTALE)
                ::unlink(copyPath.c_str());
            else if (errno != ENOENT)
                m_strayCopy = copyPath;
            return;
        }
        std::string old;
        if (const int err = ReadAll(copy.get(), old))
            Fail(err);
        if (const int err = WriteAll(m_old.get(), old, 0))
            Fail(err);
        if (::ftruncate(m_old.get(), static_cast<off_t>(old.size())) != 0
            || ::fsync(m_old.get()) != 0)
            Fail(errno);
        ::unlink(copyPath.c_str());
        if (::fstat(m_old.get(), &m_oldInfo) != 0)
            Fail(errno);
    }

    // The mode a new file is made with: the usual one under the umask, applied by the kernel;
    // a replacing one is private until it gets the old file's mode.
    mode_t NewFileMode() const { return m_old ? 0600 : 0666; }

    // Writes the content into a new file in the target's folder that has no name until it is
    // complete, and puts it in the target's place. Returns Named where the file system makes
    // no such file, InPlace when the new file could not be what the old one was.
    Way ReplaceUnnamed()
    {
        if (g_namedTemporariesOnly)
            return Way::Named;
        FileHandle temp(::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode()));
        if (!temp) {
            if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
                return Way::Named;
            return RefusedNewFile(errno);
        }
        // Marks the file as being written, for RemoveStaleTemporaries, before it has a name.
        if (::flock(temp.get(), LOCK_EX) != 0)
            Fail(errno);
        if (const Way way = WriteNewFile(temp); way != Way::Done)
            return way;
        // Straight to the target when there is none: no name of ours ever appears.
        if (!m_old) {
            const int err = LinkUnnamed(temp.get(), m_target);
            if (err == 0)
                return Way::Done;
            if (err == ENOLINK)
                return Way::Named;
            if (err != EEXIST)
                Fail(err);
            // Another save made the file meanwhile: this one replaces it under its lock.
            return Way::Again;
        }
        TempName name;
        for (int attempt = 0; attempt < 100 && name.empty(); ++attempt) {
            std::string candidate = NewTempName(m_folder);
            const int err = LinkUnnamed(temp.get(), candidate);
            if (err == 0)
                name.Set(std::move(candidate));
            else if (err == ENOLINK)
                return Way::Named;
            else if (err != EEXIST)
                Fail(err);
        }
        if (name.empty())
            Fail(EEXIST);
        return PutInPlace(temp, name);
    }

    // The same with a file that has a name from the start, for file systems that make no
    // unnamed ones.
    Way ReplaceNamed()
    {
        FileHandle temp;
        TempName name;
        if (const int err = CreateNamedTemp(m_folder, NewFileMode(), temp, name, m_deadline))
            return RefusedNewFile(err);
        if (const Way way = WriteNewFile(temp); way != Way::Done)
            return way;
        return PutInPlace(temp, name);
    }

    // A folder that takes no new file while the file itself may be written.
    Way RefusedNewFile(int err) const
    {
        if (m_old && (err == EACCES || err == EPERM))
            return Way::InPlace;
        Fail(err);
    }

    // Gives the new file what the old one was, and writes and flushes the content. Done, or
    // InPlace when the new file cannot be what the old one was.
    Way WriteNewFile(const FileHandle& temp) const
    {
        if (m_old && !KeepOwnerAndMode(temp.get()))
            return Way::InPlace;
        if (const int err = WriteAll(temp.get(), m_content, 0))
            Fail(err);
        if (::fsync(temp.get()) != 0)
            Fail(errno);
        return Way::Done;
    }

    // Renames the complete new file over the target.
    Way PutInPlace(FileHandle& temp, TempName& name) const
    {
        // The folder is not flushed after the rename: a power cut right after a save may bring
        // back the previous version, but never a broken file, and the extra flush would nearly
        // double the time of every save.
        if (::rename(name.get().c_str(), m_target.c_str()) != 0) {
            // Nothing has changed yet: a target the folder does not let us replace (in a
            // sticky folder, or a mount point) may still be written in place.
            if (m_old && (errno == EACCES || errno == EPERM || errno == EBUSY))
                return Way::InPlace;
            Fail(errno);
        }
        name.Release();
        if (const int err = temp.Close())
            Fail(err);
        return Way::Done;
    }

    // Gives the new file the old one's owner, group, mode and extended attributes. False
    // when any of them cannot be given.
    bool KeepOwnerAndMode(int fd) const
    {
        struct stat info { };
        if (::fstat(fd, &info) != 0)
            Fail(errno);
        if (info.st_uid != m_oldInfo.st_uid || info.st_gid != m_oldInfo.st_gid) {
            if (::fchown(fd, m_oldInfo.st_uid, m_oldInfo.st_gid) != 0) {
                if (errno == EPERM || errno == EINVAL)
                    return false;
                Fail(errno);
            }
        }
        // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
        if (::fchmod(fd, m_oldInfo.st_mode & 07777) != 0)
            Fail(errno);
        // Last, as an access list sets the group bits of the mode.
        return CopyAttributes(m_old.get(), fd);
    }

    // Links an unnamed file in at name; returns 0 or the error, ENOLINK when this process
    // cannot link such a file at all. Through /proc any user may; without it, only one
    // allowed to open files by handle.
    static int LinkUnnamed(int fd, const std::string& name)
    {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        std::error_code ec;
        if (errno != ENOENT || std::filesystem::exists("/proc/self/fd", ec))
            return errno;
        if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        return errno == ENOENT ? ENOLINK : errno;
    }

    // Writes over the old file itself, which keeps everything it is but its bytes. Not atomic:
    // room for the new bytes is reserved first, so that a full disk changes nothing; the old
    // ones are put back when any step fails, and a complete copy of them stays beside the file
    // until the new ones are on disk, for a save killed half-way (RestoreKeptCopy, and the
    // reader reads the copy meanwhile).
    void WriteInPlace()
    {
        const int fd = m_old.get();
        // Without the old bytes a failure could not be undone.
        if (!m_oldReadable)
            Fail(EACCES);
        std::string old;
        if (const int err = ReadAll(fd, old))
            Fail(err);
        const KeptCopy copy = KeepCopy(old);

        const auto size = static_cast<off_t>(m_size);
        const auto restore = [&](int err) {
            if (WriteAll(fd, old, 0) == 0 && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0
                && ::fsync(fd) == 0)
                copy.Remove();
            Fail(err);
        };
        if (size > 0) {
            if (const int err = ::posix_fallocate(fd, 0, size)) {
                // A partial reservation may have grown the file; its bytes are untouched. A
                // file left longer keeps its copy, which the next read or save puts back.
                struct stat now { };
                const auto oldSize = static_cast<off_t>(old.size());
                if (::fstat(fd, &now) == 0
                    && (now.st_size == oldSize || ::ftruncate(fd, oldSize) == 0))
                    copy.Remove();
                Fail(err);
            }
        }
        if (const int err = WriteAll(fd, m_content, 0))
            restore(err);
        if (::ftruncate(fd, size) != 0)
            restore(errno);
        if (::fsync(fd) != 0)
            restore(errno);
        copy.Remove();
        if (const int err = m_old.Close())
            Fail(err);
    }

    // The kept copy of the old bytes while the file is written in place; none where neither
    // the folder nor the user's fallback folder takes one, when only this save's memory holds
    // them.
    class KeptCopy {
    public:
        KeptCopy() = default;
        explicit KeptCopy(std::string path)
            : m_path(std::move(path))
        {
        }
        void Remove() const
        {
            if (!m_path.empty())
                ::unlink(m_path.c_str());
        }

    private:
        std::string m_path;
    };

    // Writes the copy beside the file, or where the folder takes no new file in the user's
    // fallback folder (a shared file in a folder the user may not add to).
    KeptCopy KeepCopy(std::string_view old) const
    {
        const std::string trailer
            = keptcopy::Trailer(m_oldInfo.st_dev, m_oldInfo.st_ino, old.size(), m_size);
        std::vector<std::string_view> bytes { old };
        bytes.insert(bytes.end(), m_content.begin(), m_content.end());
        bytes.push_back(trailer);
        std::string beside = KeptCopyPath(m_folder, m_oldInfo);
        const int err = WriteCopy(m_folder, beside, bytes, m_deadline);
        if (err == 0)
            return KeptCopy(std::move(beside));
        if (err != EACCES && err != EPERM)
            Fail(err);
        // The fallback is a second chance only: a save that could not use it writes in place
        // as it would have without it.
        const std::string fallback = FallbackFolder(true);
        std::string path = FallbackCopyPath(fallback, m_folder, m_oldInfo);
        if (path.empty())
            return {};
        RemoveStaleTemporaries(fallback, m_deadline);
        if (WriteCopy(fallback, path, bytes, m_deadline) != 0)
            return {};
        return KeptCopy(std::move(path));
    }

    // Writes bytes into folder under a temporary name and gives it path only once it is
    // complete and on disk, so that a copy under that name is always whole. Returns 0 or the
    // error.
    static int WriteCopy(const std::string& folder, const std::string& path,
        std::span<const std::string_view> bytes, Deadline deadline)
    {
        FileHandle temp;
        TempName name;
        if (const int err = CreateNamedTemp(folder, 0600, temp, name, deadline))
            return err;
        if (const int err = WriteAll(temp.get(), bytes, 0))
            return err;
        if (::fsync(temp.get()) != 0 || ::rename(name.get().c_str(), path.c_str()) != 0)
            return errno;
        name.Release();
        return 0;
    }

    const std::string& m_path;
    std::span<const std::string_view> m_content;
    std::size_t m_size;
    LinksFollowed m_links;
    std::string m_target;
    std::string m_folder;
    FileHandle m_old;
    bool m_oldReadable = false;
    // A file stands here where the old file's kept copy would, but not one to take.
    std::string m_strayCopy;
    struct stat m_oldInfo { };
    // Every wait for a lock of this save ends by then.
    Deadline m_deadline = Clock::now() + LockWait;
};

} // namespace

std::string KeptCopyPath(const std::string& folder, const struct stat& file)
{
    return folder + "/" + keptcopy::Name(file.st_dev, file.st_ino);
}

std::string KeptCopyFallbackPath(const std::string& folder, const struct stat& file)
{
    return FallbackCopyPath(FallbackFolder(false), folder, file);
}

FileHandle OpenKeptCopy(const std::string& folder, const FileHandle& file, std::string* path)
{
    struct stat fileInfo { };
    if (::fstat(file.get(), &fileInfo) != 0)
        return {};
    std::string at = KeptCopyPath(folder, fileInfo);
    constexpr int Flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    FileHandle copy(::open(at.c_str(), Flags));
    if (!copy && errno == ENOENT) {
        at = KeptCopyFallbackPath(folder, fileInfo);
        if (at.empty()) {
            errno = ENOENT;
            return {};
        }
        copy = FileHandle(::open(at.c_str(), Flags));
    }
    if (!copy)
        return {};
    if (path)
        *path = at;
    struct stat info { };
    // Trusted when made by the user, by root, or by the file's owner: a copy planted by
    // anyone else would put bytes of theirs into the file.
    if (::fstat(copy.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1
        || (info.st_uid != ::geteuid() && info.st_uid != 0 && info.st_uid != fileInfo.st_uid)) {
        errno = EACCES;
        return {};
    }
    // Taken only for the file, and the state of it, that the save which made it left: not
    // after the file was written since, nor for a new file that got the old one's numbers.
    const auto sizes = keptcopy::ReadTrailer(copy, fileInfo.st_dev, fileInfo.st_ino);
    if (!sizes || !keptcopy::TornBySave(file, copy, *sizes)) {
        errno = ESTALE;
        return {};
    }
    FileHandle bytes = OldBytesOf(copy, sizes->old);
    if (!bytes)
        errno = ESTALE;
    return bytes;
}

std::string KeptCopyBytes(const struct stat& file, std::string_view old, std::string_view incoming)
{
    return std::string(old) + std::string(incoming)
        + keptcopy::Trailer(file.st_dev, file.st_ino, old.size(), incoming.size());
}

FileHandle OpenSavedBytes(const std::string& folder, FileHandle file)
{
    const Deadline deadline = Clock::now() + LockWait;
    int err = 0;
    do
        err = ::flock(file.get(), LOCK_SH | LOCK_NB) == 0 ? 0 : errno;
    while (err == EINTR);
    if (err == EWOULDBLOCK) {
        // A save writing the file in place holds its lock, and its copy holds the old bytes
        // whole meanwhile.
        if (FileHandle copy = OpenKeptCopy(folder, file))
            return copy;
        err = LockUntil(file.get(), LOCK_SH, deadline);
    }
    // Under the lock no save of ours is writing: a copy there now is a killed save's. Past
    // the wait (a lock someone keeps), the copy of a save still writing is taken as well.
    if (FileHandle copy = OpenKeptCopy(folder, file))
        return copy;
    return file;
}

void UseNamedTemporariesOnly(bool on)
{
    g_namedTemporariesOnly = on;
}

void SafeSave(const std::string& path, std::string_view content, LinksFollowed links)
{
    const std::string_view pieces[] = { content };
    Save(path, pieces, links).Run();
}

void SafeSave(
    const std::string& path, std::span<const std::string_view> content, LinksFollowed links)
{
    Save(path, content, links).Run();
}

} // namespace zorvik
