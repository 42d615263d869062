#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvik {

// The rules by which both of our text files are split into lines, in one place for the item
// reader (LineReader), the survey of a menu (ScriptSurvey) and the settings reader:
// - a line ends at LF; a CR is never part of a line, whether it stands before the LF or
//   anywhere else (a lone CR is dropped and the line goes on);
// - byte 1A at the start of a line ends the input; inside a line it ends that line, and the
//   rest of it up to its LF is skipped;
// - a last line without LF is still a line.

inline constexpr char EndOfText = '\x1A';

// The first byte in data[from..end) that needs more of the rules than dropping the CR of a
// CR LF: a 1A, or a CR that does not stand right before an LF (one at end counts, as its LF
// may not be read yet); end when there is none. Almost no file has one, so a reader looks
// once over a whole block instead of once per line.
std::size_t FindOddByte(const char* data, std::size_t from, std::size_t end);

// The first place in data[from..to) where word (at least two bytes) may start, judged by its
// first two bytes and its last; to when there is none. data must reach word.size() - 1 bytes
// beyond to.
std::size_t FindWordStart(
    const char* data, std::size_t from, std::size_t to, std::string_view word);

// Applies the rules to one whole raw line, its LF taken off. False when the line starts with
// 1A: the input ends there. plain tells that the line holds no byte FindOddByte finds. The
// view points into raw or into scratch.
bool CleanLine(
    std::string_view raw, std::string_view& line, std::string& scratch, bool plain = false);

// The rules for a line that comes in pieces (none holding its LF), in order.
class LinePieces {
public:
    // The bytes of the piece that the line keeps: none once a 1A has cut the line, none from
    // a 1A on, and no CR. The view points into piece or into scratch.
    std::string_view Keep(std::string_view piece, std::string& scratch);
    // A 1A has cut the line: the rest of its pieces are skipped.
    bool Cut() const { return m_cut; }
    // A new line begins.
    void Restart() { m_cut = false; }

private:
    bool m_cut = false;
};

} // namespace zorvik
