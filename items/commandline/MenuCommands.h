#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// The commands that read a menu from a shell, without a window: what they print and the
// status the process ends with. Both encodings are read; output is UTF-8.
struct CommandResult {
    std::string out; // standard output, unless it went to an OutputSink
    std::string err; // standard error
    int status = 0;
};

// Where a command's standard output goes as it is made. A field is converted and escaped a
// piece at a time and each piece handed on, so that a caption of hundreds of megabytes is
// never held a second time; without a sink the output is gathered in CommandResult::out.
using OutputSink = std::function<void(std::string_view bytes)>;

// Exit statuses of CheckCommand; ListCommand uses the first and the last.
inline constexpr int AllTargetsPresent = 0;
inline constexpr int SomeTargetsMissing = 1;
inline constexpr int CannotRead = 2;

// Checks every link of the menu file against siteDir: one line per item whose target is
// missing, "number<TAB>link<TAB>caption", then a one-line summary on standard error that
// counts external and empty links apart. Only missing files make SomeTargetsMissing.
// A menu or a site folder that cannot be read gives the window's message, naming the
// file, and CannotRead; so does running out of memory, in Russian. Every field, and the
// file named in a message, is printed as ForTerminal gives it.
CommandResult CheckCommand(
    const std::string& menuPath, const std::string& siteDir, const OutputSink& out = {});

// Every item of the menu file as "number<TAB>mark<TAB>link<TAB>caption", the mark "*"
// for the pre-selected item and "-" for the others: a field that is never empty keeps
// the columns in place for shell tools that run adjacent tabs together. Lines of the file
// that hold text but no item are counted on standard error.
CommandResult ListCommand(const std::string& menuPath, const OutputSink& out = {});

// The pages below siteDir that no item of the menu file links to (SitePages.h), one line each,
// "path<TAB>title", the file name standing for a missing title; a page that could not be read
// is named on standard error with the reason. SomeTargetsMissing when there are any,
// CannotRead when the menu or the site folder cannot be read.
CommandResult UnlistedCommand(const std::string& menuPath, const std::string& siteDir);

// The drop-down of an HTML page as a menu script on standard output, in Windows-1251 unless
// it holds a character that needs UTF-8, lines ending in CR LF. A page with several <select>s
// needs selectName, the name or id of one; CannotRead, with the names on standard error,
// without it, and for a page without a <select> or one that cannot be read. toTerminal: the
// output is for a person at a terminal, so each line goes out in UTF-8 as ForTerminal gives it.
CommandResult ImportCommand(const std::string& pagePath,
    const std::optional<std::string>& selectName, bool toTerminal = false);

// UTF-8 text as a terminal should be given it: text, not commands. Every control character
// (C0, DEL and the C1 range U+0080 to U+009F) is escaped, TAB, LF and CR as \t, \n and \r,
// the others as \x and two hexadecimal digits (ESC as \x1b, U+009B as \x9b), so that a row
// stays one line of its columns; so is every byte that is no part of valid UTF-8 (a file name
// or a menu that is no UTF-8), as \x and its two digits, and every bidirectional control
// (U+202A to U+202E, U+2066 to U+2069) as \u and four. A backslash stays as it is. Every
// message to the terminal goes through it: arguments, paths and texts from files alike.
std::string ForTerminal(std::string_view text);

} // namespace zorvik
