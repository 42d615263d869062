/*
 * Runs the check and list commands on menu files in a temporary site and compares the parts of
 * each CommandResult: out for the items, err for the summary or the error, and the status. The
 * fixture's Menu turns UTF-8 texts into Windows-1251 tables and saves them with
 * WriteDropdownScript, so the commands read what the writer makes and must print it as UTF-8
 * again.
 */
#include "MenuCommands.h"
#include "DropdownScript.h"
#include "ItemTables.h"
#include "TestFiles.h"
#include "Win1251.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace zorvik;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace {

// A site with index.htm and news/a.htm, and a menu file beside it whose third item is
// pre-selected.
class MenuCommandsTest : public ::testing::Test {
protected:
    MenuCommandsTest()
    {
        std::filesystem::create_directories(site.path() / "news");
        WriteBytes(site.file("index.htm"), "");
        WriteBytes(site.file("news/a.htm"), "");
    }

    // Writes items "caption", "link" (UTF-8 here) as the editor saves them.
    std::string Menu(const std::vector<std::pair<std::string, std::string>>& items)
    {
        auto tables = std::make_unique<ItemTables>();
        // Captions are stored from 0 and links from 1, so item p + 1 has its caption at p.
        for (std::size_t p = 0; p < items.size(); ++p) {
            tables->Captions[p] = Utf8ToCp1251(items[p].first);
            tables->Links[p + 1] = Utf8ToCp1251(items[p].second);
        }
        // Counted from 1 like the links, so the mark falls on the item that ListCommand numbers 3.
        tables->SelectedNo = 3;
        const std::string path = site.file("menu.js");
        // Each call writes to the same menu.js, so a path returned earlier then leads to the newer
        // menu.
        WriteDropdownScript(path, int(items.size()), *tables);
        return path;
    }

    TempDir site;
};

} // namespace

TEST_F(MenuCommandsTest, CheckPrintsTheBrokenItemsAndEndsWithTheirVerdict)
{
    const std::string menu = Menu({ { "Главная", "index.htm" }, { "Новости", "news/a.htm#top" },
        { "Старое", "old.htm" }, { "Архив", "news/" } });
    const CommandResult some = CheckCommand(menu, site.path().string());
    // Number, link and caption are separated by tabs. The number is the item's place in the menu,
    // not in this list, so the first line starts with 3.
    EXPECT_EQ(some.out, "3\told.htm\tСтарое\n4\tnews/\tАрхив\n");
    EXPECT_EQ(some.err, "Проверено элементов: 4; ссылок на несуществующие файлы: 2.\n");
    EXPECT_EQ(some.status, SomeTargetsMissing);

    WriteBytes(site.file("old.htm"), "");
    WriteBytes(site.file("news/index.htm"), "");
    const CommandResult none = CheckCommand(
        Menu({ { "Главная", "index.htm" }, { "Новости", "news/a.htm" } }), site.path().string());
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "Проверено элементов: 2; все ссылки указывают на существующие файлы.\n");
    EXPECT_EQ(none.status, AllTargetsPresent);
}

TEST_F(MenuCommandsTest, WhatCannotBeReadGivesTheWindowsMessageAndStatus2)
{
    const std::string menu = Menu({ { "Главная", "index.htm" } });
    const std::string gone = site.file("gone.js");
    const std::string noSite = site.file("no-site");
    // The commands run while this table is being filled, so the files they need are made before
    // it. The message names the path at fault: the menu when that cannot be read, the site folder
    // when the menu was read and the folder cannot be searched.
    const struct {
        CommandResult result;
        std::string err;
    } cases[] = {
        { CheckCommand(gone, site.path().string()), gone + ": File not found.\n" },
        { ListCommand(gone), gone + ": File not found.\n" },
        { CheckCommand(site.file("news"), site.path().string()),
            site.file("news") + ": File access denied.\n" },
        { CheckCommand(menu, noSite), noSite + ": File not found.\n" },
        { CheckCommand(menu, menu), menu + ": Invalid filename.\n" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.out, "") << c.err;
        EXPECT_EQ(c.result.err, c.err);
        EXPECT_EQ(c.result.status, CannotRead) << c.err;
    }
}

TEST_F(MenuCommandsTest, ListPrintsEveryItemWithThePreselectedMark)
{
    // C2 A0 is a no-break space in UTF-8 and the single byte A0 in Windows-1251; leading ones must
    // survive both conversions.
    const std::string menu = Menu({ { "Главная", "index.htm" }, { "\xC2\xA0 \xC2\xA0 Новости", "" },
        { "Старое", "old.htm#x" } });
    const CommandResult list = ListCommand(menu);
    // An empty link keeps its field, so item 2 has two tabs in a row and its caption stays in the
    // fourth column.
    EXPECT_EQ(list.out,
        "1\t-\tindex.htm\tГлавная\n"
        "2\t-\t\t\xC2\xA0 \xC2\xA0 Новости\n"
        "3\t*\told.htm#x\tСтарое\n");
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.status, 0);
}
