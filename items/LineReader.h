#pragma once

#include "FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// Splits bytes into lines the way both of our text files are read:
// a line ends at LF; CR before LF is not part of it and a CR elsewhere is dropped;
// byte 1A at the start of a line ends the input, 1A inside a line ends that line and the
// rest of it up to its LF is skipped; a last line without LF is still a line.
// Works on one buffer; LineReader feeds it from a file in blocks.
class LineSplitter {
public:
    // Takes the next line out of data[pos..]. Returns false at the end of the input.
    // The view points either into data or into scratch.
    static bool Next(
        std::string_view data, std::size_t& pos, std::string_view& line, std::string& scratch);
};

// Reads a file line by line through LineSplitter. The file is released on every path,
// errors included. Failures throw IoError.
class LineReader {
public:
    explicit LineReader(const std::string& path);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Called as the file is read, at least once per ProgressStep bytes read, with how far
    // into the file the reading has come and the file's size when it was opened; it may
    // throw to stop the reading.
    using Progress = std::function<void(std::uint64_t bytesRead, std::uint64_t fileSize)>;
    static constexpr std::uint64_t ProgressStep = 1 << 20;
    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    std::uint64_t BytesRead() const { return m_furthest; }
    std::uint64_t FileSize() const { return m_size; }

    // The view stays valid until the next call. Holds the whole line in memory.
    bool ReadLine(std::string_view& line);
    // The next line that contains word (at least two bytes, no CR, LF or 1A), as ReadLine
    // would give it; the lines before it are passed over. Much faster than ReadLine on
    // files where few lines hold the word, since whole stretches of plain lines without
    // it are skipped without being split, and lines without the word take no more memory
    // than a block however long they are.
    bool ReadLineWith(std::string_view word, std::string_view& line);
    // Moves past the next line that contains word, as ReadLineWith, but keeps none of it:
    // even a line with the word takes no more than a block. False at the end of the input.
    bool SkipLineWith(std::string_view word);

private:
    enum class LongLine { Without, With, WithFromStart };

    void Fill();
    void SkipLinesWithout(std::string_view word);
    bool TakeLine(std::size_t end, std::size_t next, std::string_view& line);
    bool FindLineWith(std::string_view word, std::string_view* line);
    LongLine PassLongLine(std::string_view word, bool keep);
    void Rewind(std::uint64_t offset);

    std::string m_path;
    FileHandle m_file;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    // No byte in m_begin..m_odd needs more of the line rules than dropping the CR of a
    // CR LF; m_odd is at most m_end.
    std::size_t m_odd = 0;
    bool m_eof = false;
    bool m_stopped = false;
    std::string m_scratch;
    // File offset of m_buffer[0].
    std::uint64_t m_base = 0;
    Progress m_progress;
    // Bytes read in all, a line read twice counted twice, and the furthest offset read.
    std::uint64_t m_read = 0;
    std::uint64_t m_reported = 0;
    std::uint64_t m_furthest = 0;
    std::uint64_t m_size = 0;
};

} // namespace zorvik
