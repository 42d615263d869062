#include "CommandLine.h"

#include "ErrorDisplay.h"
#include "IoError.h"
#include "LinkPaths.h"
#include "PathText.h"
#include "Settings.h"
#include "Unit1.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace zorvik {

namespace {

// The options of the commands that read a menu without a window: the core's.
QStringList MenuCommandNamesOf()
{
    QStringList names;
    for (const CommandOption& option : MenuCommandOptions())
        names << QString::fromUtf8(option.name.data(), qsizetype(option.name.size()));
    return names;
}

const QStringList MenuCommandNames = MenuCommandNamesOf();

// The names of every option answered without a window. Help's and version's are the ones
// QCommandLineParser gives them.
const QStringList WindowlessNames = QStringList { QStringLiteral("h"), QStringLiteral("help"),
    QStringLiteral("help-all"), QStringLiteral("v"), QStringLiteral("version") }
    + MenuCommandNames;

// "--name=value", "--name" or "-n" as the bare name; an empty string for what is no option.
QString OptionName(const QString& argument)
{
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
        return {};
    const qsizetype dashes = argument.startsWith(QLatin1String("--")) ? 2 : 1;
    return argument.mid(dashes).section(QLatin1Char('='), 0, 0);
}

// Qt's own options, as its manual lists them, which QApplication takes out of the
// arguments before the program reads them. A request answered without a window has no
// QApplication, so they are taken out here: "zorvik -platform offscreen --help" then
// answers as "zorvik --help" does instead of calling -platform unknown.
const QStringList QtOptionsWithValue = {
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("session"),
    QStringLiteral("display"),
    QStringLiteral("geometry"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("qmljsdebugger"),
};
const QStringList QtSwitches = {
    QStringLiteral("reverse"),
    QStringLiteral("widgetcount"),
    QStringLiteral("testability"),
    QStringLiteral("qdevel"),
};

QStringList WithoutQtOptions(const QStringList& arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i > 0 && argument == QLatin1String("--")) {
            kept += arguments.mid(i);
            break;
        }
        const QString name = i > 0 ? OptionName(argument) : QString();
        if (QtSwitches.contains(name))
            continue;
        if (QtOptionsWithValue.contains(name)) {
            // "-style=fusion" carries its value; "-platform offscreen" takes the next one.
            if (!argument.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        kept << argument;
    }
    return kept;
}

// The file named relative to the folder the program started in, as an absolute path; the
// bytes of both kept as the system gave them.
QString AbsolutePath(const QString& name)
{
    std::string path = ui::TextToPath(name);
    if (!path.starts_with('/')) {
        try {
            path = JoinSitePath(CurrentDirectory(), path);
        } catch (const IoError&) {
            // A start folder that is gone: the name as given still names the file, if any.
        }
    }
    return ui::PathToText(path);
}

} // namespace

CommandLine::CommandLine()
{
    const auto text = [](std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    };
    m_parser.setApplicationDescription(text(ProgramDescription));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addPositionalArgument(
        text(FileArgument.name), text(FileArgument.description), text(FileArgument.valueName));
    for (const CommandOption& option : MenuCommandOptions())
        m_parser.addOption({ text(option.name), text(option.description), text(option.valueName) });
}

bool CommandLine::RunsWithoutWindow(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // After "--" everything is a file name, however it begins.
        if (arguments[i] == QLatin1String("--"))
            break;
        if (WindowlessNames.contains(OptionName(arguments[i])))
            return true;
    }
    return false;
}

bool CommandLine::WindowSystemNamed(const QStringList& arguments)
{
    for (const char* variable : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    // "-platform" names one only with a value after it; alone, Qt ignores it.
    for (qsizetype i = 1; i + 1 < arguments.size() && arguments[i] != QLatin1String("--"); ++i)
        if (OptionName(arguments[i]) == QLatin1String("platform"))
            return true;
    return false;
}

QString CommandLine::NoDisplayMessage()
{
    return QStringLiteral("Зорвику нужен графический сеанс (X11 или Wayland); попробовать без "
                          "него можно так: xvfb-run -a zorvik. / Zorvik needs a graphical session "
                          "(X11 or Wayland); to try it without one: xvfb-run -a zorvik.");
}

QString CommandLine::UnknownOptionMessage(const QStringList& arguments)
{
    CommandLine commandLine;
    commandLine.m_parser.parse(WithoutQtOptions(arguments));
    const QStringList unknown = commandLine.m_parser.unknownOptionNames();
    if (unknown.isEmpty())
        return {};
    if (unknown.size() == 1)
        return QStringLiteral("Неизвестный параметр «%1».").arg(unknown[0]);
    return QStringLiteral("Неизвестные параметры: %1.").arg(unknown.join(QStringLiteral(", ")));
}

bool CommandLine::NamesMenuCommand(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i)
        if (MenuCommandNames.contains(OptionName(arguments[i])))
            return true;
    return false;
}

void CommandLine::Process(const QStringList& arguments)
{
    if (!Parse(arguments)) {
        std::fputs(TerminalMessage(QCoreApplication::applicationName(), m_error).c_str(), stderr);
        // A site's build tells a broken link by status 1; a mistyped command must not pass
        // for one.
        std::exit(NamesMenuCommand(arguments) ? CannotRead : EXIT_FAILURE);
    }
    // Help and version, answered as QCommandLineParser answers them.
    m_parser.process(WithoutQtOptions(arguments));
}

QStringList CommandLine::ArgumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << ui::PathToText(argv[i]);
    return arguments;
}

bool CommandLine::Parse(const QStringList& arguments)
{
    if (!m_parser.parse(WithoutQtOptions(arguments))) {
        m_error = m_parser.errorText();
        return false;
    }
    return ReadParsed();
}

bool CommandLine::ReadParsed()
{
    const auto bytes = [](const QString& text) { return ui::TextToPath(text); };
    m_request = {};
    for (const QString& file : m_parser.positionalArguments())
        m_request.files.push_back(bytes(file));
    const struct {
        const char* name;
        CommandRequest::Command command;
    } commands[] = {
        { "check", CommandRequest::Command::Check },
        { "list", CommandRequest::Command::List },
        { "unlisted", CommandRequest::Command::Unlisted },
        { "import", CommandRequest::Command::Import },
    };
    for (const auto& [name, command] : commands) {
        const QString option = QLatin1String(name);
        if (!m_parser.isSet(option))
            continue;
        if (m_request.command != CommandRequest::Command::None) {
            m_error = QStringLiteral("--%1 и --%2 не задаются вместе.")
                          .arg(QString::fromStdString(m_request.commandName), option);
            return false;
        }
        m_request.command = command;
        m_request.commandName = name;
        m_request.menu = bytes(m_parser.value(option));
    }
    m_request.site = bytes(m_parser.value(QStringLiteral("site")));
    m_request.hasSite = m_parser.isSet(QStringLiteral("site"));
    m_request.select = m_parser.value(QStringLiteral("select")).toStdString();
    m_request.hasSelect = m_parser.isSet(QStringLiteral("select"));
    if (const std::string mistake = CombinationMistake(m_request); !mistake.empty()) {
        m_error = ui::PathToText(mistake);
        return false;
    }
    m_fileName
        = m_request.files.empty() ? QString() : AbsolutePath(ui::PathToText(m_request.files[0]));
    return true;
}

CommandResult CommandLine::RunMenuCommand(const OutputSink& out) const
{
    return RunRequest(m_request, ::isatty(STDOUT_FILENO) != 0, out);
}

int CommandLine::RunWithoutWindow()
{
    // Help and version have been answered by Process, which ended the program. The rows go
    // out as they are made: a long field is never held whole again for printing.
    const CommandResult result = RunMenuCommand(
        [](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); });
    std::fwrite(result.out.data(), 1, result.out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(result.err.data(), 1, result.err.size(), stderr);
    return result.status;
}

std::string TerminalMessage(const QString& program, const QString& message)
{
    return ForTerminal(ui::TextToPath(program)) + ": " + ForTerminal(ui::TextToPath(message))
        + "\n";
}

void StartWindow(ui::TForm1& form, const CommandLine& commandLine)
{
    form.show();
    if (!commandLine.FileName().isEmpty())
        ui::ErrorDisplay::Guarded(
            [&] { form.OpenScriptPath(ui::TextToPath(commandLine.FileName())); });
}

} // namespace zorvik
