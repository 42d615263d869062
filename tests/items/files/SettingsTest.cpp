#include "Settings.h"
#include "IoError.h"
#include "TestFiles.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace zorvik;
using testfiles::ListFolder;
using testfiles::ReadBytes;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace fs = std::filesystem;

namespace {

// Stands in for the window's directory list box: it moves the way the box does and
// remembers what it was asked to do.
class FakeSite : public SiteDirectory {
public:
    explicit FakeSite(std::string dir)
        : m_dir(std::move(dir))
    {
    }
    std::string Directory() const override { return m_dir; }
    void SetDirectory(const std::string& value) override
    {
        requests.push_back(value);
        m_dir = EnterDirectory(m_dir, value);
    }

    std::vector<std::string> requests;

private:
    std::string m_dir;
};

// Runs each test from a fresh program folder and puts the current directory back after it.
class Settings : public ::testing::Test {
protected:
    Settings()
        : m_saved(fs::current_path())
        , root(fs::canonical(temp.path()).string())
    {
        fs::current_path(root);
        for (const char* dir : { "a", "b/sub", "LocalHomeDir", "x=y", "папка" })
            testfiles::MakeFolders(At(dir));
        WriteBytes(At("a/page.htm"), "");
    }
    ~Settings() override { fs::current_path(m_saved); }

    // The folder's normal form: backslashes on Windows.
    std::string At(const std::string& relative) const
    {
        std::string path = relative.empty() ? root : root + "/" + relative;
#ifdef _WIN32
        std::replace(path.begin(), path.end(), '/', '\\');
#endif
        return path;
    }
    std::string Ini() const
    {
        return At("Options.ini");
    }

private:
    fs::path m_saved;
    TempDir temp; // before root, which is built from it

protected:
    const std::string root; // the program folder
};

} // namespace

TEST(SettingsPath, SeparatorOnlyWhenNeeded)
{
    EXPECT_EQ(SettingsPath("/", '/'), "/Options.ini");
    EXPECT_EQ(SettingsPath("/home/u/prog", '/'), "/home/u/prog/Options.ini");
    EXPECT_EQ(SettingsPath("C:\\", '\\'), "C:\\Options.ini");
    EXPECT_EQ(SettingsPath("C:\\Prog", '\\'), "C:\\Prog\\Options.ini");
}

TEST_F(Settings, CountedLinesMoveTheSiteDirectoryInOrder)
{
    const struct {
        const char* name;
        std::string file; // "@" stands for the program folder
        std::string expected; // below the program folder; "" is the program folder
    } cases[] = {
        { "last line wins", "LocalHomeDir=@/a\r\nLocalHomeDir=@/b\r\n", "b" },
        { "other letter case", "localhomedir=@/a\r\nLOCALHOMEDIR=@/b\r\n", "" },
        { "only 12 characters compared", "LocalHomeDirX=@/a\r\n", "a" },
        { "not at line start", " LocalHomeDir=@/a\r\n[Options]\r\n", "" },
        { "no '=': the line is the value", "LocalHomeDir\r\n", "LocalHomeDir" },
        { "value after the first '='", "LocalHomeDir=x=y\r\n", "x=y" },
        { "empty value", "LocalHomeDir=@/a\r\nLocalHomeDir=\r\n", "a" },
        { "relative to the folder set before", "LocalHomeDir=b\nLocalHomeDir=sub", "b/sub" },
        { "dot-dot", "LocalHomeDir=@/b/sub\r\nLocalHomeDir=..\r\n", "b" },
        { "trailing separator", "LocalHomeDir=@/b/\r\n", "b" },
        { "a file stands for its folder", "LocalHomeDir=@/a/page.htm\r\n", "a" },
        { "a pattern stands for its folder", "LocalHomeDir=b/sub/*.htm\r\n", "b/sub" },
        { "Windows-1251 value", "LocalHomeDir=\xEF\xE0\xEF\xEA\xE0\r\n", "папка" },
        { "end-of-text byte", "LocalHomeDir=a\r\n\x1ALocalHomeDir=@/b\r\n", "a" },
        { "the root", "LocalHomeDir=/\r\n", "/" },
        { "spellings of folders met before",
            "LocalHomeDir=@/b/sub\r\nLocalHomeDir=@/a\r\nLocalHomeDir=@//b/./sub/\r\n"
            "LocalHomeDir=@/a/../a\r\nLocalHomeDir=./../b/sub/.\r\n",
            "b/sub" },
        { "a marked line in UTF-8", "\xEF\xBB\xBFLocalHomeDir=@/папка\r\n", "папка" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::current_path(root);
        std::string file = c.file;
        for (auto at = file.find('@'); at != std::string::npos; at = file.find('@'))
            file.replace(at, 1, root);
        WriteBytes(Ini(), file);
        // The root of the drive the program folder is on, on Windows.
        const std::string expected = c.expected != "/" ? At(c.expected)
            : platform::Separators[1]                  ? root.substr(0, 3)
                                                       : "/";

        FakeSite site(root);
        EXPECT_EQ(LoadSettings(site), root);
        EXPECT_EQ(site.Directory(), expected);
        EXPECT_EQ(CurrentDirectory(), root);
    }
}

// A 1A at a line start ends the lines as it does in a menu; with bytes after it, the user hears
// where, so that settings past it are not lost without a word.
TEST_F(Settings, AnEarlyEndIsToldWithWhereItStopped)
{
    const std::string first = "LocalHomeDir=a\r\n";
    const std::string second = "LocalHomeDir=" + root + "/b\r\n";
    const struct {
        const char* name;
        std::string file;
        const char* note; // a piece of the note; nullptr for none
    } cases[] = {
        { "whole file", first + second, nullptr },
        { "mark as the last byte", first + "\x1A", nullptr },
        { "mark with a line after it", first + "\x1A" + second,
            "после 16 байт стоит знак конца текста (1A), дальше не прочитано байт: " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::current_path(root);
        WriteBytes(Ini(), c.file);
        FakeSite site(root);
        const std::string note = LoadSettings(root, site);
        EXPECT_EQ(site.Directory(), At(c.name == std::string("whole file") ? "b" : "a"));
        if (c.note)
            EXPECT_NE(note.find(c.note), std::string::npos) << note;
        else
            EXPECT_EQ(note, "");
    }
}

TEST_F(Settings, MissingFolderStopsReadingAndLeavesTheSiteDirectory)
{
    WriteBytes(Ini(), "LocalHomeDir=a\r\nLocalHomeDir=nowhere\r\nLocalHomeDir=@\r\n");
#ifndef _WIN32
    const auto openFiles = ListFolder("/proc/self/fd");
#endif
    FakeSite site(root);
    try {
        LoadSettings(site);
        FAIL() << "no error for a missing folder";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), 2);
        EXPECT_EQ(e.path(), At("a/nowhere"));
    }
    EXPECT_EQ(site.Directory(), At("a"));
    EXPECT_EQ(CurrentDirectory(), root);
    EXPECT_EQ(site.requests, std::vector<std::string> { At("a") })
        << "told once, of the folder reached before the failing line";
#ifdef _WIN32
    // Opened sharing it with nobody only when no one holds it.
    const HANDLE alone
        = ::CreateFileA(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE) << "the settings file was left open";
    ::CloseHandle(alone);
#else
    EXPECT_EQ(ListFolder("/proc/self/fd"), openFiles) << "the settings file was left open";
#endif
}

TEST_F(Settings, ValuesMetAgainLeadWhereTheyLedBefore)
{
    // A value met before is not asked about again, yet the lines after it go on from where it
    // leads, and the process ends there, as when each line is entered in turn.
    const std::string a = "LocalHomeDir=" + At("a") + "\r\n";
    const std::string b = "LocalHomeDir=" + At("b") + "\r\n";
    const struct {
        std::string lines;
        std::string reached; // relative to root
        int code;
    } cases[] = {
        { a + b + a, "a", 0 },
        { a + b + a + "LocalHomeDir=page.htm\r\n", "a", 0 },
        { a + b + a + "LocalHomeDir=..\r\nLocalHomeDir=b/sub\r\n" + b + "LocalHomeDir=sub\r\n",
            "b/sub", 0 },
        { a + b + a + "LocalHomeDir=sub\r\n", "a", 2 },
    };
    for (const auto& c : cases) {
        fs::current_path(root);
        WriteBytes(Ini(), c.lines);
        FakeSite site(root);
        EXPECT_EQ(testfiles::ErrorCodeOf([&] { LoadSettings(root, site); }), c.code) << c.lines;
        EXPECT_EQ(site.Directory(), At(c.reached)) << c.lines;
        EXPECT_EQ(CurrentDirectory(), root) << c.lines;
    }
}

TEST_F(Settings, ManyLinesTellTheControlOnce)
{
    // Relative lines each go on from the one before; the control lists only the last.
    std::string file;
    for (int i = 0; i < 2000; ++i)
        file += i % 2 ? "LocalHomeDir=../..\r\n" : "LocalHomeDir=b/sub\r\n";
    file += "LocalHomeDir=b\r\nLocalHomeDir=sub\r\n";
    WriteBytes(Ini(), file);
    FakeSite site(root);
    LoadSettings(site);
    EXPECT_EQ(site.requests, std::vector<std::string> { At("b/sub") });
    EXPECT_EQ(CurrentDirectory(), root);

    // Lines that end where they began tell it nothing.
    fs::current_path(root);
    WriteBytes(Ini(), "LocalHomeDir=a\r\nLocalHomeDir=..\r\nLocalHomeDir=\r\n");
    FakeSite same(root);
    LoadSettings(same);
    EXPECT_TRUE(same.requests.empty());
}

TEST_F(Settings, ImpossibleNamesAreInvalidAndNeverSaved)
{
    // A NUL byte would make the system enter the folder named before it; a value longer
    // than any path is refused before the system sees it, however many megabytes it has.
    const std::string nul = "LocalHomeDir=" + At("a") + std::string(1, '\0') + "/../b\r\n";
    const std::string tooLong = "LocalHomeDir=" + std::string(PATH_MAX, 'a') + "\r\n";
    const std::string huge = "LocalHomeDir=" + std::string(10 << 20, 'a') + "\r\n";
    for (const std::string& bad : { nul, tooLong, huge }) {
        fs::current_path(root);
        WriteBytes(Ini(), "LocalHomeDir=b\r\n" + bad + "LocalHomeDir=" + At("a") + "\r\n");
        FakeSite site(root);
        EXPECT_EQ(testfiles::ErrorCodeOf([&] { LoadSettings(root, site); }), 3) << bad.size();
        EXPECT_EQ(site.Directory(), At("b"));
        EXPECT_EQ(CurrentDirectory(), root);
        SaveSettings(root, site);
        EXPECT_EQ(ReadBytes(Ini()), "LocalHomeDir=" + At("b") + "\r\n");
    }
}

TEST_F(Settings, LinesLongerThanTheReaderHoldsCountByTheSameRules)
{
    // Lines that run over many of the reader's blocks: what counts is the line after the line
    // rules, its first 12 characters and what follows its first "=".
    const std::string lengthy(200000, 'x');
    const std::string crs(200000, '\r');
    const struct {
        std::string line;
        std::string reached; // relative to root
    } cases[] = {
        { "LocalHomeDir" + lengthy + "=" + At("a"), "a" },
        { "x" + lengthy + "LocalHomeDir=" + At("a"), "b" },
        { "Local" + crs + "HomeDir=" + At("a") + crs, "a" },
        { "LocalHomeDir=" + At("a") + crs + "/.." + crs + "/b/sub" + crs, "b/sub" },
    };
    for (const auto& c : cases) {
        fs::current_path(root);
        WriteBytes(Ini(), "LocalHomeDir=b\r\n" + c.line + "\r\n");
        FakeSite site(root);
        LoadSettings(root, site);
        EXPECT_EQ(site.Directory(), At(c.reached)) << c.line.substr(0, 20);
    }
}

#ifndef _WIN32
// The limits of these two are set in a forked child, which Windows has not.
TEST_F(Settings, AnOverlongValueIsRefusedWithoutBeingHeld)
{
    if (testfiles::AddressSanitizerOn)
        GTEST_SKIP() << "an address space limit means nothing under AddressSanitizer";
    const std::uint64_t size = 256 << 20;
    testfiles::WriteSparse(Ini(), size, { { 0, "LocalHomeDir=" }, { size - 2, "\r\n" } });
    const int code = testfiles::RunWithMemoryLimit(32 << 20, [&] {
        FakeSite site(root);
        return testfiles::ErrorCodeOf([&] { LoadSettings(root, site); });
    });
    EXPECT_EQ(code, 3) << "Invalid filename; 99: ran out of memory";
}

TEST_F(Settings, SaveOnAFullDiskKeepsTheOldFile)
{
    WriteBytes(Ini(), "LocalHomeDir=/\r\n");
    FakeSite site(At("b/sub"));
    const int code = testfiles::RunWithFileSizeLimit(
        10, [&] { return testfiles::ErrorCodeOf([&] { SaveSettings(root, site); }); });
    EXPECT_EQ(code, 101);
    EXPECT_EQ(ReadBytes(Ini()), "LocalHomeDir=/\r\n");
    EXPECT_EQ(ListFolder(root), "LocalHomeDir Options.ini a b x=y папка");
}
#endif

TEST_F(Settings, NoSettingsFileChangesNothing)
{
    FakeSite site(root);
    EXPECT_EQ(LoadSettings(site), root);
    EXPECT_EQ(site.Directory(), root);
    EXPECT_TRUE(site.requests.empty());

    fs::create_directory(Ini()); // a folder is not a settings file either
    EXPECT_EQ(LoadSettings(site), root);
    EXPECT_TRUE(site.requests.empty());
}

TEST_F(Settings, SaveWritesOneLineIntoTheProgramFolder)
{
    WriteBytes(Ini(), "LocalHomeDir=a\r\nLocalHomeDir=../b\r\nsomething else\r\n");
    FakeSite site(root);
    const std::string programDir = LoadSettings(site);
    site.SetDirectory(At("папка"));
    ASSERT_EQ(CurrentDirectory(), root);

    SaveSettings(programDir, site);
    const std::string below = At("x");
    const std::string dir = below.substr(0, below.size() - 1) + "\xEF\xE0\xEF\xEA\xE0";
    EXPECT_EQ(ReadBytes(Ini()), "LocalHomeDir=" + dir + "\r\n");
    EXPECT_EQ(ListFolder(testfiles::Path(At("папка"))), "") << "written into the current folder";

    // The next run finds the folder again.
    fs::current_path(root);
    FakeSite next(root);
    LoadSettings(next);
    EXPECT_EQ(next.Directory(), At("папка"));
}

// Any folder comes back from Options.ini as the bytes it is; a name Windows-1251 holds is
// written in it as before, any other on a line of its own bytes marked as UTF-8.
TEST_F(Settings, FolderNamesSurviveTheRoundTripAsBytes)
{
    const struct {
        const char* name;
        std::string folder; // below the program folder
        std::string line; // what Options.ini holds, "@/" the program folder and a separator
    } cases[] = {
        { "Windows-1251", "папка", "LocalHomeDir=@/\xEF\xE0\xEF\xEA\xE0\r\n" },
        { "beyond Windows-1251", "сайт☕", "\xEF\xBB\xBFLocalHomeDir=@/сайт☕\r\n" },
#ifndef _WIN32
        // Windows' names are UTF-16: every one of them has a UTF-8 form.
        { "no UTF-8", "start\xFF", "\xEF\xBB\xBFLocalHomeDir=@/start\xFF\r\n" },
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::current_path(root);
        testfiles::MakeFolders(At(c.folder));
        FakeSite site(root);
        site.SetDirectory(At(c.folder));
        SaveSettings(root, site);
        std::string line = c.line;
        const std::string below = At("x");
        line.replace(line.find("@/"), 2, below.substr(0, below.size() - 1));
        EXPECT_EQ(ReadBytes(Ini()), line);

        fs::current_path(root);
        FakeSite next(root);
        LoadSettings(next);
        EXPECT_EQ(next.Directory(), At(c.folder));
        EXPECT_EQ(CurrentDirectory(), root);
    }
}

#ifdef _WIN32
// A read-only Options.ini, or one another program holds, is left as it was.
TEST_F(Settings, AFileThatMayNotBeWrittenIsLeftAsItWas)
{
    WriteBytes(Ini(), "LocalHomeDir=a\r\n");
    FakeSite site(At("b"));
    ASSERT_TRUE(::SetFileAttributesA(Ini().c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(testfiles::ErrorCodeOf([&] { SaveSettings(root, site); }), 5);
    ASSERT_TRUE(::SetFileAttributesA(Ini().c_str(), FILE_ATTRIBUTE_NORMAL));
    const HANDLE held
        = ::CreateFileA(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NE(testfiles::ErrorCodeOf([&] { SaveSettings(root, site); }), 0);
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(Ini()), "LocalHomeDir=a\r\n");
    EXPECT_EQ(ListFolder(root), "LocalHomeDir Options.ini a b x=y папка");
}
#else
// In a folder that others may write, an Options.ini of another user may have been put there
// to choose the site folder: it is neither read nor written, and stays theirs.
TEST_F(Settings, AnotherUsersFileInASharedFolderIsLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";
    constexpr uid_t Nobody = 65534;
    const std::string planted = "LocalHomeDir=" + At("a") + "\r\n";
    for (const mode_t folderMode : { 01777, 0755 }) {
        SCOPED_TRACE(folderMode);
        fs::current_path(root);
        ::chmod(root.c_str(), folderMode);
        WriteBytes(Ini(), planted);
        ASSERT_EQ(::chown(Ini().c_str(), Nobody, Nobody), 0);
        const bool shared = folderMode == 01777;
        EXPECT_EQ(ForeignSettingsNote(root).empty(), !shared);
        FakeSite site(root);
        LoadSettings(root, site);
        EXPECT_EQ(site.Directory(), shared ? root : At("a"));
        FakeSite other(At("b"));
        SaveSettings(root, other);
        EXPECT_EQ(ReadBytes(Ini()), shared ? planted : "LocalHomeDir=" + At("b") + "\r\n");
        struct stat info { };
        ASSERT_EQ(::stat(Ini().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, Nobody);
        // The user's own file there is theirs to use.
        ASSERT_EQ(::chown(Ini().c_str(), 0, 0), 0);
        EXPECT_TRUE(ForeignSettingsNote(root).empty());
    }
    ::chmod(root.c_str(), 0700);
}
#endif

TEST_F(Settings, FailedSaveThrowsAndLeavesThingsAsTheyWere)
{
    fs::create_directory(Ini());
    WriteBytes(At("Options.ini/keep"), "kept");
    const std::string before = ListFolder(root);
    FakeSite site(At("a"));
    EXPECT_THROW(SaveSettings(root, site), IoError);
    EXPECT_EQ(ListFolder(root), before);
    EXPECT_EQ(ReadBytes(At("Options.ini/keep")), "kept");
    EXPECT_EQ(site.Directory(), At("a"));
}

TEST_F(Settings, EnterDirectoryGivesTheNormalForm)
{
    const struct {
        std::string current;
        std::string value;
        std::string expected;
    } cases[] = {
        { root, "a/./../b/sub/", At("b/sub") },
        { At("b"), "sub", At("b/sub") },
        { root, At("b") + "//sub/..", At("b") },
        { At("b"), "..", root },
#ifndef _WIN32
        { At("b"), "/", "/" },
        // Real folders are entered whatever letters their names hold; Windows' names cannot
        // hold these.
        { root, "what?", At("what?") },
        { root, At("a*b"), At("a*b") },
#endif
    };
#ifndef _WIN32
    fs::create_directory(At("what?"));
    fs::create_directory(At("a*b"));
#endif
    // A relative value is taken from the folder shown, wherever the process stands, and the
    // process stays there.
    fs::current_path(At("a"));
    for (const auto& c : cases) {
        EXPECT_EQ(EnterDirectory(c.current, c.value), c.expected) << c.value;
        EXPECT_EQ(CurrentDirectory(), At("a")) << c.value;
    }
}

TEST_F(Settings, EnterDirectoryLeavesTheCurrentDirectoryAloneWhenNothingChanges)
{
    // The box shows a while the process stands in b: asking for a again, or for nothing,
    // must not move the process either.
    fs::current_path(At("b"));
    EXPECT_EQ(EnterDirectory(At("a"), ""), At("a"));
    EXPECT_EQ(EnterDirectory(At("a"), At("a") + "/"), At("a"));
    EXPECT_EQ(EnterDirectory(At("a"), At("a/page.htm")), At("a"));
    EXPECT_EQ(CurrentDirectory(), At("b"));

    EXPECT_THROW(EnterDirectory(At("a"), At("a/page.htm/x")), IoError);
    EXPECT_THROW(EnterDirectory(At("a"), At("nowhere/*.htm")), IoError);
    EXPECT_EQ(CurrentDirectory(), At("b"));
}

TEST_F(Settings, AMissingFolderIsNamedLikeAMissingFile)
{
    // The same codes as opening a file: the last part missing is "File not found", a
    // folder above it missing makes the name as a whole invalid.
    const struct {
        const char* value;
        int code;
    } cases[] = { { "nowhere", 2 }, { "nowhere/deeper", 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(testfiles::ErrorCodeOf([&] { EnterDirectory(root, At(c.value)); }), c.code)
            << c.value;
}
