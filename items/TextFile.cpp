#include "TextFile.h"

#include "IoError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace zorvik {

namespace {

constexpr char EndOfText = '\x1A';
constexpr std::size_t BlockSize = 64 * 1024;
constexpr std::size_t MaxReadSize = 4 << 20;

// Finds the first byte at or after from that needs the careful rules below: a 1A, or a
// CR that does not stand right before an LF (one at the end counts, as its LF may not
// be read yet). Almost no file has one, so the reader looks once over a whole block
// instead of once per line; the chunks are branch-free so that the compiler vectorises
// them.
std::size_t FindOddByte(const char* data, std::size_t from, std::size_t end)
{
    constexpr std::size_t Chunk = 64;
    std::size_t i = from;
    for (; i + Chunk < end; i += Chunk) {
        unsigned odd = 0;
        for (std::size_t k = i; k < i + Chunk; ++k)
            odd |= (data[k] == EndOfText) | ((data[k] == '\r') & (data[k + 1] != '\n'));
        if (odd)
            break;
    }
    for (; i < end; ++i)
        if (data[i] == EndOfText || (data[i] == '\r' && (i + 1 == end || data[i + 1] != '\n')))
            return i;
    return end;
}

// Finds the first place in from..to where word may start, judged by its first two
// bytes and its last; data must reach word.size() - 1 bytes beyond to. Branch-free
// chunks again, so that the compiler vectorises the search.
std::size_t FindWordStart(const char* data, std::size_t from, std::size_t to, std::string_view word)
{
    constexpr std::size_t Chunk = 64;
    const char first = word.front(), second = word[1], last = word.back();
    const std::size_t lastAt = word.size() - 1;
    std::size_t i = from;
    for (; i + Chunk <= to; i += Chunk) {
        unsigned hit = 0;
        for (std::size_t k = i; k < i + Chunk; ++k)
            hit |= (data[k] == first) & (data[k + 1] == second) & (data[k + lastAt] == last);
        if (hit)
            break;
    }
    for (; i < to; ++i)
        if (data[i] == first && data[i + 1] == second && data[i + lastAt] == last)
            return i;
    return to;
}

// Applies the line rules to one raw line (its LF already taken off).
// Returns false when the line starts with the end-of-text byte: the input ends there.
// plain tells that the line holds no byte that FindOddByte finds.
bool CleanLine(
    std::string_view raw, std::string_view& line, std::string& scratch, bool plain = false)
{
    if (plain) {
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        line = raw;
        return true;
    }
    if (!raw.empty() && raw.front() == EndOfText)
        return false;
    if (const void* eot = std::memchr(raw.data(), EndOfText, raw.size()))
        raw = raw.substr(0, static_cast<const char*>(eot) - raw.data());
    // Trimmed in place, so that only a CR inside the line costs a copy.
    while (!raw.empty() && raw.back() == '\r')
        raw.remove_suffix(1);
    if (!std::memchr(raw.data(), '\r', raw.size())) {
        line = raw;
        return true;
    }
    scratch.clear();
    for (char c : raw)
        if (c != '\r')
            scratch.push_back(c);
    line = scratch;
    return true;
}

} // namespace

bool LineSplitter::Next(
    std::string_view data, std::size_t& pos, std::string_view& line, std::string& scratch)
{
    if (pos >= data.size())
        return false;
    const char* start = data.data() + pos;
    const std::size_t left = data.size() - pos;
    const void* lf = std::memchr(start, '\n', left);
    const std::size_t length = lf ? static_cast<const char*>(lf) - start : left;
    pos += lf ? length + 1 : length;
    if (!CleanLine({ start, length }, line, scratch)) {
        pos = data.size();
        return false;
    }
    return true;
}

LineReader::LineReader(const std::string& path)
    : m_path(path)
{
    // Only a regular file has an end. A pipe would block the open (hence O_NONBLOCK, which
    // a regular file ignores) and a device such as /dev/zero would fill the memory; both are
    // refused as a folder is.
    do
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        throw IoError::FromErrno(errno, path);
    struct stat st { };
    const int err = ::fstat(m_fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EACCES;
    if (err != 0) {
        ::close(m_fd);
        throw IoError::FromErrno(err, path);
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
    m_buffer.resize(BlockSize);
}

LineReader::~LineReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void LineReader::Fill()
{
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_base += m_begin;
        m_end -= m_begin;
        m_odd -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);
    // One read at a time stays small, so that progress is told between reads even while a
    // long line fills a large buffer.
    const std::size_t want = std::min(m_buffer.size() - m_end, MaxReadSize);
    ssize_t got;
    do
        got = ::read(m_fd, m_buffer.data() + m_end, want);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        throw IoError::FromErrno(errno, m_path);
    if (got == 0)
        m_eof = true;
    const std::size_t oldEnd = m_end;
    m_end += static_cast<std::size_t>(got);
    if (m_odd == oldEnd)
        m_odd = FindOddByte(m_buffer.data(), oldEnd, m_end);
    m_read += static_cast<std::uint64_t>(got);
    m_furthest = std::max(m_furthest, m_base + m_end);
    if (m_progress && m_read - m_reported >= ProgressStep) {
        m_reported = m_read;
        m_progress(m_furthest, m_size);
    }
}

bool LineReader::TakeLine(std::size_t end, std::size_t next, std::string_view& line)
{
    const std::string_view raw(m_buffer.data() + m_begin, end - m_begin);
    const bool plain = m_odd >= end;
    m_begin = next;
    if (!CleanLine(raw, line, m_scratch, plain)) {
        m_stopped = true;
        return false;
    }
    if (!plain)
        m_odd = FindOddByte(m_buffer.data(), m_begin, m_end);
    return true;
}

bool LineReader::ReadLineWith(std::string_view word, std::string_view& line)
{
    return FindLineWith(word, &line);
}

bool LineReader::SkipLineWith(std::string_view word)
{
    return FindLineWith(word, nullptr);
}

bool LineReader::FindLineWith(std::string_view word, std::string_view* line)
{
    std::string_view taken;
    for (;;) {
        // Asked again after the end of the input was met: the buffer is not kept in order
        // past that point.
        if (m_stopped)
            return false;
        SkipLinesWithout(word);
        const bool whole
            = m_eof || std::memchr(m_buffer.data() + m_begin, '\n', m_end - m_begin) != nullptr;
        if (!whole && m_end - m_begin < BlockSize) {
            Fill();
            continue;
        }
        if (!whole) {
            // A line longer than a block: see whether it holds the word before keeping any
            // more of it than a block.
            const LongLine found = PassLongLine(word, line != nullptr);
            if (found == LongLine::Without)
                continue;
            if (!line)
                return true;
        }
        if (!ReadLine(taken))
            return false;
        if (taken.find(word) != std::string_view::npos) {
            if (line)
                *line = taken;
            return true;
        }
    }
}

namespace {

// Looks for word in the line's cleaned bytes (what the line rules keep of them) that follow
// the ones already passed, whose last word.size() - 1 bytes are in tail; then keeps the last
// of all of them in tail.
bool FoundAcross(
    std::string& tail, std::string_view bytes, std::string_view word, std::string& scratch)
{
    if (std::memchr(bytes.data(), '\r', bytes.size())) {
        scratch.clear();
        for (char c : bytes)
            if (c != '\r')
                scratch.push_back(c);
        bytes = scratch;
    }
    const std::size_t keep = word.size() - 1;
    if (!tail.empty()) {
        const std::string joint = tail + std::string(bytes.substr(0, keep));
        if (joint.find(word) != std::string::npos)
            return true;
    }
    if (bytes.find(word) != std::string_view::npos)
        return true;
    if (bytes.size() >= keep) {
        tail.assign(bytes.substr(bytes.size() - keep));
    } else {
        tail += bytes;
        if (tail.size() > keep)
            tail.erase(0, tail.size() - keep);
    }
    return false;
}

} // namespace

// The line at m_begin has filled a whole block without ending. It is passed block by block,
// keeping nothing of it, while it is looked over for the word. When it holds the word and
// keep is set, the reader is left where the line starts, so that ReadLine reads it whole:
// at once when the word was within the block already held, else by reading it again from
// the file. Otherwise the reader is left after the line.
LineReader::LongLine LineReader::PassLongLine(std::string_view word, bool keep)
{
    const std::uint64_t lineStart = m_base + m_begin;
    if (m_buffer[m_begin] == EndOfText) {
        m_stopped = true;
        return LongLine::Without;
    }
    std::string tail;
    bool cut = false, found = false, first = true;
    for (;;) {
        const char* from = m_buffer.data() + m_begin;
        const void* lf = std::memchr(from, '\n', m_end - m_begin);
        const std::size_t length = lf ? static_cast<const char*>(lf) - from : m_end - m_begin;
        if (!cut && !found) {
            std::string_view bytes(from, length);
            if (const void* eot = std::memchr(from, EndOfText, length)) {
                bytes = bytes.substr(0, static_cast<const char*>(eot) - from);
                cut = true;
            }
            found = FoundAcross(tail, bytes, word, m_scratch);
            if (found && keep && first)
                return LongLine::WithFromStart;
        }
        first = false;
        if (lf) {
            m_begin += length + 1;
            break;
        }
        // Everything held is passed: the next Fill starts an empty buffer.
        m_begin = m_odd = m_end;
        if (m_eof)
            break;
        Fill();
        if (m_begin == m_end && m_eof)
            break;
    }
    m_odd = FindOddByte(m_buffer.data(), m_begin, m_end);
    if (!found)
        return LongLine::Without;
    if (keep)
        Rewind(lineStart);
    return LongLine::With;
}

void LineReader::Rewind(std::uint64_t offset)
{
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        throw IoError::FromErrno(errno, m_path);
    m_base = offset;
    m_begin = m_end = m_odd = 0;
    m_eof = false;
}

// Moves past the whole lines ahead that are plain (see m_odd) and lack word: for them the
// line rules only drop a CR, which cannot make the word appear. Stops at the line where
// the word may be, at the first line that is not plain, or where the buffered bytes end;
// ReadLine goes on from there.
void LineReader::SkipLinesWithout(std::string_view word)
{
    const std::size_t tail = word.size() - 1;
    if (m_end - m_begin <= tail)
        return;
    const std::size_t stop
        = FindWordStart(m_buffer.data(), m_begin, std::min(m_odd, m_end - tail), word);
    if (const void* lf = ::memrchr(m_buffer.data() + m_begin, '\n', stop - m_begin))
        m_begin = static_cast<const char*>(lf) - m_buffer.data() + 1;
}

bool LineReader::ReadLine(std::string_view& line)
{
    if (m_stopped)
        return false;
    std::size_t searched = m_begin;
    for (;;) {
        const char* from = m_buffer.data() + searched;
        if (const void* lf = std::memchr(from, '\n', m_end - searched)) {
            const std::size_t at = static_cast<const char*>(lf) - m_buffer.data();
            return TakeLine(at, at + 1, line);
        }
        if (m_eof) {
            if (m_begin == m_end)
                return false;
            return TakeLine(m_end, m_end, line);
        }
        // Fill moves the unread bytes to the front, so what was searched ends there.
        searched = m_end - m_begin;
        Fill();
    }
}

namespace {

// Our temporary files are named ".zorvik-" and six letters or digits; the cleaning in
// RemoveStaleTemporaries relies on that pattern and on no other file having it.
constexpr std::string_view TempPrefix = ".zorvik-";
constexpr std::size_t TempLetters = 6;
// As the kernel's own limit on links followed in one path.
constexpr int MaxLinkHops = 40;

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd)
        : m_fd(fd)
    {
    }
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        return *this;
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Returns the error of close(); 0 when none.
    int Close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int m_fd = -1;
};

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

// Removes our temporary files in folder that no save is writing any more: left by a save
// that was killed between naming its file and renaming it, or by older versions of the
// program. A save holds a lock on its temporary file from before it has a name, so a file
// that can be locked is orphaned. Only the caller's own files are touched; every failure
// just leaves the file.
void RemoveStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempName(entry->d_name) || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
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
// and takes off those it got from its folder that `from` lacks. An attribute it already has
// with the same value (a security label given by the system) is left alone. False when any
// could not be given.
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
    Save(const std::string& path, std::string_view content)
        : m_path(path)
        , m_content(content)
    {
    }

    void Run()
    {
        m_target = ResolveLinks();
        const std::size_t slash = m_target.rfind('/');
        m_folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_target.substr(0, slash);
        // Before this save names a file of its own: a save killed while it had one leaves at
        // most that one, since what the killed saves before it left is gone by then.
        RemoveStaleTemporaries(m_folder);
        OpenOld();
        // A second hard link would keep the old bytes under its name after a rename.
        Way way = m_old && m_oldInfo.st_nlink > 1 ? Way::InPlace : Replace(true);
        if (way == Way::Named)
            way = Replace(false);
        if (way == Way::InPlace)
            WriteInPlace();
    }

private:
    enum class Way { Done, Named, InPlace };

    [[noreturn]] void Fail(int err) const
    {
        // The target decides between a missing file and a missing folder; the message names
        // the file the user chose.
        throw IoError(IoError::FromErrno(err, m_target.empty() ? m_path : m_target).code(), m_path);
    }

    // Follows symbolic links to the file the save must change, which may not exist yet
    // (a dangling link: the file it names is created and the link stays).
    std::string ResolveLinks() const
    {
        std::string current = m_path;
        for (int hops = 0;; ++hops) {
            struct stat info { };
            if (::lstat(current.c_str(), &info) != 0) {
                if (errno == ENOENT)
                    return current;
                Fail(errno);
            }
            if (!S_ISLNK(info.st_mode))
                return current;
            if (hops == MaxLinkHops)
                Fail(ELOOP);
            std::string link(PATH_MAX, '\0');
            const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
            if (length < 0)
                Fail(errno);
            if (static_cast<std::size_t>(length) >= link.size())
                Fail(ENAMETOOLONG);
            link.resize(static_cast<std::size_t>(length));
            const std::size_t slash = current.rfind('/');
            current = link.starts_with('/') || slash == std::string::npos
                ? link
                : current.substr(0, slash + 1) + link;
        }
    }

    // Opens the existing target, which also tells whether the user may write it (a rename
    // needs only the folder's permission). Anything but a regular file is refused: a device
    // or a pipe must not become a file, and writing into one is no save.
    void OpenOld()
    {
        struct stat info { };
        if (::lstat(m_target.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return;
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
        if (::fstat(m_old.get(), &m_oldInfo) != 0)
            Fail(errno);
        if (!S_ISREG(m_oldInfo.st_mode))
            Fail(EACCES);
    }

    // Writes the content into a new file in the target's folder and puts it in the target's
    // place. unnamed: the new file has no name until it is complete, where the file system
    // allows it. Returns Named when it does not, InPlace when the new file could not be
    // what the old one was.
    Way Replace(bool unnamed)
    {
        FileHandle temp;
        std::string tempName;
        // Unlinks the named temporary file on every path but success.
        struct Unlinker {
            std::string* name;
            ~Unlinker()
            {
                if (!name->empty())
                    ::unlink(name->c_str());
            }
        } unlinker { &tempName };

        // A new file gets the usual mode under the umask, applied by the kernel; a replacing
        // one is private until it gets the old file's mode.
        const mode_t mode = m_old ? 0600 : 0666;
        if (unnamed) {
            temp = FileHandle(::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
            if (!temp && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
                return Way::Named;
        } else {
            for (int attempt = 0; attempt < 100 && !temp; ++attempt) {
                std::string name = NewTempName(m_folder);
                temp = FileHandle(::open(
                    name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
                if (temp)
                    tempName = std::move(name);
                else if (errno != EEXIST)
                    break;
            }
        }
        if (!temp) {
            // A folder that takes no new file while the file itself may be written.
            if (m_old && (errno == EACCES || errno == EPERM))
                return Way::InPlace;
            Fail(errno);
        }
        // Marks the file as being written, for RemoveStaleTemporaries.
        if (::flock(temp.get(), LOCK_EX) != 0)
            Fail(errno);
        if (m_old && !KeepOwnerAndMode(temp.get()))
            return Way::InPlace;
        if (const int err = WriteAll(temp.get(), m_content, 0))
            Fail(err);
        if (::fsync(temp.get()) != 0)
            Fail(errno);

        if (unnamed) {
            // Straight to the target when there is none: no name of ours ever appears.
            if (!m_old) {
                const int err = LinkUnnamed(temp.get(), m_target);
                if (err == 0)
                    return Way::Done;
                if (err == ENOLINK)
                    return Way::Named;
                if (err != EEXIST)
                    Fail(err);
            }
            for (int attempt = 0; attempt < 100 && tempName.empty(); ++attempt) {
                std::string name = NewTempName(m_folder);
                const int err = LinkUnnamed(temp.get(), name);
                if (err == 0)
                    tempName = std::move(name);
                else if (err == ENOLINK)
                    return Way::Named;
                else if (err != EEXIST)
                    Fail(err);
            }
            if (tempName.empty())
                Fail(EEXIST);
        }
        // The folder is not flushed after the rename: a power cut right after a save may bring
        // back the previous version, but never a broken file, and the extra flush would nearly
        // double the time of every save.
        if (::rename(tempName.c_str(), m_target.c_str()) != 0) {
            // Nothing has changed yet: a target the folder does not let us replace (in a
            // sticky folder, or a mount point) may still be written in place.
            if (m_old && (errno == EACCES || errno == EPERM || errno == EBUSY))
                return Way::InPlace;
            Fail(errno);
        }
        tempName.clear();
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
    // the old bytes are kept in memory and put back when any step fails, and room for the new
    // ones is reserved first, so that a full disk changes nothing.
    void WriteInPlace()
    {
        const int fd = m_old.get();
        // Without the old bytes a failure could not be undone.
        if (!m_oldReadable)
            Fail(EACCES);
        struct stat info { };
        if (::fstat(fd, &info) != 0)
            Fail(errno);
        std::string old(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t got = 0;
        while (got < old.size()) {
            const ssize_t n
                = ::pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Fail(errno);
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        old.resize(got);

        const auto size = static_cast<off_t>(m_content.size());
        const auto restore = [&](int err) {
            if (WriteAll(fd, old, 0) == 0)
                ::ftruncate(fd, static_cast<off_t>(old.size()));
            ::fsync(fd);
            Fail(err);
        };
        if (size > 0) {
            if (const int err = ::posix_fallocate(fd, 0, size)) {
                // A partial reservation may have grown the file; its bytes are untouched.
                struct stat now { };
                if (::fstat(fd, &now) == 0 && now.st_size != static_cast<off_t>(old.size()))
                    ::ftruncate(fd, static_cast<off_t>(old.size()));
                Fail(err);
            }
        }
        if (const int err = WriteAll(fd, m_content, 0))
            restore(err);
        if (::ftruncate(fd, size) != 0)
            restore(errno);
        if (::fsync(fd) != 0)
            restore(errno);
        if (const int err = m_old.Close())
            Fail(err);
    }

    const std::string& m_path;
    std::string_view m_content;
    std::string m_target;
    std::string m_folder;
    FileHandle m_old;
    bool m_oldReadable = false;
    struct stat m_oldInfo { };
};

} // namespace

void SafeSave(const std::string& path, std::string_view content)
{
    Save(path, content).Run();
}

} // namespace zorvik
