#include "CommandLine.h"

#include "ErrorDisplay.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace zorvik {

namespace {

// The names of every option answered without a window. Help's and version's are the ones
// QCommandLineParser gives them.
const QStringList WindowlessNames = {
    QStringLiteral("h"),
    QStringLiteral("help"),
    QStringLiteral("help-all"),
    QStringLiteral("v"),
    QStringLiteral("version"),
};

// "--name=value", "--name" or "-n" as the bare name; an empty string for what is no option.
QString OptionName(const QString& argument)
{
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
        return {};
    const qsizetype dashes = argument.startsWith(QLatin1String("--")) ? 2 : 1;
    return argument.mid(dashes).section(QLatin1Char('='), 0, 0);
}

} // namespace

CommandLine::CommandLine()
{
    m_parser.setApplicationDescription(
        QStringLiteral("Редактор выпадающего меню навигации веб-сайта."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addPositionalArgument(QStringLiteral("ФАЙЛ"),
        QStringLiteral("Файл меню (.js), который открыть после запуска."),
        QStringLiteral("[ФАЙЛ]"));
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
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i)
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

void CommandLine::Process(const QCoreApplication& application)
{
    m_parser.process(application);
    if (!ReadParsed()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
            qPrintable(m_error));
        std::exit(EXIT_FAILURE);
    }
}

bool CommandLine::Parse(const QStringList& arguments)
{
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }
    return ReadParsed();
}

bool CommandLine::ReadParsed()
{
    const QStringList files = m_parser.positionalArguments();
    if (files.size() > 1) {
        m_error
            = QStringLiteral("Лишний аргумент «%1»: открыть можно только один файл.").arg(files[1]);
        return false;
    }
    m_fileName = files.isEmpty() ? QString() : QFileInfo(files[0]).absoluteFilePath();
    return true;
}

int CommandLine::RunWithoutWindow()
{
    // Help and version have been answered by Process, which ended the program.
    return EXIT_SUCCESS;
}

void StartWindow(TForm1& form, const CommandLine& commandLine)
{
    form.show();
    if (!commandLine.FileName().isEmpty())
        ErrorDisplay::Guarded([&] { form.OpenScript(commandLine.FileName()); });
}

} // namespace zorvik
