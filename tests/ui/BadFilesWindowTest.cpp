#include "AnsiText.h"
#include "BadFiles.h"
#include "ErrorDisplay.h"
#include "ItemTables.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "QtPrinters.h"
#include "SampleBox.h"
#include "TestFiles.h"
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvik::ui;
using namespace Qt::StringLiterals;

namespace {

using Messages = std::vector<ErrorDisplay::Message>;

// Texts of a megabyte and more: compare them without printing them.
testing::AssertionResult SameText(const QString& actual, const QString& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << "a text of " << actual.size() << " characters where " << expected.size() << " belong";
}

// A window on a list of two items, the second pre-selected, started in a folder of its own;
// messages are collected instead of shown.
class BadFilesWindow : public testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = QDir::currentPath();
        startDir = std::filesystem::canonical(m_temp.path()).string();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(startDir)));
        ErrorDisplay::SetSink([this](const ErrorDisplay::Message& m) { messages.push_back(m); });
        ASSERT_NO_FATAL_FAILURE(Start(startDir));
    }

    // The window as the program started in startFolder shows it.
    void Start(const std::string& startFolder)
    {
        form.reset();
        editor = std::make_unique<zorvik::MenuEditor>(zorvik::KeptMenus {}, startFolder);
        menu = &editor->Items();
        form = std::make_unique<TForm1>(*editor);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        auto old = std::make_unique<zorvik::ItemTables>();
        old->Captions[0] = "old A";
        old->Links[1] = "a.htm";
        old->Captions[1] = "old B";
        old->Links[2] = "b.htm";
        old->SelectedNo = 2;
        menu->Replace(std::move(*old), 2);
        form->FromArrayToLists();
        messages.clear();
    }

    void TearDown() override
    {
        form.reset();
        ErrorDisplay::SetSink({});
        QDir::setCurrent(m_oldDir);
    }

    std::vector<QString> Rows() const
    {
        std::vector<QString> rows;
        for (int i = 0; i < form->lbxList->count(); ++i)
            rows.push_back(form->lbxList->ItemText(i));
        return rows;
    }

    std::vector<QString> Entries() const
    {
        std::vector<QString> entries;
        for (int i = 0; i < form->cbxList->count(); ++i)
            entries.push_back(form->cbxList->itemText(i));
        return entries;
    }

    void ExpectOldListShown() const
    {
        const std::vector<QString> old { u"old A"_s, u"old B"_s };
        EXPECT_EQ(Rows(), old);
        EXPECT_EQ(Entries(), old);
        EXPECT_EQ(form->cbxList->currentText(), QStringLiteral("old B"));
        EXPECT_EQ(menu->Tables().Captions[0], "old A");
        EXPECT_EQ(menu->Tables().Links[2], "b.htm");
        EXPECT_EQ(menu->Tables().SelectedNo, 2);
    }

    QString m_oldDir;
    testfiles::TempDir m_temp;
    std::string startDir;
    Messages messages;
    std::unique_ptr<zorvik::MenuEditor> editor;
    zorvik::Menu* menu = nullptr;
    std::unique_ptr<TForm1> form;
};

class OpenBadFile : public BadFilesWindow, public testing::WithParamInterface<std::size_t> { };

TEST_P(OpenBadFile, ShowsItsResultOrAMessageAndTheOldList)
{
    const badfiles::BadFile& c = badfiles::Cases()[GetParam()];
    const std::string path = c.make(m_temp.path());
    form->OpenDialog1.AnswerNext([&](const FileDialog&) -> std::optional<QString> {
        if (c.removedAfterChoice)
            std::filesystem::remove(path);
        return QFile::decodeName(QByteArray::fromStdString(path));
    });
    form->mnuOpen->trigger();

    if (c.error != 0) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Error);
        EXPECT_EQ(messages[0].text, QString::fromUtf8(c.message) + QStringLiteral("."));
        EXPECT_EQ(messages[0].informativeText, QString::fromStdString(path));
        ExpectOldListShown();
        return;
    }

    // Lines that are no items are told of in a note of their own; SkippedLinesNote's counting
    // is the reader's to test.
    std::erase_if(messages, [](const ErrorDisplay::Message& m) {
        return m.kind == ErrorDisplay::Message::Kind::Information
            && m.text.startsWith(QStringLiteral("Пропущено строк"));
    });
    if (c.leftOut > 0) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Information);
        EXPECT_TRUE(messages[0].text.contains(QString::number(c.leftOut)));
    } else if (c.furtherItems > 0) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Information);
        EXPECT_TRUE(messages[0].text.contains(QString::number(c.furtherItems)))
            << messages[0].text.toStdString();
    } else if (c.endsEarly) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Information);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("знак конца текста (1A)")))
            << messages[0].text.toStdString();
    } else {
        EXPECT_TRUE(messages.empty());
    }
    ASSERT_EQ(form->lbxList->count(), c.count);
    ASSERT_EQ(form->cbxList->count(), c.count);
    // Rows and entries show a long caption cut, with an ellipsis.
    for (std::size_t p = 0; p < c.items.size(); ++p) {
        const QString caption = ShownCaption(c.items[p].caption);
        EXPECT_TRUE(SameText(form->lbxList->ItemText(int(p)), caption)) << "row " << p;
        EXPECT_TRUE(SameText(form->cbxList->itemText(int(p)), caption)) << "entry " << p;
    }
    const QString sample
        = c.selected > 0 ? ShownCaption(c.items.at(c.selected - 1).caption) : QString();
    EXPECT_TRUE(SameText(form->cbxList->currentText(), sample));
    EXPECT_EQ(form->lbxList->ItemIndex(), -1);
    // The window is still there to work with.
    QTest::qWait(0);
    EXPECT_TRUE(form->isVisible());

    // Choosing an item puts its texts into the fields, which store them back: whatever their
    // length and bytes, they must come back unchanged. A caption too long to edit is shown cut.
    const std::size_t told = messages.size();
    for (std::size_t p = 0; p < c.items.size(); ++p) {
        form->lbxList->SetItemIndex(int(p));
        form->lbxListClick();
        const std::string& caption = c.items[p].caption;
        EXPECT_TRUE(SameText(form->ediCaption->text(),
            caption.size() <= zorvik::ItemFields::CaptionLimit ? FromAnsi(caption)
                                                               : ShownCaption(caption)))
            << p;
        EXPECT_TRUE(SameText(form->ediLink->text(), FromAnsi(c.items[p].link))) << p;
        EXPECT_TRUE(menu->Tables().Captions[p] == c.items[p].caption)
            << "caption " << p << " changed";
        EXPECT_TRUE(menu->Tables().Links[p + 1] == c.items[p].link)
            << "link " << p + 1 << " changed";
    }
    EXPECT_EQ(messages.size(), told);
}

INSTANTIATE_TEST_SUITE_P(BadFiles, OpenBadFile,
    testing::Range<std::size_t>(0, badfiles::Cases().size()),
    [](const auto& test) { return std::string(badfiles::Cases()[test.param].name); });

// Lowers the limit on file sizes for this process while it lives. The window cannot run in
// a child process, so the soft limit is used and put back afterwards.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int);
};

// Lets this process map at most extra bytes more while it lives, as FileSizeLimit does for
// file sizes: the soft limit, put back afterwards.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t extra)
    {
        getrlimit(RLIMIT_AS, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = static_cast<rlim_t>(testfiles::MappedBytes() + extra);
        setrlimit(RLIMIT_AS, &lowered);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_old); }

private:
    rlimit m_old {};
};

TEST_F(BadFilesWindow, RunningOutOfMemoryShowsTheMessageAndTheOldList)
{
    if (testfiles::AddressSanitizerOn)
        GTEST_SKIP() << "an address space limit means nothing under AddressSanitizer";
    // Six captions of 32 MiB each do not fit in 128 MiB: the read fails on one of them.
    const std::string path = m_temp.file("huge.js");
    const std::uint64_t line = 32 << 20;
    std::vector<std::pair<std::uint64_t, std::string>> pieces;
    for (std::uint64_t i = 0; i < 6; ++i) {
        pieces.emplace_back(i * line, "<option value=\"l" + std::to_string(i) + "\">");
        pieces.emplace_back((i + 1) * line - 11, "</option>\r\n");
    }
    testfiles::WriteSparse(path, 6 * line, pieces);
    form->OpenDialog1.AnswerNext(QString::fromStdString(path));
    // The progress dialog would come after a while, on a slow machine with the memory nearly
    // gone, and fontconfig does not survive a failed allocation as it lays out its text: this
    // test is about the read, so the dialog never comes.
    form->ReadProgressDelay = std::numeric_limits<qint64>::max();
    {
        AddressSpaceLimit limit(128 << 20);
        form->mnuOpen->trigger();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Error);
    EXPECT_EQ(messages[0].text,
        QStringLiteral("Не хватило памяти, чтобы прочитать файл; список остался прежним."));
    EXPECT_EQ(messages[0].informativeText, QString::fromStdString(path));
    ExpectOldListShown();
}

// Saves of both files that go wrong, as the user meets them: a message, the old bytes still
// there, no temporary file beside them. The script is saved with "Сохранить как...",
// Options.ini when the window closes.
struct WindowSaveFault {
    const char* name;
    bool settings;
    enum class Fault { DiskFull, MissingFolder, FolderInPlace, PipeInPlace, LinkLoop } fault;
    const char* message;
};

void PrintTo(const WindowSaveFault& c, std::ostream* os)
{
    *os << c.name;
}

class SaveFails : public BadFilesWindow, public testing::WithParamInterface<WindowSaveFault> { };

TEST_P(SaveFails, ShowsTheMessageAndKeepsTheOldFile)
{
    const WindowSaveFault& c = GetParam();
    const std::filesystem::path dir = m_temp.path();
    const std::string fileName = c.settings ? "Options.ini" : "menu.js";
    std::filesystem::path folder = dir;
    const std::string old = "old bytes\r\n";
    switch (c.fault) {
    case WindowSaveFault::Fault::DiskFull:
        testfiles::WriteBytes((dir / fileName).string(), old);
        break;
    case WindowSaveFault::Fault::MissingFolder:
        folder = dir / "gone";
        break;
    case WindowSaveFault::Fault::FolderInPlace:
        std::filesystem::create_directory(dir / fileName);
        break;
    case WindowSaveFault::Fault::PipeInPlace:
        ASSERT_EQ(::mkfifo((dir / fileName).c_str(), 0666), 0);
        break;
    case WindowSaveFault::Fault::LinkLoop:
        std::filesystem::create_symlink(fileName, dir / "loop");
        std::filesystem::create_symlink("loop", dir / fileName);
        break;
    }
    // The settings go into the folder the program was started in.
    if (c.settings) {
        ASSERT_NO_FATAL_FAILURE(Start(folder.string()));
    }

    {
        FileSizeLimit limit(c.fault == WindowSaveFault::Fault::DiskFull ? 0 : RLIM_INFINITY);
        if (c.settings) {
            EXPECT_TRUE(form->close());
        } else {
            form->SaveDialog1.AnswerNext(QString::fromStdString((folder / fileName).string()));
            form->mnuSave->trigger();
        }
    }

    // Closing keeps the unsaved menu before it writes the settings; on a full disk that
    // fails as well, and says so, about the kept menu's file.
    if (c.settings && c.fault == WindowSaveFault::Fault::DiskFull) {
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, QStringLiteral("Disk full."));
        EXPECT_TRUE(messages[0].informativeText.startsWith(
            QString::fromStdString(editor->Kept().Folder() + '/')))
            << messages[0].informativeText.toStdString();
        messages.erase(messages.begin());
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Error);
    EXPECT_EQ(messages[0].text, QString::fromUtf8(c.message));
    const std::string listing = testfiles::ListFolder(dir);
    if (c.fault == WindowSaveFault::Fault::MissingFolder) {
        EXPECT_EQ(listing, "");
    } else if (c.fault == WindowSaveFault::Fault::LinkLoop) {
        EXPECT_EQ(listing, "loop " + fileName) << "a temporary file stayed behind";
    } else {
        EXPECT_EQ(listing, fileName) << "a temporary file stayed behind";
    }
    if (c.fault == WindowSaveFault::Fault::DiskFull) {
        EXPECT_EQ(testfiles::ReadBytes((dir / fileName).string()), old);
    } else if (c.fault == WindowSaveFault::Fault::FolderInPlace) {
        EXPECT_TRUE(std::filesystem::is_directory(dir / fileName));
    } else if (c.fault == WindowSaveFault::Fault::PipeInPlace) {
        EXPECT_TRUE(std::filesystem::is_fifo(dir / fileName));
    }
    if (!c.settings)
        ExpectOldListShown();
}

INSTANTIATE_TEST_SUITE_P(BadFiles, SaveFails,
    testing::Values(
        WindowSaveFault { "ScriptDiskFull", false, WindowSaveFault::Fault::DiskFull, "Disk full." },
        WindowSaveFault { "ScriptMissingFolder", false, WindowSaveFault::Fault::MissingFolder,
            "Invalid filename." },
        WindowSaveFault { "ScriptFolderInPlace", false, WindowSaveFault::Fault::FolderInPlace,
            "File access denied." },
        WindowSaveFault { "ScriptPipeInPlace", false, WindowSaveFault::Fault::PipeInPlace,
            "File access denied." },
        WindowSaveFault {
            "ScriptLinkLoop", false, WindowSaveFault::Fault::LinkLoop, "Invalid filename." },
        WindowSaveFault {
            "SettingsDiskFull", true, WindowSaveFault::Fault::DiskFull, "Disk full." },
        WindowSaveFault { "SettingsMissingFolder", true, WindowSaveFault::Fault::MissingFolder,
            "Invalid filename." },
        WindowSaveFault { "SettingsFolderInPlace", true, WindowSaveFault::Fault::FolderInPlace,
            "File access denied." },
        WindowSaveFault { "SettingsPipeInPlace", true, WindowSaveFault::Fault::PipeInPlace,
            "File access denied." }),
    [](const auto& test) { return std::string(test.param.name); });

// An administrator saves the site's menu, owned by the web server's account and private to
// it: the menu must stay that account's, or the site can no longer read it.
TEST_F(BadFilesWindow, SavingAsRootKeepsTheOwnerAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save another account's file";
    const std::string path = (m_temp.path() / "menu.js").string();
    testfiles::WriteBytes(path, "old bytes\r\n");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    form->SaveDialog1.AnswerNext(QString::fromStdString(path));
    form->mnuSave->trigger();

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(testfiles::ReadBytes(path),
        badfiles::ScriptLine("a.htm", "old A") + badfiles::ScriptLine("b.htm", "old B", true));
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(testfiles::ListFolder(m_temp.path()), "menu.js");
}

} // namespace
