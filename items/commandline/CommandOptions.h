#pragma once

#include "MenuCommands.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// The program's command line, the same on every system: its options and their help, and the
// rules of which go together. The Linux build reads it with Qt's parser, whose help and
// messages the Windows build, which has no Qt, gives in the same words (ParseArguments,
// HelpText).
struct CommandOption {
    std::string_view name; // without the dashes
    std::string_view valueName; // empty for a switch
    std::string_view description;
};

inline constexpr std::string_view ProgramDescription
    = "Редактор выпадающего меню навигации веб-сайта.";
inline constexpr CommandOption FileArgument { "ФАЙЛ", "[ФАЙЛ]",
    "Файл меню (.js), который открыть после запуска." };

// --check, --site, --list, --unlisted, --import and --select, in the order help lists them.
std::span<const CommandOption> MenuCommandOptions();

// What a command line asks for.
struct CommandRequest {
    enum class Command { None, Check, List, Unlisted, Import };
    Command command = Command::None;
    std::string commandName; // the option that named it, without the dashes
    std::string menu; // the menu, or the page for --import
    std::string site; // empty: the current folder
    bool hasSite = false;
    std::string select;
    bool hasSelect = false;
    std::vector<std::string> files; // positional arguments
    bool help = false;
    bool version = false;
    bool unknownOptions = false; // some option is none of the program's
};

// The mistake in a request's combination of options, or empty: two commands at once, --site
// or --select without their command, a file beside a command or more than one file.
std::string CombinationMistake(const CommandRequest& request);

// Reads arguments (the program's name left out) as Qt's parser reads the same options: "--name
// value", "--name=value", "-h", "-v", "--" before file names. A mistake in them, in the words
// Qt's Russian translation uses ("Неизвестный параметр «x».", "Отсутствует значение после
// «--list».") or CombinationMistake's, goes to mistake.
CommandRequest ParseArguments(const std::vector<std::string>& arguments, std::string& mistake);

// Whether arguments name an option of the commands without a window before any "--": a
// mistake in them then ends with CannotRead, so that a site's build does not take it for a
// broken link.
bool NamesMenuCommand(const std::vector<std::string>& arguments);

// The help Qt's parser prints for these options, for a program called program.
std::string HelpText(std::string_view program);

// What a request's command prints and its status; empty with status 0 for none. toTerminal:
// standard output is a terminal (ImportCommand).
CommandResult RunRequest(
    const CommandRequest& request, bool toTerminal, const OutputSink& out = {});

} // namespace zorvik
