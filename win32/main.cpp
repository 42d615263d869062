// zorvik.exe: the commands without a window, as the Linux build answers them. Arguments come
// as UTF-16 and are taken as UTF-8; what is printed is the same bytes the Linux build prints,
// UTF-8 with the line ends it has (a menu printed by --import keeps its CR LF whole).
#include "CommandOptions.h"
#include "MenuCommands.h"
#include "Version.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* wide)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string text(std::size_t(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

void Print(std::FILE* to, std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), to);
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf8(argv[i]));
    const std::string program = "zorvik";

    std::string mistake;
    const zorvik::CommandRequest request = zorvik::ParseArguments(arguments, mistake);
    if (!mistake.empty()) {
        Print(stderr, program + ": " + zorvik::ForTerminal(mistake) + "\n");
        return request.unknownOptions || zorvik::NamesMenuCommand(arguments) ? zorvik::CannotRead
                                                                             : 1;
    }
    if (request.help) {
        Print(stdout, zorvik::HelpText(argc > 0 ? Utf8(argv[0]) : program));
        return 0;
    }
    if (request.version) {
        Print(stdout, program + " " + zorvik::Version + "\n");
        return 0;
    }
    if (request.command == zorvik::CommandRequest::Command::None) {
        Print(stderr,
            program
                + ": окна в этой сборке нет; меню читают --list, --check, --unlisted и --import "
                  "(zorvik --help).\n");
        return 1;
    }
    const bool toTerminal = _isatty(_fileno(stdout)) != 0;
    const zorvik::CommandResult result = zorvik::RunRequest(
        request, toTerminal, [](std::string_view bytes) { Print(stdout, bytes); });
    Print(stdout, result.out);
    std::fflush(stdout);
    Print(stderr, result.err);
    return result.status;
}
