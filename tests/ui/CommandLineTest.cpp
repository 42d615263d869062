/*
 * Checks how the program reads its command line at three levels: the static helpers and parsers,
 * called in-process; the main window started on a file named there; and the built executable, run
 * as a child process. The in-process tests compare the Qt parser with its Qt-free twin and feed
 * odd names through the path and text conversions. The window tests depend on the process's
 * current folder and on the global message sink, so they set both before a form is made and put
 * them back afterwards. The executable tests compare exit codes, output and error text, where 2
 * marks a request that could not be carried out.
 */
#include "CommandLine.h"
#include "DirectoryListBox.h"
#include "ErrorDisplay.h"
#include "ItemTables.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "PathText.h"
#include "QtPrinters.h"
#include "Unit1.h"
#include "Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace zorvik::ui;
using namespace Qt::StringLiterals;

namespace {

// ASSERT_TRUE returns from this function alone, not from the test that called it. Callers
// therefore wrap the call in ASSERT_NO_FATAL_FAILURE, so that a file that could not be made stops
// them as well.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // WriteOnly creates the file or empties an old one. Without the Text flag the bytes go out as
    // given, so the CRLF line ends and single-byte Cyrillic in the menus stay exact.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The QFile closes when the function returns, which flushes the bytes before a test reads the
    // file back.
    file.write(bytes);
}

TEST(CommandLineTest, RequestsWithoutAWindowAreToldFromTheRawArguments)
{
    // The answer must come from the list alone, since no parser object has run yet. Position does
    // not matter: "menu.js --version" is windowless too. A lone "-" is not an option, so it leaves
    // the window wanted.
    const struct {
        QStringList arguments;
        bool windowless;
    } cases[] = {
        { { u"zorvik"_s }, false },
        { { u"zorvik"_s, u"menu.js"_s }, false },
        { { u"zorvik"_s, u"-platform"_s, u"offscreen"_s, u"menu.js"_s }, false },
        { { u"zorvik"_s, u"--help"_s }, true },
        { { u"zorvik"_s, u"-h"_s }, true },
        { { u"zorvik"_s, u"--help-all"_s }, true },
        { { u"zorvik"_s, u"menu.js"_s, u"--version"_s }, true },
        { { u"zorvik"_s, u"-v"_s }, true },
        // After "--" an argument is a file name, however it begins.
        { { u"zorvik"_s, u"--"_s, u"--help"_s }, false },
        { { u"zorvik"_s, u"-"_s }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zorvik::CommandLine::RunsWithoutWindow(c.arguments), c.windowless)
            << c.arguments.join(u' ').toStdString();
}

TEST(CommandLineTest, TakesOneFileAtMost)
{
    zorvik::CommandLine none;
    ASSERT_TRUE(none.Parse({ u"zorvik"_s }));
    // QString compares a null and an empty string as equal, so this holds for either; an absent
    // file is no error.
    EXPECT_EQ(none.FileName(), QString());

    zorvik::CommandLine two;
    // The second name is the one reported: with a.js and b.js the message quotes b.js, the first
    // argument that is too many.
    EXPECT_FALSE(two.Parse({ u"zorvik"_s, u"a.js"_s, u"b.js"_s }));
    EXPECT_TRUE(two.ErrorText().contains(QStringLiteral("«b.js»")))
        << two.ErrorText().toStdString();

    zorvik::CommandLine unknown;
    EXPECT_FALSE(unknown.Parse({ u"zorvik"_s, u"--nonsense"_s }));
}

// The parser of the build without Qt reads every command line as Qt's does: the same
// request, or the same mistake.
TEST(CommandLineTest, TheParserWithoutQtReadsAsQtsDoes)
{
    // Each row leaves out the program name, which only the Qt side needs. The rows mix good
    // requests with mistakes, and the near cases matter: in "--list --chek" the second word is the
    // value of --list, while in "--chek menu.js" it is an unknown option.
    const std::vector<std::vector<std::string>> lines = {
        {},
        { "menu.js" },
        { "--check", "m.js" },
        { "--check=m.js", "--site", "сайт" },
        { "--list", "--chek" },
        { "--import", "p.htm", "--select", "nav" },
        { "--", "--help", "x" },
        { "a.js", "b.js" },
        { "--list", "m.js", "extra.js" },
        { "--import", "p.htm", "extra" },
        { "--site", "s" },
        { "--select", "s" },
        { "--check", "a", "--list", "b" },
        { "--import", "b", "--list", "a" },
        { "--chek", "menu.js" },
        { "-xy" },
        { "--sight=site", "--check", "m" },
        { "--list" },
        { "--check", "m", "--site" },
    };
    for (const std::vector<std::string>& line : lines) {
        // Qt's parser takes the first entry for the program name and skips it, so it is put in
        // front here and not in the line given to ParseArguments.
        QStringList arguments { u"zorvik"_s };
        std::string shown;
        for (const std::string& argument : line) {
            arguments << QString::fromStdString(argument);
            shown += argument + ' ';
        }
        std::string mistake;
        const zorvik::CommandRequest request = zorvik::ParseArguments(line, mistake);
        // Unknown options are looked for first and Parse is asked only when there are none. A line
        // with two mistakes is thus told by its unknown option, and ParseArguments has to choose
        // the same one.
        QString qtMistake = zorvik::CommandLine::UnknownOptionMessage(arguments);
        zorvik::CommandLine qt;
        if (qtMistake.isEmpty() && !qt.Parse(arguments))
            qtMistake = qt.ErrorText();
        // The texts are compared whole, so rewording a message in one parser alone breaks this
        // test.
        EXPECT_EQ(mistake, qtMistake.toStdString()) << shown;
        // After a mistake on either side there is no request to compare; a mistake on one side
        // only has already failed the comparison above.
        if (!mistake.empty() || !qtMistake.isEmpty())
            continue;
        // A fresh object keeps this parse apart from the one that looked for mistakes.
        zorvik::CommandLine same;
        ASSERT_TRUE(same.Parse(arguments));
        EXPECT_EQ(request.files.empty(), same.FileName().isEmpty()) << shown;
        // When the request carries a command the left side is false, so the right side must be
        // false too, which requires NamesMenuCommand to recognise that command in the same
        // arguments.
        EXPECT_EQ(request.command == zorvik::CommandRequest::Command::None,
            !zorvik::CommandLine::NamesMenuCommand(arguments)
                || request.command == zorvik::CommandRequest::Command::None)
            << shown;
    }
}

TEST(CommandLineTest, UnknownOptionsAreToldAsQtTellsThem)
{
    // An empty message means nothing is unknown. The name is told without its dashes and without
    // its value, so "--sight=site" gives «sight». A single dash bundles short options: "-xy" is x
    // and y, and two names take the plural wording.
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        { { u"zorvik"_s, u"--chek"_s, u"menu.js"_s },
            QStringLiteral("Неизвестный параметр «chek».") },
        { { u"zorvik"_s, u"-platform"_s, u"offscreen"_s, u"--check"_s, u"m.js"_s,
              u"--sight=site"_s },
            QStringLiteral("Неизвестный параметр «sight».") },
        { { u"zorvik"_s, u"-xy"_s }, QStringLiteral("Неизвестные параметры: x, y.") },
        { { u"zorvik"_s, u"--check"_s, u"m.js"_s, u"--site"_s, u"s"_s }, QString() },
        { { u"zorvik"_s, u"-style=fusion"_s, u"--reverse"_s, u"-testability"_s, u"menu.js"_s },
            QString() },
        // A value is no option, however it begins; after u"--"_s nothing is.
        { { u"zorvik"_s, u"--list"_s, u"--chek"_s }, QString() },
        { { u"zorvik"_s, u"--"_s, u"--chek"_s }, QString() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zorvik::CommandLine::UnknownOptionMessage(c.arguments), c.message)
            << c.arguments.join(u' ').toStdString();
}

// Qt's own options, with their values, are Qt's, wherever they stand; after "--" nothing is.
TEST(CommandLineTest, LeavesQtsOwnOptionsToQt)
{
    // The values of -platform and -qwindowtitle have to be taken out along with their options.
    // Were "Меню" left behind, it would count as a second file beside menu.js and Parse would
    // fail.
    zorvik::CommandLine qt;
    ASSERT_TRUE(qt.Parse({ u"zorvik"_s, u"-platform"_s, u"offscreen"_s, u"-style=fusion"_s,
        u"menu.js"_s, u"--reverse"_s, u"-qwindowtitle"_s, u"Меню"_s }))
        << qt.ErrorText().toStdString();
    // Only the last component is compared, so the test does not depend on the folder that FileName
    // may carry.
    EXPECT_EQ(QFileInfo(qt.FileName()).fileName(), QStringLiteral("menu.js"));

    zorvik::CommandLine file;
    ASSERT_TRUE(file.Parse({ u"zorvik"_s, u"--"_s, u"-style"_s }))
        << file.ErrorText().toStdString();
    EXPECT_EQ(QFileInfo(file.FileName()).fileName(), QStringLiteral("-style"));
}

// A file name on disk is a run of bytes that need not be UTF-8. An ordinary decode puts U+FFFD in
// place of bad bytes and loses them, so the file could not be opened again; the round trip must
// give back the same bytes.
TEST(CommandLineTest, PathsGoThroughTextUnchanged)
{
    // The broken names cover the ways UTF-8 can fail: a byte that cannot occur (FF), a lead byte
    // without its follower (C3 before a bracket), an encoded surrogate (ED A0 80), an overlong
    // slash (C0 AF), a value above U+10FFFF (F4 90 80 80) and a sequence cut short (E2 82). The
    // last two mix valid characters with stray bytes, one of them a real U+FFFD followed by a
    // truncated one.
    const std::string paths[]
        = { "", "menu.js", "/сайт/меню.js", "site\xff", "\xc3(", "\xed\xa0\x80", "\xc0\xaf",
              "\xf4\x90\x80\x80", "\xe2\x82", "\xf0\x9f\x98\x80 \x80\xfe", "\xef\xbf\xbd\xef\xbf" };
    for (const std::string& path : paths)
        EXPECT_EQ(TextToPath(PathToText(path)), path) << testing::PrintToString(path);
    // Valid UTF-8 reads as its text.
    EXPECT_EQ(PathToText("/сайт/меню.js"), QStringLiteral("/сайт/меню.js"));
    // EF BF BD is the valid encoding of U+FFFD itself. It must read as that character and not be
    // taken for a byte that failed to decode.
    EXPECT_EQ(PathToText("\xef\xbf\xbd"), QString(QChar(0xFFFD)));
    // QString holds U+1F600 as two surrogates. They must be joined into the one four-byte sequence
    // F0 9F 98 80, not written as two three-byte ones.
    EXPECT_EQ(TextToPath(QStringLiteral("папка/\U0001F600.js")), "папка/\xf0\x9f\x98\x80.js");
}

// The window starts in a fresh folder whose settings move it to the site's folder, as a
// user's settings would; the file is named relative to the folder the program started in.
class StartWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = QDir::currentPath();
        ASSERT_TRUE(m_temp.isValid());
        // The canonical path resolves symbolic links in the temporary folder's path, so it can be
        // compared with what QDir::currentPath returns after the change of folder.
        startDir = QFileInfo(m_temp.path()).canonicalFilePath();
        ASSERT_TRUE(QDir(startDir).mkdir(QStringLiteral("site")));
        // The settings have to lie in the start folder before Start makes the form, because Start
        // expects the form to show the site folder as soon as it is constructed.
        ASSERT_NO_FATAL_FAILURE(WriteFile(startDir + QStringLiteral("/Options.ini"),
            "LocalHomeDir=" + (startDir + QStringLiteral("/site")).toLocal8Bit() + "\r\n"));
        ASSERT_TRUE(QDir::setCurrent(startDir));
        // The sink is global and this lambda holds the fixture's address, so TearDown must clear
        // it before the fixture is destroyed.
        ErrorDisplay::SetSink([this](const ErrorDisplay::Message& m) { messages.push_back(m); });
    }

    void TearDown() override
    {
        // The form goes first, while the sink and the start folder are still in place. The old
        // current folder is restored before m_temp removes the temporary one.
        form.reset();
        ErrorDisplay::SetSink({});
        QDir::setCurrent(m_oldDir);
    }

    // What main does with the arguments, on the offscreen platform.
    void Start(const QString& fileArgument)
    {
        // Parsing comes before the form is made and while the process is in the start folder,
        // against which the relative name is meant.
        ASSERT_TRUE(commandLine.Parse({ QStringLiteral("zorvik"), fileArgument }));
        editor = std::make_unique<zorvik::MenuEditor>();
        // The pointer leads into the editor's own item store, so it is valid only as long as
        // editor is.
        menu = &editor->Items();
        form = std::make_unique<TForm1>(*editor);
        // The settings move the site folder, not the process.
        ASSERT_EQ(
            form->dlbLocalHomeDir->Directory(), (startDir + QStringLiteral("/site")).toStdString());
        // If the settings moved the process as well, "menu.js" would be looked for under site and
        // the tests that name a file would miss it.
        ASSERT_EQ(QDir::currentPath(), startDir);
        zorvik::StartWindow(*form, commandLine);
    }

    QString m_oldDir;
    QTemporaryDir m_temp;
    QString startDir;
    std::vector<ErrorDisplay::Message> messages;
    zorvik::CommandLine commandLine;
    // Made in the start folder, as the program's is.
    std::unique_ptr<zorvik::MenuEditor> editor;
    // Not owned, and null until Start has run.
    zorvik::Menu* menu = nullptr;
    // Declared after editor, to which it is bound by reference, so that it is destroyed before it
    // even without the reset in TearDown.
    std::unique_ptr<TForm1> form;
};

TEST_F(StartWindowTest, OpensTheNamedFile)
{
    // The byte C0 is the Cyrillic capital А in Windows-1251, which is what the list must show. A
    // wrong code page would give another letter, and the Latin A that looks the same would not
    // compare equal.
    ASSERT_NO_FATAL_FAILURE(WriteFile(startDir + QStringLiteral("/menu.js"),
        "document.writeln('<option value=\"a.htm\">\xC0</option>');\r\n"
        "document.writeln('<option selected value=\"b.htm\">B</option>');\r\n"));
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("menu.js")));

    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(form->lbxList->count(), 2);
    EXPECT_EQ(form->lbxList->ItemText(0), QStringLiteral("А"));
    // Item numbers count from 1, so 2 is the second option, the one marked selected.
    EXPECT_EQ(menu->Tables().SelectedNo, 2);
    EXPECT_TRUE(messages.empty());
}

TEST_F(StartWindowTest, AFileReadOnlyInPartSaysWhereItStopped)
{
    // The byte 1A ends the text although more follows. The literal is split right after \x1A
    // because the "d" of "document" is a hex digit and would otherwise be drawn into the escape.
    ASSERT_NO_FATAL_FAILURE(WriteFile(startDir + QStringLiteral("/menu.js"),
        "document.writeln('<option value=\"a.htm\">A</option>');\r\n\x1A"
        "document.writeln('<option value=\"b.htm\">B</option>');\r\n"));
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("menu.js")));

    EXPECT_EQ(form->lbxList->count(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Information);
    // The first line is 55 bytes with its CRLF. The 56 unread bytes are the mark itself and the 55
    // bytes of the second line.
    EXPECT_EQ(messages[0].text,
        QStringLiteral("Файл прочитан не до конца: после 55 байт стоит знак конца текста (1A), "
                       "дальше не прочитано байт: 56."));
}

TEST_F(StartWindowTest, AMissingFileGivesItsMessageAndTheWindowStays)
{
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("missing.js")));

    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->lbxList->count(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("File not found."));
    // The relative name is reported as a full path in the start folder, which also shows that it
    // was not looked for in the site folder.
    EXPECT_EQ(messages[0].informativeText, startDir + QStringLiteral("/missing.js"));
}

// A start folder whose name is no UTF-8: the file named on the command line is opened from it,
// and the settings are saved into it at close.
TEST(StartWindowBytesTest, AStartFolderThatIsNoUtf8WorksAsAnyOther)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The name is put together as bytes, since FF occurs in no UTF-8 text. Folder and menu are
    // then made with calls that take bytes.
    const std::string start = TextToPath(QFileInfo(temp.path()).canonicalFilePath()) + "/start\xff";
    ASSERT_EQ(::mkdir(start.c_str(), 0755), 0);
    {
        std::ofstream menu(start + "/menu\xfe.js", std::ios::binary);
        menu << "document.writeln('<option value=\"a.htm\">A</option>');\r\n";
    }
    const QString oldDir = QDir::currentPath();
    ASSERT_EQ(::chdir(start.c_str()), 0);
    std::vector<ErrorDisplay::Message> messages;
    // The lambda refers to the local messages, so the sink is taken away again before this test
    // returns.
    ErrorDisplay::SetSink([&](const ErrorDisplay::Message& m) { messages.push_back(m); });
    {
        // Writable arrays stand in for what main receives, because argv holds char*, not const
        // char*. ArgumentsOf must bring the byte FE through into the QStringList, or the menu
        // would not be found.
        char program[] = "zorvik";
        char file[] = "menu\xfe.js";
        char* argv[] = { program, file };
        zorvik::CommandLine commandLine;
        ASSERT_TRUE(commandLine.Parse(zorvik::CommandLine::ArgumentsOf(2, argv)));
        zorvik::MenuEditor editor;
        TForm1 form(editor);
        zorvik::StartWindow(form, commandLine);
        EXPECT_EQ(form.lbxList->count(), 1);
        // Closing writes Options.ini, which is read back below. No settings file existed before,
        // so the folder saved is the one the program started in.
        form.close();
    }
    // The settings keep the folder's bytes, and the next start goes back to it.
    std::ifstream ini(start + "/Options.ini", std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string saved(
        (std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    // The file opens with the UTF-8 mark, yet the folder stands in it as raw bytes, FF included. A
    // conversion to valid UTF-8 would change that byte, and the next start could not find the
    // folder.
    EXPECT_EQ(saved, "\xEF\xBB\xBFLocalHomeDir=" + start + "\r\n");
    {
        zorvik::MenuEditor editor;
        TForm1 form(editor);
        EXPECT_EQ(form.dlbLocalHomeDir->Directory(), start);
        form.close();
    }
    ErrorDisplay::SetSink({});
    QDir::setCurrent(oldDir);
    // The streamed part is evaluated only when the expectation fails, so messages[0] is read only
    // if there is a message.
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
}

// The executable itself, where no window system can be reached.
struct ProcessRun {
    // Stays -1 when the program did not start, crashed or ran out of time, a value that no case
    // expects.
    int exitCode = -1;
    QString out, err;
};

// With display, on the offscreen platform, as a window would start.
ProcessRun RunWithoutDisplay(const QStringList& arguments, bool display = false)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these variables gone Qt finds no display, even when the tests themselves run in a
    // desktop session. The rest of the environment is passed on.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZORVIK_EXECUTABLE), arguments);
    ProcessRun run;
    // The limit is 30 seconds. On a timeout or a crash the empty result is returned, so the
    // caller's comparisons fail instead of the test hanging.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A run of the executable without a display and what it must answer.
struct CommandRun {
    QStringList arguments;
    int exitCode;
    QString out, err;
};

// Uses EXPECT throughout, so one failing command does not hide the results of those after it.
// Output and errors are compared apart, which also checks that each text went to the right stream.
void ExpectRuns(std::span<const CommandRun> cases)
{
    for (const auto& c : cases) {
        const ProcessRun run = RunWithoutDisplay(c.arguments);
        const std::string name = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << name << "\n" << run.err.toStdString();
        EXPECT_EQ(run.out, c.out) << name;
        EXPECT_EQ(run.err, c.err) << name;
    }
}

// Qt aborts when it is given no display, so these answers have to be ready before a QApplication
// is made.
TEST(ExecutableTest, HelpAndVersionAnswerWithoutADisplayInRussian)
{
    const ProcessRun help = RunWithoutDisplay({ QStringLiteral("--help") });
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("Использование:"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("ФАЙЛ"))) << help.out.toStdString();
    // The build without Qt gives the same help in its own words.
    EXPECT_EQ(help.out.toStdString(), zorvik::HelpText(ZORVIK_EXECUTABLE));

    const ProcessRun version = RunWithoutDisplay({ QStringLiteral("--version") });
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, u"zorvik "_s + QLatin1String(zorvik::Version) + u"\n"_s);

    // Qt's own options standing in front must not keep the version request from being seen.
    const ProcessRun withQtOptions = RunWithoutDisplay(
        { QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version") });
    EXPECT_EQ(withQtOptions.exitCode, 0) << withQtOptions.err.toStdString();
    EXPECT_EQ(withQtOptions.out, version.out);
}

// A mistyped command in a site's build is no broken link (1) and needs no display.
TEST(ExecutableTest, AnUnknownOptionIsToldFirstWithOrWithoutADisplay)
{
    // In the third row the menu is missing as well, but the unknown option is what gets told: the
    // arguments are judged before a file is opened.
    const struct {
        QStringList arguments;
        QString err;
    } cases[] = {
        { { u"--chek"_s, u"menu.js"_s }, u"zorvik: Неизвестный параметр «chek».\n"_s },
        { { u"menu.js"_s, u"--sight"_s, u"site"_s }, u"zorvik: Неизвестный параметр «sight».\n"_s },
        { { u"--check"_s, u"gone.js"_s, u"--chek"_s },
            u"zorvik: Неизвестный параметр «chek».\n"_s },
        // The terminal gets the name as text, not as a command to colour what follows.
        { { u"--\x1b[31mred"_s }, u"zorvik: Неизвестный параметр «\\x1b[31mred».\n"_s },
    };
    // The outcome must not depend on the display, so the mistake has to be found before a window
    // could start.
    for (const bool display : { false, true }) {
        for (const auto& c : cases) {
            const ProcessRun run = RunWithoutDisplay(c.arguments, display);
            const std::string name = c.arguments.join(u' ').toStdString();
            EXPECT_EQ(run.exitCode, 2) << name << " display " << display;
            EXPECT_EQ(run.out, QString()) << name;
            EXPECT_EQ(run.err, c.err) << name;
        }
    }
}

TEST(ExecutableTest, AStartWithoutADisplaySaysWhatItNeeds)
{
    // "-platform" without a value names no platform: Qt would abort all the same.
    for (const QStringList& arguments : { QStringList {}, QStringList { u"-platform"_s } }) {
        const ProcessRun run = RunWithoutDisplay(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.err, zorvik::CommandLine::NoDisplayMessage() + QLatin1Char('\n'));
    }
}

// The commands for a site's build, run in a site folder beside a menu whose second item
// names a missing file, and beside one whose every file exists.
TEST(ExecutableTest, CheckAndListAnswerWithoutADisplay)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString dir = QFileInfo(temp.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("site")));
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir + QStringLiteral("/site/index.htm"), ""));
    // Windows-1251 bytes for «Главная». The part "#top" is an anchor within the page and must be
    // cut off before the file is looked up, since only index.htm exists.
    const QByteArray good = "document.writeln('<option value=\"index.htm#top\">\xC3\xEB\xE0\xE2"
                            "\xED\xE0\xFF</option>');\r\n";
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir + QStringLiteral("/good.js"), good));
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir + QStringLiteral("/broken.js"),
        good
            + "document.writeln('<option selected value=\"old.htm\">\xD1\xF2\xE0\xF0\xEE\xE5"
              "</option>');\r\n"));
    // A UTF-8 menu with its mark and a line that is no item.
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir + QStringLiteral("/utf8.js"),
        "\xEF\xBB\xBF// \xD0\xBC\xD0\xB5\xD0\xBD\xD1\x8E\r\n"
        "document.writeln('<option value=\"\xE7\x9B\xAE\xE5\xBD\x95/\">\xE7\x9B\xAE\xE5\xBD"
        "\x95 \xE2\x98\x95</option>');\r\n"));
    const QString site = dir + QStringLiteral("/site");
    const QString gone = dir + QStringLiteral("/gone.js");
    // A socket in the menu's place is no file, as the window says too.
    const QString socket = dir + QStringLiteral("/socket.js");
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // std::string::copy writes no terminator. The zeroed struct and the byte held back from
        // the size supply it.
        TextToPath(socket).copy(address.sun_path, sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding creates the entry in the file system, and it stays there after the descriptor is
        // closed, so nothing has to listen.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }

    // Exit code 0 means done, 1 that links are broken and 2 that the request could not be carried
    // out. Results go to standard output in tab-separated columns for scripts, summaries and
    // errors to standard error. For broken.js, --check prints "2, old.htm, Старое": the item's
    // number counted from 1, its address and its text. --list adds a column with * for the
    // selected item and - for the others.
    const CommandRun cases[] = {
        { { u"--check"_s, dir + u"/good.js"_s, u"--site"_s, site }, 0, u""_s,
            u"Проверено элементов: 1; все ссылки указывают на существующие файлы.\n"_s },
        { { u"--site"_s, site, u"--check"_s, dir + u"/broken.js"_s }, 1, u"2\told.htm\tСтарое\n"_s,
            u"Проверено элементов: 2; ссылок на несуществующие файлы: 1.\n"_s },
        { { u"--check"_s, gone, u"--site"_s, site }, 2, u""_s, gone + u": File not found.\n"_s },
        { { u"--check"_s, dir + u"/good.js"_s, u"--site"_s, dir + u"/nowhere"_s }, 2, u""_s,
            dir + u"/nowhere: File not found.\n"_s },
        { { u"--list"_s, dir + u"/broken.js"_s }, 0,
            u"1\t-\tindex.htm#top\tГлавная\n2\t*\told.htm\tСтарое\n"_s, u""_s },
        { { u"--list"_s, gone }, 2, u""_s, gone + u": File not found.\n"_s },
        { { u"--list"_s, socket }, 2, u""_s, socket + u": File access denied.\n"_s },
        { { u"--list"_s, dir + u"/utf8.js"_s }, 0, u"1\t-\t目录/\t目录 ☕\n"_s,
            u"Пропущено строк, которые не являются элементами меню: 1. При сохранении файла их не "
            u"будет.\n"_s },
        { { u"--check"_s, dir + u"/utf8.js"_s, u"--site"_s, site }, 1, u"1\t目录/\t目录 ☕\n"_s,
            u"Проверено элементов: 1; ссылок на несуществующие файлы: 1.\n"_s },
        // Mistyped commands of a build must not pass for a broken link.
        { { u"--list"_s, dir + u"/good.js"_s, u"--site"_s, site }, 2, u""_s,
            u"zorvik: --site задаёт каталог сайта для --check и --unlisted.\n"_s },
        { { u"--check"_s, dir + u"/good.js"_s, u"extra.js"_s }, 2, u""_s,
            u"zorvik: Лишний аргумент «extra.js»: меню задаётся после --check.\n"_s },
        { { u"--list"_s, dir + u"/good.js"_s, u"\x1b[31mb.js\u009b"_s }, 2, u""_s,
            u"zorvik: Лишний аргумент «\\x1b[31mb.js\\x9b»: меню задаётся после --list.\n"_s },
        { { u"--list"_s, dir + u"/\x1b[2J.js"_s }, 2, u""_s,
            dir + u"/\\x1b[2J.js: File not found.\n"_s },
    };
    ExpectRuns(cases);

    // Names that are no UTF-8 reach the file system as the bytes they are.
    const std::string bytes = TextToPath(dir);
    ASSERT_EQ(::mkdir((bytes + "/site\xff").c_str(), 0755), 0);
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(bytes + "/site\xff/index.htm").put('\n');
    std::filesystem::copy_file(bytes + "/good.js", bytes + "/menu\xfe.js");
    // QProcess takes its arguments as QString, so the shell makes the raw bytes instead: printf
    // turns octal 377 into FF and 376 into FE.
    for (const char* command : { "--check \"$2/good.js\" --site \"$2/site$(printf '\\377')\"",
             "--list \"$2/menu$(printf '\\376').js\"" }) {
        QProcess shell;
        // The word after the script becomes $0, which makes the executable $1 and the folder $2.
        // Through exec the program replaces the shell, so the exit code read below is its own.
        shell.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("exec \"$1\" ") + QString::fromUtf8(command),
                QStringLiteral("sh"), QStringLiteral(ZORVIK_EXECUTABLE), dir });
        ASSERT_TRUE(shell.waitForFinished(30000));
        EXPECT_EQ(shell.exitCode(), 0)
            << command << ": " << shell.readAllStandardError().toStdString();
    }

    // A name that is no UTF-8 is told with its bytes escaped, byte 9B (CSI) among them.
    QProcess shell;
    // Octal 233 is 9B. Being above 7F it is a bad byte in UTF-8, but some terminals take it for
    // the start of a control sequence, so it has to be told as \x9b.
    shell.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("exec \"$1\" --list \"$2/good.js\" \"b$(printf '\\377\\233').js\""),
            QStringLiteral("sh"), QStringLiteral(ZORVIK_EXECUTABLE), dir });
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.exitCode(), 2);
    EXPECT_EQ(shell.readAllStandardError().toStdString(),
        "zorvik: Лишний аргумент «b\\xff\\x9b.js»: меню задаётся после --list.\n");

    // The site folder defaults to the current one.
    QProcess process;
    // Run inside site, item 1 finds index.htm and only item 2 is reported. Had another default
    // been used, such as the menu's own folder, index.htm would be missing too and two lines would
    // appear.
    process.setWorkingDirectory(site);
    process.start(QStringLiteral(ZORVIK_EXECUTABLE),
        { QStringLiteral("--check"), dir + QStringLiteral("/broken.js") });
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(
        QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("2\told.htm\tСтарое\n"));
}

// The site's pages the menu misses, and a page's drop-down made a menu, for a site's build.
TEST(ExecutableTest, UnlistedAndImportAnswerWithoutADisplay)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString dir = QFileInfo(temp.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("site/news")));
    ASSERT_NO_FATAL_FAILURE(
        WriteFile(dir + QStringLiteral("/site/index.htm"), "<title>Home</title>"));
    // The file name holds a real tab, and the title is Windows-1251 with a line break and two
    // spaces inside. The listing must print the tab as \t, so that it does not split a column, and
    // fold the white space into one space: «Новости и».
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir + QStringLiteral("/site/news/a\tb.htm"),
        "<title>\xCD\xEE\xE2\xEE\xF1\xF2\xE8\n  \xE8</title>"));
    // The address "./" names the folder, which stands for its index.htm, so that page counts as
    // listed and only the one in news is reported.
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir + QStringLiteral("/menu.js"),
        "document.writeln('<option value=\"./\">Home</option>');\r\n"));
    // The attributes have no quotes, as HTML allows, and the two lists make the import ambiguous
    // unless --select names one.
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir + QStringLiteral("/page.htm"),
        "<select id=nav><option value=a.htm selected>\xE2\x98\x95</select><select "
        "name=b></select>"));
    const QString site = dir + QStringLiteral("/site");
    const QString page = dir + QStringLiteral("/page.htm");

    // --unlisted exits with 1 when pages are missing from the menu. An import without --select
    // prints no menu here but exits with 2 and names both lists with their sizes, the empty one
    // included. With "nav" the item comes out as a menu line with its value quoted and a CRLF at
    // the end.
    const CommandRun cases[] = {
        { { u"--unlisted"_s, dir + u"/menu.js"_s, u"--site"_s, site }, 1,
            u"news/a\\tb.htm\tНовости и\n"_s, u"Страниц сайта вне меню: 1.\n"_s },
        { { u"--unlisted"_s, dir + u"/gone.js"_s, u"--site"_s, site }, 2, u""_s,
            dir + u"/gone.js: File not found.\n"_s },
        { { u"--import"_s, page, u"--select"_s, u"nav"_s }, 0,
            u"document.writeln('<option selected value=\"a.htm\">☕</option>');\r\n"_s, u""_s },
        { { u"--import"_s, page }, 2, u""_s,
            page
                + u": На странице несколько списков: выберите один, --select ИМЯ. Списки на "
                  u"странице:\n  «nav»: 1 эл. (☕)\n  «b»: 0 эл.\n"_s },
        { { u"--list"_s, dir + u"/menu.js"_s, u"--select"_s, u"nav"_s }, 2, u""_s,
            u"zorvik: --select выбирает список страницы для --import.\n"_s },
        { { u"--import"_s, page, u"--unlisted"_s, dir + u"/menu.js"_s }, 2, u""_s,
            u"zorvik: --unlisted и --import не задаются вместе.\n"_s },
    };
    ExpectRuns(cases);
}

} // namespace
