#include "LineReader.h"

#include "IoError.h"
#include "LineRules.h"
#include "SafeSave.h"

#include "platform/Platform.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace zorvik {

namespace {

constexpr std::size_t BlockSize = LineReader::LongLineSize;
constexpr std::size_t MaxReadSize = 4 << 20;

// The folder the file at path stands in, links resolved; empty when it cannot be told.
std::string RealFolderOf(const std::string& path)
{
    const std::string file = platform::RealPath(path);
    const std::size_t slash = file.find_last_of(platform::Separators);
    if (slash == std::string::npos)
        return {};
    // A root keeps its separator: "/", "C:\".
    const bool root = slash == 0 || (slash == 2 && file[1] == ':');
    return file.substr(0, root ? slash + 1 : slash);
}

// Opens path for reading, refusing what is no regular file: a pipe has no end, and a device
// such as /dev/zero would fill the memory.
FileHandle OpenRegularFile(const std::string& path, platform::Facts& facts)
{
    int err = 0;
    FileHandle file = platform::OpenForReading(path, err);
    if (!file)
        throw IoError::FromErrno(err, path);
    err = platform::FactsOf(file, facts);
    if (err == 0 && facts.kind != platform::Kind::Regular)
        err = EACCES;
    if (err != 0)
        throw IoError::FromErrno(err, path);
    return file;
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
    platform::Facts facts;
    m_file = OpenRegularFile(path, facts);
    // A save of ours writing this file in place, or killed while it did, leaves the old bytes
    // whole in its kept copy: those are what the file holds until a save is done with it.
    if (const std::string folder = RealFolderOf(path); !folder.empty()) {
        m_file = OpenSavedBytes(folder, std::move(m_file));
        if (const int err = platform::FactsOf(m_file, facts); err != 0)
            throw IoError::FromErrno(err, path);
    }
    m_size = facts.size;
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
        m_buffer.Grow(m_end);
    // One read at a time stays small, so that progress is told between reads even while a
    // long line fills a large buffer.
    const std::size_t want = std::min(m_buffer.size() - m_end, MaxReadSize);
    int err = 0;
    const std::int64_t got = platform::Read(m_file, m_buffer.data() + m_end, want, err);
    if (got < 0)
        throw IoError::FromErrno(err, m_path);
    const std::size_t oldEnd = m_end;
    m_end += static_cast<std::size_t>(got);
    if (got == 0) {
        m_eof = true;
        m_eofAt = m_base + m_end;
    }
    if (m_odd == oldEnd && !m_inLongLine)
        m_odd = FindOddByte(m_buffer.data(), oldEnd, m_end);
    m_read += static_cast<std::uint64_t>(got);
    // A line read again after RestartLine is no news to whoever watches the bytes.
    if (m_watch && m_base + m_end > m_furthest) {
        const std::size_t from
            = static_cast<std::size_t>(std::max(m_furthest, m_base + oldEnd) - m_base);
        m_watch({ m_buffer.data() + from, m_end - from });
    }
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
    const std::uint64_t start = m_base + m_begin;
    m_begin = next;
    if (!CleanLine(raw, line, m_scratch, plain)) {
        StopAtMark(start);
        return false;
    }
    if (!plain)
        m_odd = FindOddByte(m_buffer.data(), m_begin, m_end);
    return true;
}

void LineReader::StopAtMark(std::uint64_t offset)
{
    m_stopped = true;
    m_stoppedAt = offset;
}

std::optional<std::uint64_t> LineReader::EndedEarlyAt() const
{
    // A mark as the file's last byte ends nothing early: old editors put one there.
    if (m_stopped)
        return m_stoppedAt + 1 < m_size ? std::optional(m_stoppedAt) : std::nullopt;
    return m_eof && m_eofAt < m_size ? std::optional(m_eofAt) : std::nullopt;
}

LineReader::Found LineReader::NextLineWith(std::string_view word, std::string_view& line)
{
    for (;;) {
        // Asked again after the end of the input was met: the buffer is not kept in order
        // past that point.
        if (m_stopped)
            return Found::End;
        if (m_inLongLine)
            SkipRestOfLine();
        SkipLinesWithout(word);
        const bool whole
            = m_eof || std::memchr(m_buffer.data() + m_begin, '\n', m_end - m_begin) != nullptr;
        if (!whole && m_end - m_begin < BlockSize) {
            Fill();
            continue;
        }
        if (!whole) {
            if (m_buffer[m_begin] == EndOfText) {
                StopAtMark(m_base + m_begin);
                return Found::End;
            }
            m_inLongLine = true;
            m_longStart = m_base + m_begin;
            m_longEnd.reset();
            m_pieces.Restart();
            m_odd = m_begin;
            return Found::Long;
        }
        if (!ReadLine(line))
            return Found::End;
        if (line.find(word) != std::string_view::npos)
            return Found::Whole;
    }
}

bool LineReader::NextPiece(std::string_view& piece)
{
    while (m_inLongLine) {
        if (m_begin == m_end) {
            if (m_eof) {
                EndLongLine();
                return false;
            }
            Fill();
            continue;
        }
        const char* from = m_buffer.data() + m_begin;
        const void* lf = std::memchr(from, '\n', m_end - m_begin);
        const std::size_t length = lf ? static_cast<const char*>(lf) - from : m_end - m_begin;
        m_begin += lf ? length + 1 : length;
        m_odd = m_begin;
        // Every CR goes, whether or not an LF follows it in the next piece.
        const std::string_view bytes = m_pieces.Keep({ from, length }, m_scratch);
        if (lf)
            EndLongLine();
        if (!bytes.empty()) {
            piece = bytes;
            return true;
        }
    }
    return false;
}

void LineReader::EndLongLine()
{
    m_inLongLine = false;
    m_longEnd = m_base + m_begin;
    m_odd = FindOddByte(m_buffer.data(), m_begin, m_end);
}

void LineReader::RestartLine()
{
    Rewind(m_longStart);
    m_inLongLine = true;
    m_pieces.Restart();
}

void LineReader::SkipRestOfLine()
{
    if (!m_inLongLine)
        return;
    if (m_longEnd) {
        m_inLongLine = false;
        Rewind(*m_longEnd);
        return;
    }
    while (m_inLongLine) {
        if (const void* lf = std::memchr(m_buffer.data() + m_begin, '\n', m_end - m_begin)) {
            m_begin = static_cast<std::size_t>(static_cast<const char*>(lf) - m_buffer.data()) + 1;
            EndLongLine();
        } else if (m_eof) {
            m_begin = m_end;
            EndLongLine();
        } else {
            m_begin = m_odd = m_end;
            Fill();
        }
    }
}

bool LineReader::SkipLineWith(std::string_view word)
{
    std::string_view line;
    for (;;) {
        switch (NextLineWith(word, line)) {
        case Found::End:
            return false;
        case Found::Whole:
            return true;
        case Found::Long:
            break;
        }
        // The word looked for across the pieces: the last keep bytes of those passed are
        // joined to the start of the next.
        const std::size_t keep = word.size() - 1;
        std::string tail;
        std::string_view piece;
        while (NextPiece(piece)) {
            if ((tail + std::string(piece.substr(0, keep))).find(word) != std::string::npos
                || piece.find(word) != std::string_view::npos) {
                SkipRestOfLine();
                return true;
            }
            tail.append(piece.substr(piece.size() > keep ? piece.size() - keep : 0));
            if (tail.size() > keep)
                tail.erase(0, tail.size() - keep);
        }
    }
}

void LineReader::Rewind(std::uint64_t offset)
{
    if (const int err = platform::SeekTo(m_file, offset); err != 0)
        throw IoError::FromErrno(err, m_path);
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
    const std::string_view ahead(m_buffer.data() + m_begin, stop - m_begin);
    if (const std::size_t lf = ahead.rfind('\n'); lf != std::string_view::npos)
        m_begin += lf + 1;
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
std::string EarlyEndNote(std::uint64_t stoppedAt, std::uint64_t notRead, bool atMark)
{
    if (notRead == 0)
        return {};
    const std::string done = std::to_string(stoppedAt);
    const std::string left = std::to_string(notRead);
    if (atMark)
        return "Файл прочитан не до конца: после " + done
            + " байт стоит знак конца текста (1A), дальше не прочитано байт: " + left + ".";
    return "Файл прочитан не до конца: он стал короче, пока его читали; прочитано байт: " + done
        + ", не прочитано: " + left + ".";
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    int err = 0;
    FileHandle file = platform::OpenForReading(path, err);
    if (!file && err == ENOENT)
        return std::nullopt;
    if (!file)
        throw IoError::FromErrno(err, path);
    platform::Facts facts;
    if (const int failed = platform::FactsOf(file, facts); failed != 0)
        throw IoError::FromErrno(failed, path);
    if (facts.kind != platform::Kind::Regular)
        return std::nullopt;
    if (const std::string folder = RealFolderOf(path); !folder.empty())
        file = OpenSavedBytes(folder, std::move(file));
    std::string bytes;
    char block[64 * 1024];
    for (;;) {
        const std::int64_t n = platform::Read(file, block, sizeof block, err);
        if (n < 0)
            throw IoError::FromErrno(err, path);
        if (n == 0)
            return bytes;
        bytes.append(block, std::size_t(n));
    }
}

} // namespace zorvik
