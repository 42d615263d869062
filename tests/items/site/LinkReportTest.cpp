/*
 * Runs the link check over a small site folder built on disk and compares what it reports with a
 * table of expected outcomes. The fixture builds that folder anew for each test. The first test
 * fills the menu tables from one list of cases, once per encoding, and checks the counts, the
 * missing links and the summary texts together, so a changed case also changes the numbers in
 * those texts. The second test gives site folders that cannot be searched and expects an error
 * code where a report would mislead.
 */
#include "LinkReport.h"
#include "IoError.h"
#include "ItemTables.h"
#include "LinkPaths.h"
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
#ifndef _WIN32
using testfiles::RunInChild;
#endif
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
        // The pages can be empty, because the cases depend on whether a file is there and not on
        // what it holds.
        WriteBytes(site.file("index.htm"), "");
        WriteBytes(site.file("news/a.htm"), "");
        testfiles::MakeFolders(site.file("новости"));
        WriteBytes(site.file("новости/Статья №1.htm"), "");
#ifdef _WIN32
        // Wine makes no symbolic links: a file and a folder stand in their places, and the
        // dangling link is simply not there.
        WriteBytes(site.file("to-file.htm"), "");
        fs::create_directories(site.path() / "to-folder");
        WriteBytes(site.file("to-folder/a.htm"), "");
#else
        fs::create_symlink(site.path() / "index.htm", site.path() / "to-file.htm");
        fs::create_symlink(site.path() / "news", site.path() / "to-folder");
        // The target is never created, so the link itself exists while following it finds nothing.
        fs::create_symlink(site.path() / "gone.htm", site.path() / "dangling.htm");
#endif
    }

    TempDir site;
};

} // namespace

TEST_F(SiteTree, ReportsTheMissingFilesAndCountsExternalAndEmptyLinksApart)
{
    // A link to a folder counts by its index page: "news/" holds only a.htm and is missing, while
    // "?from=menu" leaves the site folder itself, where index.htm stands.
    const struct {
        const char* caption; // UTF-8 here, in the menu's encoding in the tables
        const char* link;
        LinkState state;
    } cases[] = {
        { "present", "index.htm", LinkState::Present },
        { "in a folder", "news/a.htm", LinkState::Present },
        { "missing", "missing.htm", LinkState::Missing },
        { "missing folder", "old/a.htm", LinkState::Missing },
        { "a folder without an index", "news/", LinkState::Missing },
        { "the site folder, which has one", "?from=menu", LinkState::Present },
        { "— выберите раздел —", "", LinkState::NoLink },
        { "anchor", "news/a.htm#top", LinkState::Present },
        { "anchor only", "#top", LinkState::NoLink },
        { "anchor on a missing file", "gone.htm#top", LinkState::Missing },
        { "query on a missing file", "gone.php?id=1", LinkState::Missing },
        { "backslash", "news\\a.htm", LinkState::Present },
        { "Cyrillic", "новости/Статья №1.htm#начало", LinkState::Present },
        { "Cyrillic escaped", "%D0%BD%D0%BE%D0%B2%D0%BE%D1%81%D1%82%D0%B8/Статья%20№1.htm",
            LinkState::Present },
        { "Cyrillic missing", "новости/Статья №2.htm", LinkState::Missing },
        { "link to a file", "to-file.htm", LinkState::Present },
        { "through a linked folder", "to-folder/a.htm", LinkState::Present },
        { "dangling link", "dangling.htm", LinkState::Missing },
        { "Форум", "http://forum.example.ru/", LinkState::External },
        { "Почта", "mailto:info@example.ru", LinkState::External },
        { "Пункт с русским названием", "нет.htm", LinkState::Missing },
    };
    for (const MenuEncoding encoding : { MenuEncoding::Windows1251, MenuEncoding::Utf8 }) {
        const auto inTables = [&](const char* text) {
            return encoding == MenuEncoding::Utf8 ? std::string(text) : Utf8ToCp1251(text);
        };
        // New tables for each encoding, so no text from the previous pass is left in them.
        auto tables = std::make_unique<ItemTables>();
        std::vector<MissingLink> expected;
        int count = 0;
        for (const auto& c : cases) {
            ++count;
            // Captions count from 0 and links from 1: the first item is Captions[0] with Links[1].
            tables->Captions[count - 1] = inTables(c.caption);
            tables->Links[count] = inTables(c.link);
            // Missing links are collected in menu order with the item's number from 1 and its
            // texts still in the menu's encoding, as the report must return them.
            if (c.state == LinkState::Missing)
                expected.push_back(
                    { count, tables->Captions[count - 1], tables->Links[count], {} });
        }
        // An item past the count is no item: its link is not looked at.
        tables->Links[count + 1] = "missing.htm";

        const LinkReport report = CheckAllLinks(*tables, count, site.path().string(), encoding);
        EXPECT_EQ(report.checked, count);
        EXPECT_EQ(report.missing, expected);
        EXPECT_EQ(report.external, 2);
        EXPECT_EQ(report.noLink, 2);
        // The 21 cases are 8 missing, 2 external, 2 without a link and 9 present; the present ones
        // are not named in the text.
        EXPECT_EQ(LinkReportSummary(report),
            "Проверено элементов: 21; ссылок на несуществующие файлы: 8; внешних ссылок (не "
            "проверялись): 2; элементов без ссылки: 2.");
        EXPECT_EQ(UncheckedLinksNote(report),
            "Внешних ссылок (не проверялись): 2; элементов без ссылки: 2.");
        // The site folder as a root-style path with its separator: the same answer.
        EXPECT_EQ(
            CheckAllLinks(*tables, count, site.path().string() + "/", encoding).missing, expected);

        // The first two items are both present, so the summary takes its other wording and the
        // note has nothing to tell.
        const LinkReport two = CheckAllLinks(*tables, 2, site.path().string(), encoding);
        EXPECT_TRUE(two.missing.empty());
        EXPECT_EQ(LinkReportSummary(two),
            "Проверено элементов: 2; все ссылки указывают на существующие файлы.");
        EXPECT_EQ(UncheckedLinksNote(two), "");
        // Items 3 to 5 are missing and item 7 has an empty link. No external link is among them,
        // so that part of the summary is left out.
        const LinkReport seven = CheckAllLinks(*tables, 7, site.path().string(), encoding);
        EXPECT_EQ(LinkReportSummary(seven),
            "Проверено элементов: 7; ссылок на несуществующие файлы: 3; элементов без ссылки: 1.");
        // With a count of 0 the filled tables must not matter.
        EXPECT_TRUE(CheckAllLinks(*tables, 0, site.path().string(), encoding).missing.empty());
    }
}

#ifndef _WIN32
// A folder without search permission is a POSIX mode, met as another user in a child.
TEST_F(SiteTree, ASiteFolderThatCannotBeSearchedIsAnErrorNotAListOfBrokenLinks)
{
    auto tables = std::make_unique<ItemTables>();
    tables->Links[1] = "index.htm";
    WriteBytes(site.file("page.htm"), "");
    // Code 2 stands for a last path component that is absent and for an empty path, code 3 for an
    // absent parent or a file used as a folder.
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
    // The ordinary user must be able to pass through the site folder, or the refusal could come
    // from there and not from the locked one.
    ASSERT_EQ(::chmod(site.path().c_str(), 0755), 0);
    // Mode 0600 leaves out the search bit, so index.htm inside exists but cannot be reached.
    ASSERT_EQ(::chmod(site.file("locked").c_str(), 0600), 0);
    const int code = RunInChild([&] {
        // The group goes first, since after giving up root the process could no longer change it.
        // 98 differs from the expected 5, so a failed switch shows as a failure.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 98;
        return ErrorCodeOf([&] { CheckAllLinks(*tables, 1, site.file("locked")); });
    });
    EXPECT_EQ(code, 5) << "File access denied";
    ::chmod(site.file("locked").c_str(), 0700);
}
#endif
