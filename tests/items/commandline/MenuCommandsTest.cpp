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
        for (std::size_t p = 0; p < items.size(); ++p) {
            tables->Captions[p] = Utf8ToCp1251(items[p].first);
            tables->Links[p + 1] = Utf8ToCp1251(items[p].second);
        }
        tables->SelectedNo = 3;
        const std::string path = site.file("menu.js");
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

// A link in other letters than its file's breaks on the server: counted as missing, so that a
// site's build stops, and told apart with the name that works.
TEST_F(MenuCommandsTest, CheckCountsALinkInOtherLetterCaseAsMissingAndNamesTheFile)
{
    testfiles::MakeFolders(site.file("Статьи"));
    WriteBytes(site.file("Статьи/Первая.htm"), "");
    const std::string menu = Menu({ { "Главная", "Index.htm" }, { "Новости", "NEWS/a.htm#top" },
        { "Статья", "статьи/первая.htm" }, { "Нет", "none.htm" } });
    const CommandResult check = CheckCommand(menu, site.path().string());
    EXPECT_EQ(check.out,
        "1\tIndex.htm\tГлавная\tРегистр букв не совпадает: index.htm\n"
        "2\tNEWS/a.htm#top\tНовости\tРегистр букв не совпадает: news/a.htm#top\n"
        "3\tстатьи/первая.htm\tСтатья\tРегистр букв не совпадает: Статьи/Первая.htm\n"
        "4\tnone.htm\tНет\n");
    EXPECT_EQ(check.err,
        "Проверено элементов: 4; ссылок на несуществующие файлы: 4 (из них регистр букв не "
        "совпадает: 3).\n");
    EXPECT_EQ(check.status, SomeTargetsMissing);
}

TEST_F(MenuCommandsTest, WhatCannotBeReadGivesTheWindowsMessageAndStatus2)
{
    const std::string menu = Menu({ { "Главная", "index.htm" } });
    const std::string gone = site.file("gone.js");
    const std::string noSite = site.file("no-site");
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
    const std::string menu = Menu({ { "Главная", "index.htm" }, { "\xC2\xA0 \xC2\xA0 Новости", "" },
        { "Старое", "old.htm#x" } });
    const CommandResult list = ListCommand(menu);
    EXPECT_EQ(list.out,
        "1\t-\tindex.htm\tГлавная\n"
        "2\t-\t\t\xC2\xA0 \xC2\xA0 Новости\n"
        "3\t*\told.htm#x\tСтарое\n");
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.status, 0);
}

TEST_F(MenuCommandsTest, ControlCharactersReachTheTerminalEscaped)
{
    // A caption that would retitle the terminal and clear it, tabs that would add columns, a
    // link with other controls, DEL and byte 98 (U+0098, a C1 control), and a file name with
    // CR and LF: each row stays one line of its columns, with nothing in it a terminal obeys.
    auto tables = std::make_unique<ItemTables>();
    tables->Captions[0] = "\x1B]0;owned\x07Title\x1B[2J\tx";
    tables->Links[1] = "a\x01"
                       "b\x7F\x98.htm";
    tables->Captions[1] = "C:\\dir\\x1b";
    tables->Links[2] = "missing.htm";
    const std::string menu = site.file("menu.js");
    WriteDropdownScript(menu, 2, *tables);
    EXPECT_EQ(ListCommand(menu).out,
        "1\t-\ta\\x01b\\x7f\\x98.htm\t\\x1b]0;owned\\x07Title\\x1b[2J\\tx\n"
        "2\t-\tmissing.htm\tC:\\dir\\x1b\n");
    EXPECT_EQ(CheckCommand(menu, site.path().string()).out,
        "1\ta\\x01b\\x7f\\x98.htm\t\\x1b]0;owned\\x07Title\\x1b[2J\\tx\n"
        "2\tmissing.htm\tC:\\dir\\x1b\n");
    const std::string named = site.file("menu\x1B[2J\r\n.js");
    // Windows takes no control character in a name at all.
#ifdef _WIN32
    const std::string told = ": Invalid filename.\n";
#else
    const std::string told = ": File not found.\n";
#endif
    EXPECT_EQ(ListCommand(named).err, site.file("menu\\x1b[2J\\r\\n.js") + told);
}

TEST(ForTerminalTest, EscapesControlsAndWhatIsNoUtf8)
{
    const struct {
        std::string_view text, shown;
    } cases[] = {
        { "menu.js", "menu.js" },
        { "Меню ☕ 目录", "Меню ☕ 目录" },
        { "C:\\dir\\x1b", "C:\\dir\\x1b" },
        { "--\x1b[31mred", "--\\x1b[31mred" },
        { "\t\r\n\x7f\x01", "\\t\\r\\n\\x7f\\x01" },
        { "\xC2\x9B"
          "2J \xC2\x85",
            "\\x9b2J \\x85" }, // C1 controls as characters
        { "\xC2\xA0", "\xC2\xA0" }, // the first character past them
        { "\x9B"
          "2J",
            "\\x9b2J" }, // the 8-bit CSI, a byte of no character
        { "menu\xFF.js", "menu\\xff.js" },
        { "\xCF\xF0\xE8\x9B", "\\xcf\\xf0\\xe8\\x9b" }, // Windows-1251 bytes
        { "\xD0", "\\xd0" }, // a sequence cut at the end
        { "\xE2\x98x", "\\xe2\\x98x" }, // and before the next character
        { "\xC0\xAF", "\\xc0\\xaf" }, // overlong
        { "\xED\xA0\x80", "\\xed\\xa0\\x80" }, // a surrogate
        { "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80" }, // past U+10FFFF
        { "\xEF\xBF\xBD", "\xEF\xBF\xBD" }, // U+FFFD itself
        // Bidirectional controls would turn the rest of the row around; their neighbours stay.
        { "a\u202Ab\u202Ec\u2066d\u2069", "a\\u202ab\\u202ec\\u2066d\\u2069" },
        { "\u2029\u202F\u2065\u206A", "\u2029\u202F\u2065\u206A" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForTerminal(c.text), c.shown) << c.shown;
}

TEST_F(MenuCommandsTest, FileBytesAndNamesThatAreNoUtf8ReachTheTerminalEscaped)
{
    // A byte-order mark makes the menu UTF-8, but its texts are Windows-1251, byte 9B (the
    // 8-bit CSI) among them.
    const std::string menu = site.file("menu.js");
    WriteBytes(menu,
        "\xEF\xBB\xBF"
        "document.writeln('<option value=\"\x9B"
        "2J.htm\">\xCF\xF0\xE8\x9B</option>');\r\n");
    const CommandResult list = ListCommand(menu);
    EXPECT_EQ(list.out, "1\t-\t\\x9b2J.htm\t\\xcf\\xf0\\xe8\\x9b\n");
    EXPECT_EQ(
        CheckCommand(menu, site.path().string()).out, "1\t\\x9b2J.htm\t\\xcf\\xf0\\xe8\\x9b\n");
    const std::string named = site.file("menu\xFE\x9B.js");
    EXPECT_EQ(ListCommand(named).err, site.file("menu\\xfe\\x9b.js") + ": File not found.\n");
    EXPECT_EQ(CheckCommand(menu, site.file("site\xFF")).err,
        site.file("site\\xff") + ": File not found.\n");
}

TEST_F(MenuCommandsTest, ItemsAfterTheFirstOfALineAreToldOnStandardError)
{
    // Lines that end in CR alone: one line to the reader, which takes its first item.
    const std::string menu = site.file("mac.js");
    WriteBytes(menu,
        "document.writeln('<option value=\"index.htm\">A</option>');\r"
        "document.writeln('<option value=\"gone.htm\">B</option>');\r"
        "document.writeln('<option value=\"news/a.htm\">C</option>');\r");
    ScriptReadResult read;
    read.furtherItems = 2;
    const std::string note = FurtherItemsNote(read) + "\n";
    const CommandResult list = ListCommand(menu);
    EXPECT_EQ(list.out, "1\t-\tindex.htm\tA\n");
    EXPECT_EQ(list.err, note);
    const CommandResult check = CheckCommand(menu, site.path().string());
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.err.substr(0, note.size()), note);
}

TEST_F(MenuCommandsTest, LongFieldsGoOutInPiecesThatCutNoCharacter)
{
    // UTF-8 captions longer than a piece, with a two-, three- and four-byte character and a
    // C1 control (U+009B) at every place around the piece boundaries, and a Windows-1251 one:
    // the output handed on piece by piece is the output gathered whole.
    const std::string characters[] = { "\xD0\xB8", "\xE2\x98\x95", "\xF0\x9F\x98\x80", "\xC2\x9B" };
    for (const bool utf8 : { true, false }) {
        auto tables = std::make_unique<ItemTables>();
        int count = 0;
        if (utf8) {
            for (const std::string& character : characters)
                for (std::size_t shift = 0; shift < 4; ++shift) {
                    std::string caption(64 * 1024 - shift, 'c');
                    for (int k = 0; k < 3; ++k)
                        caption += character + std::string(64 * 1024 - 2, 'd');
                    tables->Captions[std::size_t(count)] = caption;
                    tables->Links[std::size_t(++count)] = character + ".htm";
                }
        } else {
            tables->Captions[0] = std::string(200 * 1024, '\xE6') + "\x1B";
            tables->Links[1] = "\xE6.htm";
            count = 1;
        }
        const std::string menu = site.file("long.js");
        WriteDropdownScript(
            menu, count, *tables, { utf8 ? MenuEncoding::Utf8 : MenuEncoding::Windows1251, utf8 });
        for (const bool check : { false, true }) {
            std::string streamed;
            std::size_t pieces = 0;
            const OutputSink sink = [&](std::string_view bytes) {
                streamed += bytes;
                ++pieces;
            };
            const CommandResult gathered
                = check ? CheckCommand(menu, site.path().string()) : ListCommand(menu);
            const CommandResult handed
                = check ? CheckCommand(menu, site.path().string(), sink) : ListCommand(menu, sink);
            EXPECT_EQ(handed.out, "");
            EXPECT_EQ(handed.err, gathered.err);
            EXPECT_EQ(handed.status, gathered.status);
            // A caption goes out in four pieces at least, beside the other fields and separators.
            EXPECT_GE(pieces, std::size_t(count) * (check ? 9 : 11));
            ASSERT_EQ(streamed, gathered.out) << utf8 << check;
            // Whole, it is every field escaped at once.
            std::string whole;
            for (int n = 1; n <= count; ++n) {
                const auto field = [&](const std::string& text) {
                    return ForTerminal(utf8 ? text : Cp1251ToUtf8(text));
                };
                whole += std::to_string(n) + (check ? "" : "\t-") + "\t"
                    + field(tables->Links[std::size_t(n)]) + "\t"
                    + field(tables->Captions[std::size_t(n) - 1]) + "\n";
            }
            EXPECT_EQ(gathered.out, whole) << utf8 << check;
        }
    }
}

#ifndef _WIN32
// A limit on memory is a POSIX child's rlimit; Windows has neither.
TEST_F(MenuCommandsTest, RunningOutOfMemoryIsToldInRussianWithStatus2)
{
    if (testfiles::AddressSanitizerOn)
        GTEST_SKIP() << "an address space limit means nothing under AddressSanitizer";
    const std::uint64_t size = 96 << 20;
    const std::string menu = site.file("menu.js");
    testfiles::WriteSparse(
        menu, size, { { 0, "<option value=\"a\">" }, { size - 11, "</option>\r\n" } });
    const std::string said = menu + ": Не хватило памяти, чтобы прочитать файл.\n";
    const int code = testfiles::RunWithMemoryLimit(32 << 20, [&] {
        const CommandResult list = ListCommand(menu);
        const CommandResult check = CheckCommand(menu, site.path().string());
        return list.err == said && list.status == CannotRead && check.err == said
                && check.status == CannotRead
            ? 0
            : 1;
    });
    EXPECT_EQ(code, 0) << "1: another message or status";
}
#endif

TEST_F(MenuCommandsTest, AReadThatEndedEarlyIsTold)
{
    const std::string menu = site.file("menu.js");
    WriteBytes(menu, "<option value=\"index.htm\">A</option>\r\n\x1A<option>B</option>\r\n");
    EXPECT_EQ(ListCommand(menu).err,
        "Файл прочитан не до конца: после 38 байт стоит знак конца текста (1A), дальше не "
        "прочитано байт: 21.\n");
    EXPECT_EQ(CheckCommand(menu, site.path().string()).err,
        "Файл прочитан не до конца: после 38 байт стоит знак конца текста (1A), дальше не "
        "прочитано байт: 21.\nПроверено элементов: 1; все ссылки указывают на существующие "
        "файлы.\n");
}
