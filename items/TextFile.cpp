#include "TextFile.h"

#include "IoError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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
    m_read += static_cast<std::uint64_t>(got);
    if (m_progress && m_read - m_reported >= ProgressStep) {
        m_reported = m_read;
        m_progress(m_read, m_size);
    }
    const std::size_t oldEnd = m_end;
    m_end += static_cast<std::size_t>(got);
    if (m_odd == oldEnd)
        m_odd = FindOddByte(m_buffer.data(), oldEnd, m_end);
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
    for (;;) {
        SkipLinesWithout(word);
        if (!ReadLine(line))
            return false;
        if (line.find(word) != std::string_view::npos)
            return true;
    }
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

// Removes the temporary file unless the save went through.
struct TempFile {
    std::string path;
    int fd = -1;
    bool keep = false;
    ~TempFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!keep && !path.empty())
            ::unlink(path.c_str());
    }
};

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void SafeSave(const std::string& path, std::string_view content)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // Saving through a symbolic link replaces the file it points to, not the link.
    if (fs::is_symlink(target, ec))
        target = fs::weakly_canonical(target, ec);
    if (fs::is_directory(target, ec))
        throw IoError::FromErrno(EISDIR, path);

    struct stat old { };
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // The rename below needs only the folder's permission; a file the user may not write
    // must refuse the save as it would refuse writing in place.
    if (replacing && ::access(target.c_str(), W_OK) != 0)
        throw IoError::FromErrno(errno, path);

    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    TempFile temp;
    // A short fixed name, so that a file name near the system's length limit still saves.
    std::string pattern = (folder / ".zorvik-XXXXXX").string();
    temp.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (temp.fd < 0)
        throw IoError::FromErrno(errno, path);
    temp.path = pattern;

    const auto fail = [&](int err) { throw IoError::FromErrno(err, path); };
    if (::fchmod(temp.fd, replacing ? (old.st_mode & 07777) : NewFileMode()) != 0)
        fail(errno);
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t put = ::write(temp.fd, data, left);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += put;
        left -= static_cast<std::size_t>(put);
    }
    if (::fsync(temp.fd) != 0)
        fail(errno);
    const int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    // The folder is not flushed after the rename: a power cut right after a save may bring
    // back the previous version, but never a broken file, and the extra flush would nearly
    // double the time of every save.
    if (::rename(temp.path.c_str(), target.c_str()) != 0)
        fail(errno);
    temp.keep = true;
}

} // namespace zorvik
