#include "LinkPaths.h"
#include "TestFiles.h"
#include "Win1251.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

using namespace zorvik;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace {

// One case in both spellings: a Windows site under D:\ and the same site under /srv on a
// POSIX system. A link is the same text in both.
struct Styled {
    const char* windows;
    const char* posix;
    const char* in(char sep) const { return sep == '\\' ? windows : posix; }
};

class LinkRules : public ::testing::TestWithParam<char> { };

} // namespace

INSTANTIATE_TEST_SUITE_P(Styles, LinkRules, ::testing::Values('\\', '/'),
    [](const auto& test) { return std::string(test.param == '\\' ? "Windows" : "Posix"); });

TEST_P(LinkRules, JoinSitePath)
{
    const struct {
        Styled dir;
        const char* link;
        Styled expected;
    } cases[] = {
        { { "D:\\site", "/srv/site" }, "news/a.htm",
            { "D:\\site\\news/a.htm", "/srv/site/news/a.htm" } },
        { { "D:\\", "/" }, "a.htm", { "D:\\a.htm", "/a.htm" } },
        { { "D:\\site", "/srv/site" }, "", { "D:\\site\\", "/srv/site/" } },
        { { "D:\\site", "/srv/site" }, "news/a.htm#top",
            { "D:\\site\\news/a.htm#top", "/srv/site/news/a.htm#top" } },
    };
    const char sep = GetParam();
    for (const auto& c : cases)
        EXPECT_EQ(JoinSitePath(c.dir.in(sep), c.link, sep), c.expected.in(sep)) << c.link;
}

TEST_P(LinkRules, RelativeLink)
{
    const struct {
        Styled dir;
        Styled chosen;
        std::optional<std::string> expected;
    } cases[] = {
        { { "D:\\site", "/srv/site" }, { "D:\\site\\img\\a.gif", "/srv/site/img/a.gif" },
            "img/a.gif" },
        { { "D:\\site", "/srv/site" }, { "D:\\site\\a.htm", "/srv/site/a.htm" }, "a.htm" },
        { { "D:\\", "/" }, { "D:\\a.htm", "/a.htm" }, "a.htm" },
        { { "D:\\", "/" }, { "D:\\site\\news\\a.htm", "/site/news/a.htm" }, "site/news/a.htm" },
        // Outside the site: no link rather than a piece cut off a foreign path.
        { { "D:\\site", "/srv/site" }, { "D:\\site2\\a.htm", "/srv/site2/a.htm" }, {} },
        { { "D:\\site", "/srv/site" }, { "D:\\other\\a.htm", "/srv/other/a.htm" }, {} },
        { { "D:\\site", "/srv/site" }, { "E:\\site\\a.htm", "/opt/site/a.htm" }, {} },
        { { "D:\\site", "/srv/site" }, { "D:\\sit", "/srv/sit" }, {} },
        { { "D:\\site", "/srv/site" }, { "D:\\site", "/srv/site" }, {} },
        { { "D:\\site", "/srv/site" }, { "D:\\site\\", "/srv/site/" }, {} },
    };
    const char sep = GetParam();
    for (const auto& c : cases)
        EXPECT_EQ(RelativeLink(c.dir.in(sep), c.chosen.in(sep), sep), c.expected)
            << c.chosen.in(sep);
}

TEST_P(LinkRules, PickerStartName)
{
    const struct {
        Styled dir;
        const char* link;
        Styled expected;
    } cases[] = {
        { { "D:\\site", "/srv/site" }, "news/a.htm",
            { "D:\\site\\news\\a.htm", "/srv/site/news/a.htm" } },
        { { "D:\\", "/" }, "a.htm", { "D:\\a.htm", "/a.htm" } },
        { { "D:\\site", "/srv/site" }, "", { "D:\\site\\", "/srv/site/" } },
    };
    const char sep = GetParam();
    for (const auto& c : cases)
        EXPECT_EQ(PickerStartName(c.dir.in(sep), c.link, sep), c.expected.in(sep)) << c.link;
}

TEST_P(LinkRules, PickedFileGivesBackItsLink)
{
    const char* dirs[]
        = { GetParam() == '\\' ? "D:\\site" : "/srv/site", GetParam() == '\\' ? "D:\\" : "/" };
    for (const char* dir : dirs) {
        const std::string link = "news/2024/a.htm";
        EXPECT_EQ(RelativeLink(dir, PickerStartName(dir, link, GetParam()), GetParam()), link)
            << dir;
    }
}

TEST(LinkKinds, AsABrowserTakesThem)
{
    const struct {
        const char* link;
        LinkKind kind;
    } cases[] = {
        { "", LinkKind::None },
        { "   ", LinkKind::None },
        { "#top", LinkKind::None },
        { " #top", LinkKind::None },
        { "#", LinkKind::None },
        { "a.htm", LinkKind::Local },
        { "/news/a.htm", LinkKind::Local },
        { "?page=2", LinkKind::Local },
        { "news/a:b.htm", LinkKind::Local },
        { "1http://x", LinkKind::Local },
        { "a b:c", LinkKind::Local },
        { "http://example.com/", LinkKind::External },
        { "HTTPS://example.com/", LinkKind::External },
        { " http://example.com/", LinkKind::External },
        { "mailto:info@example.ru", LinkKind::External },
        { "javascript:void(0)", LinkKind::External },
        { "ftp://files.example.com/a.zip", LinkKind::External },
        { "tel:+74950000000", LinkKind::External },
        { "svn+ssh://host/repo", LinkKind::External },
        { "//cdn.example.com/a.js", LinkKind::External },
        { "\\\\host\\a.htm", LinkKind::External },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfLink(c.link), c.kind) << c.link;
}

TEST(LinkKinds, FilePartIsWhatAServerLooksFor)
{
    const struct {
        const char* link;
        const char* part;
    } cases[] = {
        { "a.htm", "a.htm" },
        { "a.htm?x=1#top", "a.htm" },
        { "a.htm#x?y", "a.htm" },
        { "?x=1", "" },
        { " a.htm ", "a.htm" },
        { "news\\a.htm", "news/a.htm" },
        { "user%20guide.pdf", "user guide.pdf" },
        { "%D0%BD%D0%BE%D0%B2%D0%BE%D1%81%D1%82%D0%B8/", "новости/" },
        { "%d0%bd", "н" },
        { "a%3Fb%23c.htm?q", "a?b#c.htm" },
        { "%2541", "%41" },
        { "100%.htm", "100%.htm" },
        { "a%2", "a%2" },
        { "a%zz%", "a%zz%" },
        { "a*b?.htm", "a*b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkFilePart(c.link), c.part) << c.link;
}

namespace {

// A site on disk, checked through the same steps the window takes: a link from the tables
// (Windows-1251), converted, checked under the site directory.
class LinkCheck : public ::testing::Test {
protected:
    LinkCheck()
    {
        for (const char* folder : { "news", "docs", "forum", "old", "blog", "empty", "Mac ОS X" })
            testfiles::MakeFolders(site.file(folder));
        for (const char* file : { "news/a.htm", "index.htm", "index2.php", "docs/user guide.pdf",
                 "forum/index.php", "old/default.htm", "blog/index.html", "Mac ОS X/index.htm" })
            WriteBytes(site.file(file), "");
        // Windows allows neither '*' nor '?' in a name.
        if (!zorvik::platform::NamesIgnoreCase)
            WriteBytes(site.file("a*b?.htm"), "");
    }

    LinkStatus Check(const std::string& cp1251Link) const
    {
        return CheckLink(site.path().string(), Cp1251ToUtf8(cp1251Link));
    }

    TempDir site;
};

} // namespace

TEST_F(LinkCheck, LinksAreTestedAsAWebServerServesThem)
{
    const struct {
        const char* link; // Windows-1251 in the tables
        LinkState state;
    } cases[] = {
        { "index.htm", LinkState::Present },
        { "/index.htm", LinkState::Present },
        { "news/a.htm", LinkState::Present },
        { "news/a.htm#top", LinkState::Present },
        { "news\\a.htm", LinkState::Present },
        { "index.htm#", LinkState::Present },
        // A query is no part of the file's name.
        { "index2.php?admin=protic", LinkState::Present },
        { "news/a.htm?x=1#top", LinkState::Present },
        { "missing.php?id=1", LinkState::Missing },
        // Escapes are decoded before the test, as UTF-8 bytes.
        { "docs/user%20guide.pdf", LinkState::Present },
        { "docs/user guide.pdf", LinkState::Present },
        { "Mac%20%D0%9ES%20X/", LinkState::Present },
        { "Mac \xCES X/index.htm", LinkState::Present },
        { "index.htm%00.jpg", LinkState::Missing },
        // A folder is served by its index page, when it has one.
        { "forum/", LinkState::Present },
        { "forum", LinkState::Present },
        { "old/", LinkState::Present },
        { "blog/?page=2", LinkState::Present },
        { "?page=2", LinkState::Present },
        { "news", LinkState::Missing },
        { "news/", LinkState::Missing },
        { "empty/", LinkState::Missing },
        // No wildcards: '?' starts the query, '*' is a letter (Windows has no such name).
        { "a*b%3F.htm",
            zorvik::platform::NamesIgnoreCase ? LinkState::Missing : LinkState::Present },
        { "a*b?.htm", LinkState::Missing },
        { "news/*.htm", LinkState::Missing },
        { "news/?.htm", LinkState::Missing },
        { "missing.htm", LinkState::Missing },
        { "news/a.htm/", LinkState::Missing },
        // Other servers' business, and no link at all.
        { "http://example.com/missing.htm", LinkState::External },
        { "https://example.com/", LinkState::External },
        { "mailto:info@example.ru", LinkState::External },
        { "javascript:void(0)", LinkState::External },
        { "ftp://files.example.com/a.zip", LinkState::External },
        { "//cdn.example.com/a.js", LinkState::External },
        { "", LinkState::NoLink },
        { "#top", LinkState::NoLink },
        { " ", LinkState::NoLink },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(c.link).state, c.state) << c.link;
    // The site folder joined as a root is, with its separator.
    EXPECT_EQ(CheckLink(site.path().string() + "/", "forum/").state, LinkState::Present);
    // The system would take the name only up to a NUL byte, and find index.htm.
    using namespace std::string_literals;
    EXPECT_EQ(Check("index.htm\0 21.htm"s).state, LinkState::Missing);
    EXPECT_EQ(Check("index.htm\0"s).state, LinkState::Missing);
}

// A site made on Windows and served from Linux: a link whose letters differ from its file's
// is found "not found" by the server, and is told apart from a missing file with the link
// that would work.
TEST_F(LinkCheck, ALinkInOtherLetterCaseIsItsOwnStateWithTheFilesOwnName)
{
#ifndef _WIN32
    WriteBytes(site.file("Same.htm"), "");
    WriteBytes(site.file("same.htm"), "");
#endif
    const struct {
        const char* link; // Windows-1251 in the tables
        LinkState state;
        const char* fixed; // UTF-8
    } cases[] = {
        { "News/A.htm", LinkState::CaseDiffers, "news/a.htm" },
        { "NEWS/a.htm#top", LinkState::CaseDiffers, "news/a.htm#top" },
        { " Index.HTM?x=1 ", LinkState::CaseDiffers, "index.htm?x=1" },
        { "news\\A.htm", LinkState::CaseDiffers, "news/a.htm" },
        { "FORUM/", LinkState::CaseDiffers, "forum/" },
        { "Docs/user%20guide.pdf", LinkState::CaseDiffers, "docs/user guide.pdf" },
        // Cyrillic letters count as letters.
        { "mac \xEEs x/INDEX.htm", LinkState::CaseDiffers, "Mac ОS X/index.htm" },
        { "/NEWS/a.htm", LinkState::CaseDiffers, "/news/a.htm" },
        // Not there in any letters, or there twice: the server's choice would be a guess.
        // Windows keeps one of two names that differ in case only.
        { "News/B.htm", LinkState::Missing, "" },
#ifndef _WIN32
        { "SAME.htm", LinkState::Missing, "" },
        { "same.htm", LinkState::Present, "" },
#endif
        // A folder found in other letters that has no index page serves nothing.
        { "EMPTY/", LinkState::Missing, "" },
    };
    for (const auto& c : cases) {
        const LinkStatus status = Check(c.link);
        EXPECT_EQ(status.state, c.state) << c.link;
        EXPECT_EQ(status.fixedLink, c.fixed) << c.link;
        EXPECT_EQ(status.missing(), c.state != LinkState::Present) << c.link;
    }
    EXPECT_EQ(StatusOf(LinkState::CaseDiffers).text, "Регистр букв не совпадает");
}

#ifndef _WIN32
// Its folder's name holds '?' and '*', which Windows allows in no name.
TEST_F(LinkCheck, TargetCheckAppliesTheWebRulesToTheLinkAlone)
{
    // A site folder whose name holds what the rules would cut or decode in a link.
    const std::string folder = site.path().string() + "/my#site?100%41*";
    std::filesystem::create_directories(folder + "/news");
    WriteBytes(folder + "/index.htm", "");
    WriteBytes(folder + "/news/a b.htm", "");
    const struct {
        const char* link;
        LinkState state;
    } cases[] = {
        { "index.htm", LinkState::Present },
        { "index.htm?x=1#top", LinkState::Present },
        { "news/a%20b.htm", LinkState::Present },
        { "news/a%2520b.htm", LinkState::Missing },
        { "", LinkState::Present }, // the folder, by its index page
        { "news/", LinkState::Missing },
        { "*.htm", LinkState::Missing },
        { "index.htm%00", LinkState::Missing },
    };
    for (const auto& c : cases) {
        const SitePath joined = JoinLinkPath(folder, c.link);
        EXPECT_EQ(joined.path, JoinSitePath(folder, c.link));
        EXPECT_EQ(CheckLinkTarget(joined).state, c.state) << c.link;
    }
    EXPECT_EQ(CheckLink(folder, "news/a%20b.htm#x").state, LinkState::Present);
}
#endif

#ifndef _WIN32
// Wine makes no symbolic links.
TEST_F(LinkCheck, SymbolicLinksCountByWhatTheyPointTo)
{
    namespace fs = std::filesystem;
    fs::create_symlink(site.path() / "index.htm", site.path() / "to-file.htm");
    fs::create_symlink(site.path() / "news", site.path() / "to-folder");
    fs::create_symlink(site.path() / "forum", site.path() / "to-forum");
    fs::create_symlink(site.path() / "gone.htm", site.path() / "dangling.htm");
    fs::create_symlink(site.path() / "index.htm", site.path() / "blog" / "index.htm");
    EXPECT_EQ(Check("to-file.htm").state, LinkState::Present);
    EXPECT_EQ(Check("to-folder/a.htm").state, LinkState::Present);
    EXPECT_EQ(Check("to-folder").state, LinkState::Missing);
    EXPECT_EQ(Check("to-forum").state, LinkState::Present);
    EXPECT_EQ(Check("dangling.htm").state, LinkState::Missing);
    fs::remove(site.path() / "blog" / "index.html");
    EXPECT_EQ(Check("blog/").state, LinkState::Present) << "an index that is a link to a file";
}
#endif

TEST_F(LinkCheck, FileDateDoesNotMatter)
{
    // 1 January 1970 and a date in 2200: both outside what some file systems can show.
    const auto epoch = std::chrono::file_clock::from_sys(std::chrono::sys_seconds {});
    for (const std::chrono::seconds when :
        { std::chrono::seconds { 0 }, std::chrono::seconds { 7258118400 } }) {
        std::filesystem::last_write_time(site.path() / "index.htm", epoch + when);
        EXPECT_EQ(Check("index.htm").state, LinkState::Present) << when.count();
    }
}

TEST_F(LinkCheck, CyrillicLinkFindsItsFile)
{
    testfiles::MakeFolders(site.file("новости"));
    WriteBytes(site.file("новости/Статья №1.htm"), "");
    // "новости/Статья №1.htm#начало" as it stands in the tables.
    const std::string link = "\xED\xEE\xE2\xEE\xF1\xF2\xE8/\xD1\xF2\xE0\xF2\xFC\xFF \xB9"
                             "1.htm#\xED\xE0\xF7\xE0\xEB\xEE";
    EXPECT_EQ(Check(link).state, LinkState::Present);
    EXPECT_EQ(CheckLink(site.path().string(), link).state, LinkState::Missing)
        << "the raw bytes are not the file's name";
}
