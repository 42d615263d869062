/*
 * Runs CheckAllLinks over a small site on disk and compares the complete list of missing targets,
 * then checks that a site folder which cannot be searched ends in an IoError instead of a list.
 * The SiteTree fixture makes the pages, folders and symbolic links. The tests fill the ItemTables
 * by hand and pass the number of items beside them, so the same tables can be checked with
 * different counts.
 */
#include "LinkReport.h"
#include "IoError.h"
#include "ItemTables.h"
#include "TestFiles.h"
#include "Win1251.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zorvik;
using testfiles::ErrorCodeOf;
using testfiles::RunInChild;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace {

namespace fs = std::filesystem;

// A small site: two pages, a folder, a Cyrillic page and symbolic links of every kind.
class SiteTree : public ::testing::Test {
protected:
    SiteTree()
    {
        fs::create_directories(site.path() / "news");
        WriteBytes(site.file("index.htm"), "");
        WriteBytes(site.file("news/a.htm"), "");
        fs::create_directories(site.path() / "новости");
        WriteBytes(site.file("новости/Статья №1.htm"), "");
        fs::create_symlink(site.path() / "index.htm", site.path() / "to-file.htm");
        fs::create_symlink(site.path() / "news", site.path() / "to-folder");
        fs::create_symlink(site.path() / "gone.htm", site.path() / "dangling.htm");
    }

    TempDir site;
};

} // namespace

TEST_F(SiteTree, ReportsExactlyTheItemsWhoseTargetIsMissing)
{
    const struct {
        const char* caption; // UTF-8 here, Windows-1251 in the tables
        const char* link;
        bool exists;
    } cases[] = {
        { "present", "index.htm", true },
        { "in a folder", "news/a.htm", true },
        { "missing", "missing.htm", false },
        { "missing folder", "old/a.htm", false },
        { "a folder", "news", false },
        { "a folder with slash", "news/", false },
        { "empty link: the site folder", "", false },
        { "anchor", "news/a.htm#top", true },
        { "anchor only", "#top", false },
        { "anchor on a missing file", "gone.htm#top", false },
        { "backslash", "news\\a.htm", true },
        { "Cyrillic", "новости/Статья №1.htm#начало", true },
        { "Cyrillic missing", "новости/Статья №2.htm", false },
        { "link to a file", "to-file.htm", true },
        { "through a linked folder", "to-folder/a.htm", true },
        { "link to a folder", "to-folder", false },
        { "dangling link", "dangling.htm", false },
        { "Пункт с русским названием", "нет.htm", false },
    };
    auto tables = std::make_unique<ItemTables>();
    std::vector<MissingLink> expected;
    int count = 0;
    for (const auto& c : cases) {
        ++count;
        // Captions count from 0 and links from 1: item 3 has its caption in Captions[2] and its
        // link in Links[3].
        tables->Captions[count - 1] = Utf8ToCp1251(c.caption);
        tables->Links[count] = Utf8ToCp1251(c.link);
        // The expected entries are copied from the tables, so the report has to give back the
        // Windows-1251 bytes, in item order.
        if (!c.exists)
            expected.push_back({ count, tables->Captions[count - 1], tables->Links[count] });
    }
    // An item past the count is no item: its link is not looked at.
    tables->Links[count + 1] = "missing.htm";

    EXPECT_EQ(CheckAllLinks(*tables, count, site.path().string()), expected);
    // The site folder as a root-style path with its separator: the same answer.
    EXPECT_EQ(CheckAllLinks(*tables, count, site.path().string() + "/"), expected);
    // Items 1 and 2 both have their files, so a count of 2 gives an empty list although broken
    // links follow in the tables.
    EXPECT_TRUE(CheckAllLinks(*tables, 2, site.path().string()).empty());
    EXPECT_TRUE(CheckAllLinks(*tables, 0, site.path().string()).empty());
}

TEST_F(SiteTree, ASiteFolderThatCannotBeSearchedIsAnErrorNotAListOfBrokenLinks)
{
    auto tables = std::make_unique<ItemTables>();
    tables->Links[1] = "index.htm";
    WriteBytes(site.file("page.htm"), "");
    // Code 2 stands for a last part that is missing, or an empty path; code 3 for a missing folder
    // further up, or a file where the folder should be.
    const struct {
        std::string dir;
        int code;
    } cases[] = {
        { site.file("nowhere"), 2 },
        { site.file("nowhere/deeper"), 3 },
        { site.file("page.htm"), 3 },
        { "", 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorCodeOf([&] { CheckAllLinks(*tables, 1, c.dir); }), c.code) << c.dir;

    // A folder its user may not enter, checked as an ordinary user: root enters anything.
    fs::create_directories(site.path() / "locked");
    WriteBytes(site.file("locked/index.htm"), "");
    // mkdtemp makes the folder for its owner alone. Opened to others, it lets the child's user get
    // as far as locked, so that locked is what stops it.
    ASSERT_EQ(::chmod(site.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(site.file("locked").c_str(), 0600), 0);
    // The switch of user cannot be taken back, hence the child process. The group goes first,
    // because after setuid the process may no longer change it; 98 tells a failed switch from an
    // IoError code.
    const int code = RunInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 98;
        return ErrorCodeOf([&] { CheckAllLinks(*tables, 1, site.file("locked")); });
    });
    // This does not end the test on failure, so the chmod below still runs; without it an ordinary
    // user could not empty locked when the TempDir is removed.
    EXPECT_EQ(code, 5) << "File access denied";
    ::chmod(site.file("locked").c_str(), 0700);
}
