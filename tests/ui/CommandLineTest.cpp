#include "CommandLine.h"
#include "ErrorDisplay.h"
#include "ItemTables.h"
#include "ListBox.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
        WriteFile(startDir + QStringLiteral("/Options.ini"),
            "LocalHomeDir=" + (startDir + QStringLiteral("/site")).toLocal8Bit() + "\r\n");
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
    WriteFile(startDir + QStringLiteral("/menu.js"),
        "document.writeln('<option value=\"a.htm\">\xC0</option>');\r\n"
        "document.writeln('<option selected value=\"b.htm\">B</option>');\r\n");
    Start(QStringLiteral("menu.js"));

    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(form->lbxList->count(), 2);
    EXPECT_EQ(form->lbxList->item(0)->text(), QStringLiteral("А"));
    EXPECT_EQ(tables.SelectedNo, 2);
    EXPECT_TRUE(messages.empty());
}

TEST_F(StartWindowTest, AMissingFileGivesItsMessageAndTheWindowStays)
{
    Start(QStringLiteral("missing.js"));

    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->lbxList->count(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("File not found."));
    EXPECT_EQ(messages[0].informativeText, startDir + QStringLiteral("/missing.js"));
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
}

TEST(ExecutableTest, AStartWithoutADisplaySaysWhatItNeeds)
{
    const ProcessRun run = RunWithoutDisplay({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, zorvik::CommandLine::NoDisplayMessage() + QLatin1Char('\n'));
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
