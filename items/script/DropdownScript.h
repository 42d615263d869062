#pragma once

#include "ItemTables.h"
#include "TextEncoding.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// What makes a line an item line for the reader: it holds this word.
inline constexpr std::string_view ItemWord = "option";
// Where an item begins in a line; the items of a line after its first are counted, not read.
inline constexpr std::string_view ItemStart = "<option";
static_assert(ItemStart.substr(1) == ItemWord);

// How a menu's file is written: the tables hold its texts in this encoding already.
struct ScriptFormat {
    MenuEncoding encoding = MenuEncoding::Windows1251;
    // The UTF-8 byte-order mark in front of the first line; never written in Windows-1251.
    bool byteOrderMark = false;

    bool operator==(const ScriptFormat&) const = default;
};

struct ScriptReadResult {
    int count = 0; // items taken into the tables
    int leftOut = 0; // item lines past MaxItems that did not fit
    ScriptFormat format; // the file's, to be written again as it was
    // Lines that hold text but no item: none of them is kept by a save.
    std::uint64_t skippedLines = 0;
    // Items that stood in an item line after its first, which the reader does not take, as in
    // a file whose lines end in CR alone (a lone CR is dropped and the line goes on).
    std::uint64_t furtherItems = 0;
    // A read that ended before the end of the file as it was opened (LineReader::EndedEarlyAt):
    // where, and how many bytes of the file from there were not read; notRead is 0 when the
    // whole file was read. stoppedAtMark: ended by a 1A at the start of a line, otherwise by
    // the file growing shorter while it was read.
    std::uint64_t stoppedAt = 0;
    std::uint64_t notRead = 0;
    bool stoppedAtMark = false;
};

// One line of the script for item number n, without its line end; the tables' texts are in
// the encoding given.
std::string ScriptLine(
    const ItemTables& tables, int n, MenuEncoding encoding = MenuEncoding::Windows1251);

// The whole script for the first count items, every line ending in CR LF.
std::string DropdownScriptText(
    const ItemTables& tables, int count, const ScriptFormat& format = {});

// The same script as pieces to be written one after the other, which refer to the tables'
// texts wherever those go into the file as they are: a menu with a caption of hundreds of
// megabytes is saved without a second copy of it. Valid while the tables stay as they are.
class ScriptPieces {
public:
    ScriptPieces(const ItemTables& tables, int count, const ScriptFormat& format = {});
    // A copy would point at the other's pieces; a move keeps them where they are.
    ScriptPieces(const ScriptPieces&) = delete;
    ScriptPieces& operator=(const ScriptPieces&) = delete;
    ScriptPieces(ScriptPieces&&) = default;
    ScriptPieces& operator=(ScriptPieces&&) = default;

    std::span<const std::string_view> Pieces() const { return m_pieces; }

private:
    // Appends bytes of the script that are made here, not referred to.
    std::string& Own();
    void Refer(std::string_view text);

    std::deque<std::string> m_owned;
    std::vector<std::string_view> m_pieces;
    bool m_open = false;
};

// Writes the first count items as a script file, replacing the file safely (SafeSave).
void WriteDropdownScript(
    const std::string& path, int count, const ItemTables& tables, const ScriptFormat& format = {});

// Told how far a read has come; returns false to stop it. Called at least every few
// megabytes of the file (so a few hundredths of a second apart at most), also while long
// stretches without items are passed over, and once at the end with bytesRead == fileSize.
using ReadProgress = std::function<bool(std::uint64_t bytesRead, std::uint64_t fileSize)>;

// The read was stopped by its progress callback. It is a failed read like any other.
struct ReadCancelled : std::exception {
    const char* what() const noexcept override;
};

// Reads a script file, its items and its survey (ScriptSurvey.h) in one pass over its bytes,
// telling progress as it goes. The tables are replaced only when the whole file was read: on
// IoError, ReadCancelled or std::bad_alloc they are left exactly as they were.
ScriptReadResult ReadDropdownScript(
    const std::string& path, ItemTables& tables, const ReadProgress& progress = {});

// What the user is told of a read that ended before the file's end (UTF-8, Russian, one
// sentence); empty when the whole file was read.
std::string StoppedEarlyNote(const ScriptReadResult& read);

// What the user is told of items that stood after the first of their lines (furtherItems):
// how many, and that a save drops them. UTF-8, Russian; empty for none.
std::string FurtherItemsNote(const ScriptReadResult& read);

// The same reading over bytes already in memory; tables are reset first.
ScriptReadResult ParseDropdownScript(std::string_view bytes, ItemTables& tables);

} // namespace zorvik
