/*
 * Turns command-line arguments into a CommandRequest, words what is wrong with them, prints the
 * help and runs the chosen menu command. ParseArguments collects the options and files, then lets
 * CombinationMistake judge the finished request, and RunRequest hands it to the function for its
 * command. RunRequest takes no account of mistakes, help or version flags, so its caller has to
 * settle those first. Parsing, help and NamesMenuCommand share one option table, while Qt's help
 * and version options are listed apart from it and matched by hand in the parser.
 */
#include "CommandOptions.h"

#include "Win1251.h"

#include <algorithm>
#include <array>

namespace zorvik {

namespace {

// Names stand here without dashes, and HelpText adds them along with the angle brackets around the
// value name. Each entry takes a value, because the parser demands one for whatever Find returns.
// The order is the order of the help. A new menu command also needs a row in the commands table of
// ParseArguments and a case in RunRequest.
constexpr std::array Options = {
    CommandOption { "check", "МЕНЮ",
        "Проверить ссылки меню: вывести элементы, чьи ссылки указывают на несуществующие файлы "
        "(номер, ссылка, название). Код выхода: 0 — все файлы есть, 1 — некоторых нет, 2 — меню "
        "или каталог не прочитать либо команда задана с ошибкой." },
    CommandOption { "site", "КАТАЛОГ",
        "Локальный каталог сайта для --check и --unlisted (по умолчанию текущий)." },
    CommandOption { "list", "МЕНЮ",
        "Вывести все элементы меню: номер, отметка (* у выбранного, - у остальных), ссылка, "
        "название." },
    CommandOption { "unlisted", "МЕНЮ",
        "Вывести страницы сайта (.htm, .html, .shtml, .php), на которые не ведёт ни один "
        "элемент меню: путь и заголовок. Код выхода: 0 — таких нет, 1 — есть, 2 — меню или "
        "каталог не прочитать." },
    CommandOption { "import", "СТРАНИЦА",
        "Вывести выпадающий список (<select>) HTML-страницы как файл меню: в Windows-1251, или в "
        "UTF-8, если в нём есть знаки, которых в Windows-1251 нет." },
    CommandOption {
        "select", "ИМЯ", "Имя или id списка для --import, когда на странице их несколько." },
};

// The options help lists before the program's own: Qt's, in its Russian translation.
constexpr std::array HelpAndVersion = {
    CommandOption { "-h, --help", "", "Вывод справки по параметрам командной строки." },
    CommandOption { "--help-all", "", "Вывод справки с особыми параметрами Qt." },
    CommandOption { "-v, --version", "", "Показать сведения о версии." },
};

// Matches the whole name exactly, with no dashes and no abbreviations. The pointer leads into the
// static table, so it stays valid for the whole run; null means the name is not a menu option.
const CommandOption* Find(std::string_view name)
{
    const auto found = std::find_if(
        Options.begin(), Options.end(), [name](const CommandOption& o) { return o.name == name; });
    return found == Options.end() ? nullptr : &*found;
}

// Characters, not bytes: the help's columns count what the terminal shows.
std::size_t Width(std::string_view utf8)
{
    std::size_t width = 0;
    // A UTF-8 continuation byte has the form 10xxxxxx, so counting the other bytes counts
    // characters: "МЕНЮ" is 8 bytes but gives 4.
    for (const char c : utf8)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

// One element per character lets Wrapped cut at any index without splitting a UTF-8 sequence.
// DecodeUtf8 moves i itself, which is why the loop has no increment.
std::u32string Decoded(std::string_view utf8)
{
    std::u32string text;
    for (std::size_t i = 0; i < utf8.size();)
        text.push_back(DecodeUtf8(utf8, i));
    return text;
}

std::string Encoded(std::u32string_view text)
{
    std::string utf8;
    for (const char32_t c : text)
        AppendUtf8(utf8, c);
    return utf8;
}

std::string Padded(std::string_view text, std::size_t width)
{
    std::string padded(text);
    // The comparison comes before the subtraction because the sizes are unsigned: text wider than
    // the column would otherwise wrap round to a huge count. Such text is left whole and pushes
    // what follows it to the right.
    padded.append(width > Width(text) ? width - Width(text) : 0, ' ');
    return padded;
}

// One option's lines, its description wrapped to 79 columns beside the names, as Qt wraps it.
std::string Wrapped(std::string_view names, std::size_t nameWidth, std::string_view description)
{
    const std::u32string text = Decoded(description);
    // What remains for the description after two spaces of indent, the names column and one space
    // between. With a names column of 20 this is 79 - 23 = 56. The positions are signed so that -1
    // can mean "none".
    const long max = 79 - long(2 + nameWidth + 1);
    std::string out;
    bool namesShown = false;
    // Only the first line shows the names; later ones get a blank column of the same width, which
    // keeps the description aligned.
    const auto line = [&](std::u32string_view part) {
        out += "  " + Padded(namesShown ? std::string_view() : names, nameWidth) + ' '
            + Encoded(part) + '\n';
        namesShown = true;
    };
    const long length = long(text.size());
    long lineStart = 0, lastBreakable = -1, x = 0;
    for (long i = 0; i < length; ++i) {
        ++x;
        const char32_t c = text[std::size_t(i)];
        if (c == U' ' || c == U'\n')
            lastBreakable = i;
        long breakAt = -1, nextLineStart = -1;
        // The line has overflowed and holds a space, so it ends before that space, and the space
        // itself is dropped. The scan then goes back to the start of the next line, and the
        // characters after the space are read again.
        if (x > max && lastBreakable != -1) {
            breakAt = lastBreakable;
            // Without a space to break at, a long word is cut once x reaches max. The same branch
            // flushes the rest of the text at its last character.
            nextLineStart = lastBreakable + 1;
        } else if ((x > max - 1 && lastBreakable == -1) || i == length - 1) {
            breakAt = i + 1;
            nextLineStart = breakAt;
        } else if (c == U'\n') {
            breakAt = i;
            nextLineStart = i + 1;
        }
        if (breakAt != -1) {
            line(std::u32string_view(text).substr(
                std::size_t(lineStart), std::size_t(breakAt - lineStart)));
            x = 0;
            lastBreakable = -1;
            lineStart = nextLineStart;
            // One space at the start of the new line is skipped, as when a word was cut right
            // before a space, so the text does not begin one column too far in.
            if (lineStart < length && text[std::size_t(lineStart)] == U' ')
                ++lineStart;
            i = lineStart;
        }
    }
    // An empty description never enters the loop, yet the option still gets its line.
    if (!namesShown)
        out += "  " + std::string(names) + '\n';
    return out;
}

} // namespace

std::span<const CommandOption> MenuCommandOptions()
{
    return Options;
}

// Returns the first broken rule as a message, or an empty string when the combination is allowed.
// It needs the command and its name already filled in. With a command any loose file is one too
// many, since the menu or page is the option's value; without one a single file may be opened, so
// the second is reported.
std::string CombinationMistake(const CommandRequest& request)
{
    using Command = CommandRequest::Command;
    if (request.hasSite && request.command != Command::Check
        && request.command != Command::Unlisted)
        return "--site задаёт каталог сайта для --check и --unlisted.";
    if (request.hasSelect && request.command != Command::Import)
        return "--select выбирает список страницы для --import.";
    if (request.command != Command::None && !request.files.empty())
        return "Лишний аргумент «" + request.files[0]
            + "»: " + (request.command == Command::Import ? "страница" : "меню")
            + " задаётся после --" + request.commandName + ".";
    if (request.files.size() > 1)
        return "Лишний аргумент «" + request.files[1] + "»: открыть можно только один файл.";
    return {};
}

// The request is filled as far as the arguments allow even when there is a mistake, and help or
// version can be set alongside one. An empty mistake means the arguments were accepted.
CommandRequest ParseArguments(const std::vector<std::string>& arguments, std::string& mistake)
{
    using Command = CommandRequest::Command;
    CommandRequest request;
    mistake.clear();
    std::vector<std::string> unknown;
    // The row order decides which command wins when several are given, and should follow the
    // help's. An option found by Find but neither here nor handled as site or select would be
    // accepted and its value dropped.
    const struct {
        std::string_view name;
        Command command;
    } commands[] = {
        { "check", Command::Check },
        { "list", Command::List },
        { "unlisted", Command::Unlisted },
        { "import", Command::Import },
    };
    bool named[std::size(commands)] = {};
    std::string values[std::size(commands)];
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Everything after a bare "--" is a file, even if it begins with a dash.
        if (argument == "--") {
            request.files.insert(
                request.files.end(), arguments.begin() + long(i) + 1, arguments.end());
            break;
        }
        // A lone "-" counts as a file name, and so does an empty argument.
        if (!argument.starts_with('-') || argument == "-") {
            request.files.push_back(argument);
            continue;
        }
        const bool longForm = argument.starts_with("--");
        const std::string body = argument.substr(longForm ? 2 : 1);
        // "-xy" is -x and -y, as Qt reads it; of the short names only -h, -? and -v are known.
        if (!longForm && body.size() > 1 && body.find('=') == std::string::npos) {
            for (const char letter : body) {
                if (letter == 'h' || letter == '?')
                    request.help = true;
                else if (letter == 'v')
                    request.version = true;
                else
                    unknown.emplace_back(1, letter);
            }
            continue;
        }
        // Without '=' the position is npos, and substr then takes the whole body as the name. A
        // single dash with '=' also gets here, so "-check=a" reads as "--check=a".
        const std::size_t equals = body.find('=');
        const std::string name = body.substr(0, equals);
        if (name == "h" || name == "help" || name == "help-all" || name == "?") {
            request.help = true;
            continue;
        }
        if (name == "v" || name == "version") {
            request.version = true;
            continue;
        }
        const CommandOption* option = Find(name);
        if (!option) {
            unknown.push_back(name);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = body.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like: in "--check --list" the menu is
            // "--list" and no list command is seen. The increment keeps it from being read again.
            value = arguments[++i];
        } else {
            if (mistake.empty())
                mistake = "Отсутствует значение после «" + argument + "».";
            continue;
        }
        if (name == "site") {
            request.site = value;
            request.hasSite = true;
        } else if (name == "select") {
            request.select = value;
            request.hasSelect = true;
        } else {
            for (std::size_t c = 0; c < std::size(commands); ++c)
                if (commands[c].name == name) {
                    // A repeated command keeps its last value and is not a conflict with itself.
                    named[c] = true;
                    values[c] = value;
                }
        }
    }
    // Told in the order help lists them, whatever order they came in, as Qt's reading does.
    for (std::size_t c = 0; c < std::size(commands); ++c) {
        if (!named[c])
            continue;
        // For "--list a --check b" the request keeps check with menu b, and the message names
        // --check before --list.
        if (request.command != Command::None) {
            if (mistake.empty())
                mistake = "--" + request.commandName + " и --" + std::string(commands[c].name)
                    + " не задаются вместе.";
            break;
        }
        request.command = commands[c].command;
        request.commandName = commands[c].name;
        request.menu = values[c];
    }
    request.unknownOptions = !unknown.empty();
    if (!unknown.empty()) {
        std::string names;
        for (const std::string& name : unknown)
            names += (names.empty() ? "" : ", ") + name;
        // Unknown options replace a mistake found earlier: "--foo --site" reports foo, not the
        // missing value.
        mistake = unknown.size() == 1 ? "Неизвестный параметр «" + names + "»."
                                      : "Неизвестные параметры: " + names + ".";
    }
    if (mistake.empty())
        mistake = CombinationMistake(request);
    return request;
}

// Looks only for a name from the option table, so --site and --select count too, and one dash is
// as good as two. Values are not told apart from options here; nothing is parsed or checked.
bool NamesMenuCommand(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        const std::size_t dashes = argument.starts_with("--") ? 2
            : argument.starts_with('-')                       ? 1
                                                              : 0;
        // With no '=' the length is npos less the dashes, still far beyond the end, so substr
        // stops at the end of the argument.
        if (dashes > 0 && Find(argument.substr(dashes, argument.find('=') - dashes)))
            return true;
    }
    return false;
}

// All rows are gathered before any is printed, because the names column depends on the widest of
// them.
std::string HelpText(std::string_view program)
{
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const CommandOption& option : HelpAndVersion)
        rows.emplace_back(option.name, option.description);
    for (const CommandOption& option : Options)
        rows.emplace_back(
            "--" + std::string(option.name) + " <" + std::string(option.valueName) + ">",
            option.description);
    // Qt leaves a column free after the longest names, and never more than 50 for them.
    std::size_t width = 0;
    for (const auto& [names, description] : rows)
        width = std::max(width, Width(names));
    // The longest names here, "--import <СТРАНИЦА>", take 19 columns, which makes the column 20.
    width = std::min<std::size_t>(50, width + 1);
    std::string text = "Использование: " + std::string(program) + " [параметры] "
        + std::string(FileArgument.valueName) + "\n" + std::string(ProgramDescription)
        + "\n\nПараметры:\n";
    for (const auto& [names, description] : rows)
        text += Wrapped(names, width, description);
    text += "\nАргументы:\n" + Wrapped(FileArgument.name, width, FileArgument.description);
    return text;
}

CommandResult RunRequest(const CommandRequest& request, bool toTerminal, const OutputSink& out)
{
    using Command = CommandRequest::Command;
    // An empty site, whether left out or given as "--site=", means the current folder.
    const std::string site = request.site.empty() ? std::string(".") : request.site;
    switch (request.command) {
    case Command::Check:
        return CheckCommand(request.menu, site, out);
    case Command::List:
        return ListCommand(request.menu, out);
    case Command::Unlisted:
        return UnlistedCommand(request.menu, site);
    case Command::Import:
        // The optional keeps a --select with an empty value distinct from no --select at all.
        return ImportCommand(request.menu,
            request.hasSelect ? std::optional<std::string>(request.select) : std::nullopt,
            toTerminal);
    case Command::None:
        break;
    }
    return {};
}

} // namespace zorvik
