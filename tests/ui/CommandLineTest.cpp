#include "CommandLine.h"
#include "ErrorDisplay.h"
#include "ItemTables.h"
#include "ListBox.h"
#include "PathText.h"
#include "QtPrinters.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zorvik::ui;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(CommandLineTest, RequestsWithoutAWindowAreToldFromTheRawArguments)
{
    const struct {
        QStringList arguments;
        bool windowless;
    } cases[] = {
        { { "zorvik" }, false },
        { { "zorvik", "menu.js" }, false },
        { { "zorvik", "-platform", "offscreen", "menu.js" }, false },
        { { "zorvik", "--help" }, true },
        { { "zorvik", "-h" }, true },
        { { "zorvik", "--help-all" }, true },
        { { "zorvik", "menu.js", "--version" }, true },
        { { "zorvik", "-v" }, true },
        // After "--" an argument is a file name, however it begins.
        { { "zorvik", "--", "--help" }, false },
        { { "zorvik", "-" }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zorvik::CommandLine::RunsWithoutWindow(c.arguments), c.windowless)
            << c.arguments.join(' ').toStdString();
}

TEST(CommandLineTest, TakesOneFileAtMost)
{
    zorvik::CommandLine none;
    ASSERT_TRUE(none.Parse({ "zorvik" }));
    EXPECT_EQ(none.FileName(), QString());

    zorvik::CommandLine two;
    EXPECT_FALSE(two.Parse({ "zorvik", "a.js", "b.js" }));
    EXPECT_TRUE(two.ErrorText().contains(QStringLiteral("«b.js»")))
        << two.ErrorText().toStdString();

    zorvik::CommandLine unknown;
    EXPECT_FALSE(unknown.Parse({ "zorvik", "--nonsense" }));
}

// Qt's own options, with their values, are Qt's, wherever they stand; after "--" nothing is.
TEST(CommandLineTest, LeavesQtsOwnOptionsToQt)
{
    zorvik::CommandLine qt;
    ASSERT_TRUE(qt.Parse({ "zorvik", "-platform", "offscreen", "-style=fusion", "menu.js",
        "--reverse", "-qwindowtitle", "Меню" }))
        << qt.ErrorText().toStdString();
    EXPECT_EQ(QFileInfo(qt.FileName()).fileName(), QStringLiteral("menu.js"));

    zorvik::CommandLine file;
    ASSERT_TRUE(file.Parse({ "zorvik", "--", "-style" })) << file.ErrorText().toStdString();
    EXPECT_EQ(QFileInfo(file.FileName()).fileName(), QStringLiteral("-style"));
}

TEST(CommandLineTest, PathsGoThroughTextUnchanged)
{
    const std::string paths[] = { "", "menu.js", "/сайт/меню.js", "site\xff", "\xc3(",
        "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80", "\xe2\x82", "\xf0\x9f\x98\x80 \x80\xfe" };
    for (const std::string& path : paths)
        EXPECT_EQ(TextToPath(PathToText(path)), path) << testing::PrintToString(path);
    // Valid UTF-8 reads as its text.
    EXPECT_EQ(PathToText("/сайт/меню.js"), QStringLiteral("/сайт/меню.js"));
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
        startDir = QFileInfo(m_temp.path()).canonicalFilePath();
        ASSERT_TRUE(QDir(startDir).mkdir(QStringLiteral("site")));
        ASSERT_NO_FATAL_FAILURE(WriteFile(startDir + QStringLiteral("/Options.ini"),
            "LocalHomeDir=" + (startDir + QStringLiteral("/site")).toLocal8Bit() + "\r\n"));
        ASSERT_TRUE(QDir::setCurrent(startDir));
        ErrorDisplay::SetSink([this](const ErrorDisplay::Message& m) { messages.push_back(m); });
    }

    void TearDown() override
    {
        form.reset();
        ErrorDisplay::SetSink({});
        QDir::setCurrent(m_oldDir);
    }

    // What main does with the arguments, on the offscreen platform.
    void Start(const QString& fileArgument)
    {
        ASSERT_TRUE(commandLine.Parse({ QStringLiteral("zorvik"), fileArgument }));
        form = std::make_unique<TForm1>(tables);
        ASSERT_EQ(QDir::currentPath(), startDir + QStringLiteral("/site"));
        zorvik::StartWindow(*form, commandLine);
    }

    QString m_oldDir;
    QTemporaryDir m_temp;
    QString startDir;
    std::vector<ErrorDisplay::Message> messages;
    zorvik::CommandLine commandLine;
    zorvik::ItemTables tables;
    std::unique_ptr<TForm1> form;
};

TEST_F(StartWindowTest, OpensTheNamedFile)
{
    ASSERT_NO_FATAL_FAILURE(WriteFile(startDir + QStringLiteral("/menu.js"),
        "document.writeln('<option value=\"a.htm\">\xC0</option>');\r\n"
        "document.writeln('<option selected value=\"b.htm\">B</option>');\r\n"));
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("menu.js")));

    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(form->lbxList->count(), 2);
    EXPECT_EQ(form->lbxList->item(0)->text(), QStringLiteral("А"));
    EXPECT_EQ(tables.SelectedNo, 2);
    EXPECT_TRUE(messages.empty());
}

TEST_F(StartWindowTest, AFileReadOnlyInPartSaysWhereItStopped)
{
    ASSERT_NO_FATAL_FAILURE(WriteFile(startDir + QStringLiteral("/menu.js"),
        "document.writeln('<option value=\"a.htm\">A</option>');\r\n\x1A"
        "document.writeln('<option value=\"b.htm\">B</option>');\r\n"));
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("menu.js")));

    EXPECT_EQ(form->lbxList->count(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Information);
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
    EXPECT_EQ(messages[0].informativeText, startDir + QStringLiteral("/missing.js"));
}

// A start folder whose name is no UTF-8: the file named on the command line is opened from it,
// and the settings are saved into it at close.
TEST(StartWindowBytesTest, AStartFolderThatIsNoUtf8WorksAsAnyOther)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string start = TextToPath(QFileInfo(temp.path()).canonicalFilePath()) + "/start\xff";
    ASSERT_EQ(::mkdir(start.c_str(), 0755), 0);
    {
        std::ofstream menu(start + "/menu\xfe.js", std::ios::binary);
        menu << "document.writeln('<option value=\"a.htm\">A</option>');\r\n";
    }
    const QString oldDir = QDir::currentPath();
    ASSERT_EQ(::chdir(start.c_str()), 0);
    std::vector<ErrorDisplay::Message> messages;
    ErrorDisplay::SetSink([&](const ErrorDisplay::Message& m) { messages.push_back(m); });
    {
        char program[] = "zorvik";
        char file[] = "menu\xfe.js";
        char* argv[] = { program, file };
        zorvik::CommandLine commandLine;
        ASSERT_TRUE(commandLine.Parse(zorvik::CommandLine::ArgumentsOf(2, argv)));
        zorvik::ItemTables tables;
        TForm1 form(tables);
        zorvik::StartWindow(form, commandLine);
        EXPECT_EQ(form.lbxList->count(), 1);
        form.close();
    }
    ErrorDisplay::SetSink({});
    QDir::setCurrent(oldDir);
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
    struct stat info { };
    EXPECT_EQ(::stat((start + "/Options.ini").c_str(), &info), 0) << "settings not saved";
}

// The executable itself, where no window system can be reached.
struct ProcessRun {
    int exitCode = -1;
    QString out, err;
};

ProcessRun RunWithoutDisplay(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZORVIK_EXECUTABLE), arguments);
    ProcessRun run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(ExecutableTest, HelpAndVersionAnswerWithoutADisplayInRussian)
{
    const ProcessRun help = RunWithoutDisplay({ QStringLiteral("--help") });
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("Использование:"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("ФАЙЛ"))) << help.out.toStdString();

    const ProcessRun version = RunWithoutDisplay({ QStringLiteral("--version") });
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("zorvik 1.01\n"));

    const ProcessRun withQtOptions = RunWithoutDisplay(
        { QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version") });
    EXPECT_EQ(withQtOptions.exitCode, 0) << withQtOptions.err.toStdString();
    EXPECT_EQ(withQtOptions.out, version.out);
}

TEST(ExecutableTest, AStartWithoutADisplaySaysWhatItNeeds)
{
    // "-platform" without a value names no platform: Qt would abort all the same.
    for (const QStringList& arguments : { QStringList {}, QStringList { "-platform" } }) {
        const ProcessRun run = RunWithoutDisplay(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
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
    const QByteArray good = "document.writeln('<option value=\"index.htm#top\">\xC3\xEB\xE0\xE2"
                            "\xED\xE0\xFF</option>');\r\n";
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir + QStringLiteral("/good.js"), good));
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir + QStringLiteral("/broken.js"),
        good
            + "document.writeln('<option selected value=\"old.htm\">\xD1\xF2\xE0\xF0\xEE\xE5"
              "</option>');\r\n"));
    const QString site = dir + QStringLiteral("/site");
    const QString gone = dir + QStringLiteral("/gone.js");

    const struct {
        QStringList arguments;
        int exitCode;
        QString out, err;
    } cases[] = {
        { { "--check", dir + "/good.js", "--site", site }, 0, "",
            "Проверено элементов: 1; все ссылки указывают на существующие файлы.\n" },
        { { "--site", site, "--check", dir + "/broken.js" }, 1, "2\told.htm\tСтарое\n",
            "Проверено элементов: 2; ссылок на несуществующие файлы: 1.\n" },
        { { "--check", gone, "--site", site }, 2, "", gone + ": File not found.\n" },
        { { "--check", dir + "/good.js", "--site", dir + "/nowhere" }, 2, "",
            dir + "/nowhere: File not found.\n" },
        { { "--list", dir + "/broken.js" }, 0,
            "1\t-\tindex.htm#top\tГлавная\n2\t*\told.htm\tСтарое\n", "" },
        { { "--list", gone }, 2, "", gone + ": File not found.\n" },
        // Mistyped commands of a build must not pass for a broken link.
        { { "--list", dir + "/good.js", "--site", site }, 2, "",
            "zorvik: --site задаёт каталог сайта для --check.\n" },
        { { "--check", dir + "/good.js", "extra.js" }, 2, "",
            "zorvik: Лишний аргумент «extra.js»: меню задаётся после --check.\n" },
    };
    for (const auto& c : cases) {
        const ProcessRun run = RunWithoutDisplay(c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << name << "\n" << run.err.toStdString();
        EXPECT_EQ(run.out, c.out) << name;
        EXPECT_EQ(run.err, c.err) << name;
    }

    // Names that are no UTF-8 reach the file system as the bytes they are.
    const std::string bytes = TextToPath(dir);
    ASSERT_EQ(::mkdir((bytes + "/site\xff").c_str(), 0755), 0);
    std::ofstream(bytes + "/site\xff/index.htm").put('\n');
    std::filesystem::copy_file(bytes + "/good.js", bytes + "/menu\xfe.js");
    for (const char* command : { "--check \"$2/good.js\" --site \"$2/site$(printf '\\377')\"",
             "--list \"$2/menu$(printf '\\376').js\"" }) {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("exec \"$1\" ") + QString::fromUtf8(command),
                QStringLiteral("sh"), QStringLiteral(ZORVIK_EXECUTABLE), dir });
        ASSERT_TRUE(shell.waitForFinished(30000));
        EXPECT_EQ(shell.exitCode(), 0)
            << command << ": " << shell.readAllStandardError().toStdString();
    }

    // The site folder defaults to the current one.
    QProcess process;
    process.setWorkingDirectory(site);
    process.start(QStringLiteral(ZORVIK_EXECUTABLE),
        { QStringLiteral("--check"), dir + QStringLiteral("/broken.js") });
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(
        QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("2\told.htm\tСтарое\n"));
}

} // namespace
