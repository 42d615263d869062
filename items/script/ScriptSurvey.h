#pragma once

#include "FileHandle.h"
#include "LineRules.h"
#include "TextEncoding.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zorvik {

// What the item reader does not look at in a menu file: the encoding its texts are in, and
// how many of its lines hold text but no item (a comment, a function), which a save drops.
struct ScriptSurvey {
    // UTF-8 when the file begins with the byte-order mark, or when its text up to where the
    // input ends is valid UTF-8 and holds a byte of 0x80 or above; Windows-1251 otherwise.
    MenuEncoding encoding = MenuEncoding::Windows1251;
    bool byteOrderMark = false;
    // Lines that hold anything besides spaces, tabs and line-end bytes and are not item lines
    // (do not contain "option"), split and cut as the item reader splits them (LineSplitter).
    std::uint64_t skippedLines = 0;
};

// Surveys a file given piece by piece, in whatever pieces it comes: a line, a UTF-8 sequence
// or the mark may be split between them.
class ScriptSurveyor {
public:
    // False once the input has ended (byte 1A at the start of a line); what follows is not
    // part of the menu.
    bool Feed(std::string_view bytes);
    ScriptSurvey Finish();

private:
    void Start();
    void Process(std::string_view bytes);
    const char* PlainLines(const char* p, const char* end);
    const char* LineStep(const char* p, const char* end);
    void LinePiece(std::string_view piece);
    void EndLine();

    std::string m_head; // the first bytes, until the mark is told apart
    bool m_started = false;
    bool m_ended = false;
    bool m_lineStart = true; // the next byte is a line's first
    LinePieces m_pieces; // the line under way, which may come in pieces
    bool m_text = false;
    bool m_item = false;
    std::string m_tail; // the line's last few bytes, for a word split between pieces
    std::string m_scratch;
    Utf8Validator m_utf8;
    ScriptSurvey m_survey;
};

ScriptSurvey SurveyScript(std::string_view bytes);

// What the user is told after a read that passed over lines holding text, naming how many;
// empty for none. UTF-8, one sentence or two, without a line end.
std::string SkippedLinesNote(std::uint64_t skippedLines);

// Called at least once per LineReader::ProgressStep bytes and at the end, as LineReader's
// progress is; it may throw to stop the survey.
using SurveyProgress = std::function<void(std::uint64_t bytesRead, std::uint64_t fileSize)>;

// The survey of the open file fd, from its start, whatever its offset (it is not moved): the
// file the item reader read (LineReader::File), so that both see the same bytes. Failures
// throw IoError naming path, as the item reader's do.
ScriptSurvey SurveyScriptFile(
    const FileHandle& file, const std::string& path, const SurveyProgress& progress = {});

} // namespace zorvik
