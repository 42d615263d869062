#pragma once

#include "CommandOptions.h"
#include "MenuCommands.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <string>

namespace zorvik::ui {
class TForm1;
}

namespace zorvik {

// The program's own command line, in Russian:
//   zorvik [ФАЙЛ]                     the window, with the menu in ФАЙЛ opened as the open
//                                     command would
//   zorvik --help | --version         answered without any window
//   zorvik --check МЕНЮ [--site КАТАЛОГ], zorvik --list МЕНЮ,
//   zorvik --unlisted МЕНЮ [--site КАТАЛОГ], zorvik --import СТРАНИЦА [--select ИМЯ]
//                                     a menu or a page read and printed without any window,
//                                     for shell scripts and a site's build (MenuCommands.h)
//
// main must know from the raw arguments whether a request is answered without a window,
// before it starts the window system: where there is no display, that start ends the
// program. An option of that kind is declared in the constructor, its names are listed
// in WindowlessNames (CommandLine.cpp) and its work goes into RunWithoutWindow.
class CommandLine {
public:
    // The texts of Qt's own options are translated as they are declared: install the
    // translations first.
    CommandLine();

    // Whether the arguments (program name first, Qt's own options still in) ask for
    // something done without a window.
    static bool RunsWithoutWindow(const QStringList& arguments);
    // Whether the arguments name an option of the commands without a window, so that a mistake in
    // them ends with CannotRead.
    static bool NamesMenuCommand(const QStringList& arguments);
    // Whether a window system is there to start: a display, or a platform named
    // explicitly. Where none is, Qt would abort with a message that points the wrong way.
    static bool WindowSystemNamed(const QStringList& arguments);
    // The one line, Russian and English, for a start without a graphical session.
    static QString NoDisplayMessage();
    // The message for options that neither the program nor Qt knows, worded as Qt words it
    // ("Неизвестный параметр «chek»."); empty when there are none. main asks it before
    // anything else, with or without a display, and ends with CannotRead: a site's build
    // must not take a mistyped command for a broken link or a missing display.
    static QString UnknownOptionMessage(const QStringList& arguments);

    // The arguments main was given, each carried unchanged through a QString (PathText.h):
    // a file or folder named on the command line is found by the very bytes the system
    // gave, as QCoreApplication::arguments() would lose any that are no UTF-8.
    static QStringList ArgumentsOf(int argc, char* argv[]);

    // Reads the arguments (ArgumentsOf, Qt's own options left out or not). Help, version and
    // mistakes are printed and end the process, as QCommandLineParser does: 0 after help
    // and version, 1 after a mistake.
    void Process(const QStringList& arguments);
    // The same reading, without printing or ending: false on a mistake, told by ErrorText.
    bool Parse(const QStringList& arguments);
    QString ErrorText() const { return m_error; }

    // The work of a request for which RunsWithoutWindow holds, once Process has read it:
    // prints what RunMenuCommand gives and returns its exit code.
    int RunWithoutWindow();
    // What --check, --list, --unlisted or --import prints and its status; an empty result
    // with status 0 when none was given. The rows of --check and --list go to out as they
    // are made, when it is given.
    CommandResult RunMenuCommand(const OutputSink& out = {}) const;

    // The menu named on the command line, as an absolute path (its bytes carried as
    // PathText.h carries them): the window moves to the site's folder before it opens the
    // file. Empty when none was named.
    QString FileName() const { return m_fileName; }

private:
    // What the parser leaves to the program: the positional arguments.
    bool ReadParsed();

    QCommandLineParser m_parser;
    CommandRequest m_request;
    QString m_fileName;
    QString m_error;
};

// "program: message" and a line end, as the terminal should be given them (ForTerminal): an
// argument quoted in a message is the user's bytes, and may hold anything.
std::string TerminalMessage(const QString& program, const QString& message);

// Shows the window and then opens the menu named on the command line, as the open command
// would: a file that cannot be read gives its message, and the window stays.
void StartWindow(ui::TForm1& form, const CommandLine& commandLine);

} // namespace zorvik
