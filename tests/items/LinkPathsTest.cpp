/*
 * Checks how a site folder and a menu link become a path and back, first as plain text and then
 * against real files. The LinkRules tests take the separator as their parameter, so each runs once
 * in Windows style and once in POSIX style on the same host, without touching the disk. The
 * LinkCheck tests build a small site in a temporary folder and send links through Cp1251ToUtf8,
 * JoinSitePath and CheckLinkTarget in that order, because the tables hold Windows-1251 while the
 * names on disk are UTF-8.
 */
#include "LinkPaths.h"
#include "TestFiles.h"
#include "Win1251.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utime.h>

using namespace zorvik;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace {

// One case in both spellings: a Windows site under D:\ and the same site under /srv on a
// POSIX system. A link is the same text in both.
struct Styled {
    const char* windows;
    const char* posix;
    // The separator under test picks the spelling, so one table row serves both runs.
    const char* in(char sep) const { return sep == '\\' ? windows : posix; }
};

class LinkRules : public ::testing::TestWithParam<char> { };

} // namespace

// The runs get names of their own because gtest accepts only letters, digits and underscores in a
// test name, and neither separator is one.
INSTANTIATE_TEST_SUITE_P(Styles, LinkRules, ::testing::Values('\\', '/'),
    [](const auto& info) { return std::string(info.param == '\\' ? "Windows" : "Posix"); });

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

TEST_P(LinkRules, TargetPathOfAJoinedLink)
{
    // The anchor is cut at the first #, so a.htm#x#y gives a.htm. Backslashes become slashes in
    // the folder and in the link, in the POSIX run too: a\b.htm under / gives /a/b.htm.
    const struct {
        Styled dir;
        const char* link;
        Styled expected;
    } cases[] = {
        { { "D:\\site", "/srv/site" }, "news/a.htm#top",
            { "D:/site/news/a.htm", "/srv/site/news/a.htm" } },
        { { "D:\\site", "/srv/site" }, "", { "D:/site/", "/srv/site/" } },
        { { "D:\\site", "/srv/site" }, "a.htm#x#y", { "D:/site/a.htm", "/srv/site/a.htm" } },
        { { "D:\\", "/" }, "a\\b.htm", { "D:/a/b.htm", "/a/b.htm" } },
    };
    const char sep = GetParam();
    for (const auto& c : cases)
        EXPECT_EQ(LinkTargetPath(JoinSitePath(c.dir.in(sep), c.link, sep)), c.expected.in(sep))
            << c.link;
}

TEST_P(LinkRules, RelativeLink)
{
    // The folder has to match up to a separator, not just as leading text: D:\site2\a.htm begins
    // with D:\site and still gives no link. The {} rows expect an empty optional, which is not
    // equal to one holding an empty string, so choosing the site folder itself must not come back
    // as an empty link.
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
    // Unlike JoinSitePath, this also turns the link's slashes into the separator of the style:
    // news/a.htm becomes D:\site\news\a.htm.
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
    // The second folder is a root that ends in its separator, where joining and cutting could each
    // be one character off.
    const char* dirs[]
        = { GetParam() == '\\' ? "D:\\site" : "/srv/site", GetParam() == '\\' ? "D:\\" : "/" };
    for (const char* dir : dirs) {
        // Two folder levels, so that more than the first slash has to be turned into the separator
        // and back.
        const std::string link = "news/2024/a.htm";
        EXPECT_EQ(RelativeLink(dir, PickerStartName(dir, link, GetParam()), GetParam()), link)
            << dir;
    }
}

namespace {

// A site on disk, checked through the same steps the window takes: a link from the tables
// (Windows-1251), converted, joined to the site directory, checked.
class LinkCheck : public ::testing::Test {
protected:
    LinkCheck()
    {
        // WriteBytes makes no folders, so news has to exist before its page is written.
        std::filesystem::create_directories(site.path() / "news");
        WriteBytes(site.file("news/a.htm"), "<html>");
        WriteBytes(site.file("index.htm"), "");
    }

    // Here sep only goes between the folder and the link; slashes inside the link are passed on as
    // they are.
    LinkStatus Check(const std::string& cp1251Link, char sep = NativeSeparator) const
    {
        return CheckLinkTarget(JoinSitePath(site.path().string(), Cp1251ToUtf8(cp1251Link), sep));
    }

    TempDir site;
};

} // namespace

TEST_F(LinkCheck, ReportsFileOrNoFile)
{
    // Wording and colours are compared with literals here, so the table below can compare with
    // these two results instead.
    const auto found = FileFoundStatus();
    EXPECT_TRUE(found.exists);
    EXPECT_EQ(found.text, "Файл существует");
    EXPECT_EQ((std::array { found.red, found.green, found.blue }),
        (std::array<unsigned char, 3> { 0, 0, 255 }));
    const auto missing = FileMissingStatus();
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.text, "Файл не найден!");
    EXPECT_EQ((std::array { missing.red, missing.green, missing.blue }),
        (std::array<unsigned char, 3> { 255, 0, 0 }));

    // An existing folder is no target. Without their anchor, "#top" and the empty link leave only
    // the site folder and so count as missing, like news and news/. The slash after news/a.htm
    // asks for a folder where a file stands.
    const struct {
        const char* link;
        bool exists;
    } cases[] = {
        { "index.htm", true },
        { "news/a.htm", true },
        { "news/a.htm#top", true },
        { "news\\a.htm", true },
        { "index.htm#", true },
        { "news", false },
        { "news/", false },
        { "", false },
        { "#top", false },
        { "missing.htm", false },
        { "news/a.htm/", false },
        { "news/*.htm", false },
        { "news/?.htm", false },
    };
    for (const char sep : { '/', '\\' }) {
        for (const auto& c : cases) {
            const auto status = Check(c.link, sep);
            EXPECT_EQ(status.exists, c.exists) << c.link << " sep " << sep;
            EXPECT_EQ(status.text, (c.exists ? found : missing).text) << c.link;
            EXPECT_EQ(status.blue, (c.exists ? found : missing).blue) << c.link;
        }
    }
    EXPECT_FALSE(CheckLinkTarget("").exists);
    // The system would take the name only up to the NUL byte, and find index.htm.
    using namespace std::string_literals;
    // The s suffix keeps the NUL and the text after it; a string made from the plain literal would
    // stop at index.htm, which exists.
    EXPECT_FALSE(Check("index.htm\0 21.htm"s).exists);
    EXPECT_FALSE(Check("index.htm\0"s).exists);
}

TEST_F(LinkCheck, WildcardCharactersAreLiteral)
{
    // Taken as a pattern, a* would match this file, so finding it by its exact name only shows
    // that no matching takes place.
    WriteBytes(site.file("a*b?.htm"), "");
    EXPECT_TRUE(Check("a*b?.htm").exists);
    EXPECT_FALSE(Check("a*").exists);
    EXPECT_FALSE(Check("*").exists);
}

TEST_F(LinkCheck, SymbolicLinksCountByWhatTheyPointTo)
{
    namespace fs = std::filesystem;
    // The target comes first and the new link second. A target need not exist, which is how
    // dangling.htm can point at a file that was not made.
    fs::create_symlink(site.path() / "index.htm", site.path() / "to-file.htm");
    fs::create_symlink(site.path() / "news", site.path() / "to-folder");
    fs::create_symlink(site.path() / "gone.htm", site.path() / "dangling.htm");
    EXPECT_TRUE(Check("to-file.htm").exists);
    EXPECT_TRUE(Check("to-folder/a.htm").exists);
    EXPECT_FALSE(Check("to-folder").exists);
    EXPECT_FALSE(Check("dangling.htm").exists);
}

TEST_F(LinkCheck, FileDateDoesNotMatter)
{
    // 1 January 1970 and a date in 2200: both outside what some file systems can show.
    for (const time_t when : { time_t { 0 }, time_t { 7258118400 } }) {
        const utimbuf times { when, when };
        // A failed call stops the test, since a date that was not set would prove nothing.
        ASSERT_EQ(::utime(site.file("index.htm").c_str(), &times), 0);
        EXPECT_TRUE(Check("index.htm").exists) << when;
    }
}

TEST_F(LinkCheck, CyrillicLinkFindsItsFile)
{
    std::filesystem::create_directories(site.path() / "новости");
    WriteBytes(site.file("новости/Статья №1.htm"), "");
    // "новости/Статья №1.htm#начало" as it stands in the tables.
    const std::string link = "\xED\xEE\xE2\xEE\xF1\xF2\xE8/\xD1\xF2\xE0\xF2\xFC\xFF \xB9"
                             "1.htm#\xED\xE0\xF7\xE0\xEB\xEE";
    // The literal above is split after \xB9 because a hex escape takes in the hex digits that
    // follow, and the 1 of the file name would become part of it.
    EXPECT_TRUE(Check(link).exists);
    EXPECT_FALSE(CheckLinkTarget(JoinSitePath(site.path().string(), link)).exists)
        << "the raw bytes are not the file's name";
}
