#pragma once

#include <string>

namespace zorvik {

// The commands that read a menu from a shell, without a window: what they print and the
// status the process ends with. Both encodings are read; output is UTF-8.
struct CommandResult {
    std::string out; // standard output
    std::string err; // standard error
    int status = 0;
};

// Exit statuses of CheckCommand; ListCommand uses the first and the last.
inline constexpr int AllTargetsPresent = 0;
inline constexpr int SomeTargetsMissing = 1;
inline constexpr int CannotRead = 2;

// Checks every link of the menu file against siteDir: one line per item whose target is
// missing, "number<TAB>link<TAB>caption", then a one-line summary on standard error that
// counts external and empty links apart. Only missing files make SomeTargetsMissing.
// A menu or a site folder that cannot be read gives the window's message, naming the
// file, and CannotRead.
CommandResult CheckCommand(const std::string& menuPath, const std::string& siteDir);

// Every item of the menu file as "number<TAB>mark<TAB>link<TAB>caption", the mark "*"
// for the pre-selected item and "-" for the others: a field that is never empty keeps
// the columns in place for shell tools that run adjacent tabs together. Lines of the file
// that hold text but no item are counted on standard error.
CommandResult ListCommand(const std::string& menuPath);

} // namespace zorvik
