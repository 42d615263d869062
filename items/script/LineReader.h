#pragma once

#include "FileHandle.h"
#include "LineRules.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// Splits bytes into lines by the rules of LineRules.h. Works on one buffer; LineReader reads a
// file in blocks by the same rules.
class LineSplitter {
public:
    // Takes the next line out of data[pos..]. Returns false at the end of the input.
    // The view points either into data or into scratch.
    static bool Next(
        std::string_view data, std::size_t& pos, std::string_view& line, std::string& scratch);
};

// Reads a file line by line through LineSplitter. The file is released on every path,
// errors included. Failures throw IoError.
//
// A file left torn by a save killed while it wrote in place is read from the copy of its old
// bytes that the save kept beside it (SafeSave).
class LineReader {
public:
    explicit LineReader(const std::string& path);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Called as the file is read, at least once per ProgressStep bytes read (read again
    // included), with how far into the file the reading has come and the file's size when
    // it was opened; it may throw to stop the reading.
    using Progress = std::function<void(std::uint64_t bytesRead, std::uint64_t fileSize)>;
    static constexpr std::uint64_t ProgressStep = 1 << 20;
    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    std::uint64_t BytesRead() const { return m_furthest; }

    // Given every byte of the file as it is first read, once and in order, up to where the
    // reading ended (a mark of 1A may be followed by a few bytes more): whatever else must be
    // learnt of the file is learnt in the same pass, from the very bytes the lines came from.
    using Watch = std::function<void(std::string_view bytes)>;
    void SetWatch(Watch watch) { m_watch = std::move(watch); }
    std::uint64_t FileSize() const { return m_size; }

    // Lines up to this long are held whole; longer ones are read in pieces.
    static constexpr std::size_t LongLineSize = 64 * 1024;

    // The view stays valid until the next call. Holds the whole line in memory.
    bool ReadLine(std::string_view& line);

    enum class Found { End, Whole, Long };
    // Moves to the next line that may contain word (at least two bytes, no CR, LF or 1A),
    // passing over the lines that surely do not: whole stretches of plain lines without it
    // are passed without being split. Whole: line is set to the line, as ReadLine gives it,
    // and it holds the word. Long: the line is longer than LongLineSize and is not held; it
    // may or may not hold the word, which only its pieces tell (NextPiece). End: the input
    // has ended.
    Found NextLineWith(std::string_view word, std::string_view& line);
    // The next piece of the long line NextLineWith stopped at: its bytes in order, after the
    // line rules, none empty; each view is valid until the next call. False at the line's end,
    // the reader then after the line.
    bool NextPiece(std::string_view& piece);
    // Back to the start of the long line, for another pass over its pieces.
    void RestartLine();
    // On past what is left of the long line.
    void SkipRestOfLine();
    // Moves past the next line that contains word, holding no more of it than a block, however
    // long it is. False at the end of the input.
    bool SkipLineWith(std::string_view word);

    // Once the input has ended: where, when that was before the end of the file as it was
    // when opened. The input ends early at a 1A at the start of a line with bytes after it,
    // or where the file ended when it shrank while it was read. Otherwise nothing.
    std::optional<std::uint64_t> EndedEarlyAt() const;
    // Whether the input ended at a 1A at the start of a line.
    bool EndedAtMark() const { return m_stopped; }
    // The file being read: the one at path, or the kept copy of its old bytes when it was
    // torn. Valid as long as the reader is.
    int File() const { return m_file.get(); }

private:
    void Fill();
    void SkipLinesWithout(std::string_view word);
    bool TakeLine(std::size_t end, std::size_t next, std::string_view& line);
    void EndLongLine();
    void Rewind(std::uint64_t offset);
    void StopAtMark(std::uint64_t offset);

    // Holds the bytes read and not yet taken. Never zeroed: every byte is read into it
    // before it is looked at, and clearing a block for each file read showed in the time of
    // reading small files.
    class Buffer {
    public:
        explicit Buffer(std::size_t size)
            : m_bytes(std::make_unique_for_overwrite<char[]>(size))
            , m_size(size)
        {
        }
        char* data() { return m_bytes.get(); }
        std::size_t size() const { return m_size; }
        char operator[](std::size_t at) const { return m_bytes[at]; }
        // Twice the size, the first used bytes kept.
        void Grow(std::size_t used)
        {
            auto bytes = std::make_unique_for_overwrite<char[]>(2 * m_size);
            std::memcpy(bytes.get(), m_bytes.get(), used);
            m_bytes = std::move(bytes);
            m_size *= 2;
        }

    private:
        std::unique_ptr<char[]> m_bytes;
        std::size_t m_size;
    };

    std::string m_path;
    FileHandle m_file;
    Buffer m_buffer { LongLineSize };
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    // No byte in m_begin..m_odd needs more of the line rules than dropping the CR of a
    // CR LF; m_odd is at most m_end. Not kept while a long line is read.
    std::size_t m_odd = 0;
    bool m_eof = false;
    // The input ended at a 1A at the start of a line, at m_stoppedAt.
    bool m_stopped = false;
    std::uint64_t m_stoppedAt = 0;
    // Where the file was found to end.
    std::uint64_t m_eofAt = 0;
    std::string m_scratch;
    // File offset of m_buffer[0].
    std::uint64_t m_base = 0;
    // The long line being read in pieces: where it starts, where it ends once a pass has
    // met its end, and the rules for its pieces in this pass.
    bool m_inLongLine = false;
    std::uint64_t m_longStart = 0;
    std::optional<std::uint64_t> m_longEnd;
    LinePieces m_pieces;
    Progress m_progress;
    Watch m_watch;
    // Bytes read in all, a line read twice counted twice, and the furthest offset read.
    std::uint64_t m_read = 0;
    std::uint64_t m_reported = 0;
    std::uint64_t m_furthest = 0;
    std::uint64_t m_size = 0;
};

// What the user is told of a read that ended before the end of the file (EndedEarlyAt):
// where it stopped, how, and how many bytes were left unread. Empty when notRead is 0.
std::string EarlyEndNote(std::uint64_t stoppedAt, std::uint64_t notRead, bool atMark);

// The whole of the regular file at path as a read sees it (never half a save of ours);
// nothing when no file, or something other than a file, stands there. Throws IoError.
std::optional<std::string> ReadWholeFile(const std::string& path);

} // namespace zorvik
