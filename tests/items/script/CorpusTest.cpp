// Real-shaped menus of the kinds sites have (tests/corpus): opened and saved, checked against
// a site, listed and converted between the two encodings.
#include "DropdownScript.h"
#include "LinkReport.h"
#include "MenuCommands.h"
#include "TestFiles.h"
#include "TextEncoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace zorvik;
using testfiles::ReadBytes;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace {

// ZORVIK_CORPUS_DIR is a macro that has to be defined when this is compiled. The tests read the
// menus from that folder and write their saves into the temporary folder out.
std::string Corpus(const std::string& name)
{
    return std::string(ZORVIK_CORPUS_DIR) + "/" + name;
}

// Picks the rule by which ExpectedSave derives the expected bytes from the corpus file itself, so
// no second copy of a menu has to be kept in step with it.
enum class Saved {
    AsRead, // every line an item ending in CR LF: saved byte for byte
    WithCrLf, // LF line ends become CR LF
    ItemsOnly, // the lines that are no items are dropped
};

// The rows of Cases are filled by position, so the order of these fields matters. The fields up to
// saved serve the open-and-save test; the rest are compared with what the check and list commands
// return.
struct CorpusCase {
    const char* file;
    ScriptFormat format;
    int count;
    int selected;
    std::uint64_t skipped;
    Saved saved;
    std::string checkOut, checkErr;
    int checkStatus;
    std::string list;
    std::string listErr;
};

// The 4 in this text is the skipped count of with-script.js, so the two change together. It stands
// before Cases because globals of one source file are initialised from top to bottom and the last
// row copies this string.
const std::string NoItems = "Пропущено строк, которые не являются элементами меню: 4. При "
                            "сохранении файла их не будет.\n";

// The check texts depend on the files CorpusTest creates: an old.php added there would empty
// checkOut of the first row and change its summary and status. A link that is only a fragment
// counts as no link, so "#" and the empty one make the 2 in the first row; mailto: and javascript:
// links count as external.
const CorpusCase Cases[] = {
    { "windows-1251.js", { MenuEncoding::Windows1251, false }, 11, 3, 0, Saved::AsRead,
        "11\told.php?id=7\tСтарая страница\n",
        "Проверено элементов: 11; ссылок на несуществующие файлы: 1; внешних ссылок (не "
        "проверялись): 2; элементов без ссылки: 2.\n",
        SomeTargetsMissing,
        "1\t-\t\t— выберите раздел —\n"
        "2\t-\tindex.php\tГлавная\n"
        "3\t*\tindex2.php?admin=protic\tАдминистрирование\n"
        "4\t-\tnews/\t&nbsp;&nbsp;Новости\n"
        "5\t-\tnews/archive.php?year=2023#top\t\u00A0 \u00A0 Архив 2023\n"
        "6\t-\tprice.php?sort=asc\tПрайс-лист &laquo;опт&raquo;\n"
        "7\t-\t#\t&#8212;&#8212;&#8212;\n"
        "8\t-\thttp://forum.example.ru/\tФорум\n"
        "9\t-\tmailto:info@example.ru\tНаписать нам\n"
        "10\t-\tMac ОS X/\tMac ОS X\n"
        "11\t-\told.php?id=7\tСтарая страница\n",
        "" },
    { "utf-8.js", { MenuEncoding::Utf8, false }, 10, 3, 0, Saved::AsRead,
        "10\tнет.html?x=1\tНет такой страницы\n",
        "Проверено элементов: 10; ссылок на несуществующие файлы: 1; внешних ссылок (не "
        "проверялись): 1; элементов без ссылки: 2.\n",
        SomeTargetsMissing,
        "1\t-\t\t— выберите раздел —\n"
        "2\t-\tindex.html\tГлавная\n"
        "3\t*\tновости/\tНовости\n"
        "4\t-\tновости/статья%201.html\t\u00A0 \u00A0 Статья №1\n"
        "5\t-\tMac ОS X/\tMac ОS X\n"
        "6\t-\tкофе.html?sort=asc#меню\tКофе ☕ и чай ≥ 2 сортов\n"
        "7\t-\tdocs/user%20guide.pdf\tРуководство (PDF)\n"
        "8\t-\thttps://forum.example.ru/\t&laquo;Форум&raquo;\n"
        "9\t-\t#top\tНаверх\n"
        "10\t-\tнет.html?x=1\tНет такой страницы\n",
        "" },
    { "utf-8-bom-cjk.js", { MenuEncoding::Utf8, true }, 7, 4, 0, Saved::AsRead,
        "7\t旧.html\t旧页面\n",
        "Проверено элементов: 7; ссылок на несуществующие файлы: 1; внешних ссылок (не "
        "проверялись): 2.\n",
        SomeTargetsMissing,
        "1\t-\t目录/index.html\t目录\n"
        "2\t-\tabout.html\t关于我们\n"
        "3\t-\t下载.php?id=3#top\t\u00A0 \u00A0 下载\n"
        "4\t*\tnews/\t新闻 &amp; 活动\n"
        "5\t-\tmailto:contact@example.cn\t联系\n"
        "6\t-\tjavascript:history.back()\t返回\n"
        "7\t-\t旧.html\t旧页面\n",
        "" },
    // Written by hand with Windows paths: lone backslashes, doubled ones and escapes.
    { "windows-1251-paths.js", { MenuEncoding::Windows1251, false }, 6, 3, 0, Saved::AsRead,
        "3\tdocs\\manual.pdf\tРуководство (C:\\Docs\\manual.pdf)\n",
        "Проверено элементов: 6; ссылок на несуществующие файлы: 1; элементов без ссылки: 1.\n",
        SomeTargetsMissing,
        "1\t-\t\t— разделы —\n"
        "2\t-\tindex.php\tГлавная\n"
        "3\t*\tdocs\\manual.pdf\tРуководство (C:\\Docs\\manual.pdf)\n"
        "4\t-\tnews/\tНовости \\ архив\n"
        "5\t-\tprice.php\tПрайс: C:\\Прайс\\опт.xls\n"
        "6\t-\tindex2.php\tIt's \\x41 \\n\n",
        "" },
    { "utf-8-lf.js", { MenuEncoding::Utf8, false }, 3, 3, 0, Saved::WithCrLf, "",
        "Проверено элементов: 3; все ссылки указывают на существующие файлы.\n", AllTargetsPresent,
        "1\t-\tindex.html\tГлавная\n"
        "2\t-\tновости/\tНовости\n"
        "3\t*\tконтакты.html\tКонтакты\n",
        "" },
    { "with-script.js", { MenuEncoding::Utf8, false }, 3, 2, 4, Saved::ItemsOnly, "",
        "Проверено элементов: 3; все ссылки указывают на существующие файлы; внешних ссылок (не "
        "проверялись): 1.\n",
        AllTargetsPresent,
        "1\t-\tindex.html\tГлавная\n"
        "2\t*\tновости/\tНовости\n"
        "3\t-\thttps://forum.example.ru/\tФорум\n",
        NoItems },
};

// Works on the raw text without the reader or writer under test, so a mistake of theirs cannot
// slip into the expected bytes as well.
std::string ExpectedSave(const std::string& original, Saved saved)
{
    if (saved == Saved::AsRead)
        return original;
    std::string out;
    for (std::size_t at = 0; at < original.size();) {
        // Text that gets this far has to end in a line feed, since the next position is taken from
        // the one found here.
        std::size_t lf = original.find('\n', at);
        std::string line = original.substr(at, lf - at);
        at = lf + 1;
        // Dropped so that a line already ending in CR LF does not get a second CR below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // For ItemsOnly a line counts as an item if it holds the word "option" anywhere, so the
        // other lines of with-script.js must not contain that word.
        if (saved == Saved::WithCrLf || line.find("option") != std::string::npos)
            out += line + "\r\n";
    }
    return out;
}

// A site with every file the menus name but one each.
class CorpusTest : public ::testing::Test {
protected:
    CorpusTest()
    {
        // The folders come first, because the files below are put inside them.
        for (const char* folder : { "news", "Mac ОS X", "новости", "docs", "目录" })
            testfiles::MakeFolders(site.file(folder));
        // These are names as they stand on disk, without query, fragment or escapes:
        // "docs/user%20guide.pdf" in a menu has to be matched with "docs/user guide.pdf" here, and
        // "news/archive.php?year=2023#top" with "news/archive.php". The files are empty, as only
        // their presence counts.
        for (const char* file : { "index.php", "index2.php", "news/index.php", "news/archive.php",
                 "price.php", "Mac ОS X/index.html", "index.html", "новости/index.html",
                 "новости/статья 1.html", "кофе.html", "docs/user guide.pdf", "目录/index.html",
                 "about.html", "下载.php", "контакты.html" })
            WriteBytes(site.file(file), "");
    }

    TempDir site;
    // Kept apart from site, so that saved menus never mix with the files the links are checked
    // against.
    TempDir out;
};

} // namespace

TEST_F(CorpusTest, EachMenuOpensAndSavesUnchanged)
{
    for (const CorpusCase& c : Cases) {
        SCOPED_TRACE(c.file);
        const std::string original = ReadBytes(Corpus(c.file));
        // New for each menu, so nothing left from the one before can make a check pass.
        auto tables = std::make_unique<ItemTables>();
        const ScriptReadResult read = ReadDropdownScript(Corpus(c.file), *tables);
        EXPECT_EQ(read.format, c.format);
        EXPECT_EQ(read.count, c.count);
        EXPECT_EQ(tables->SelectedNo, c.selected);
        EXPECT_EQ(read.skippedLines, c.skipped);

        const std::string saved = out.file(c.file);
        WriteDropdownScript(saved, read.count, *tables, read.format);
        EXPECT_EQ(ReadBytes(saved), ExpectedSave(original, c.saved));

        // One item indented: that line alone changes, by the unit of the menu's encoding.
        tables->Captions[1] = AddIndent(tables->Captions[1], read.format.encoding);
        // Written from the same tables over the first save, so any difference beyond the indent
        // comes from the writer.
        WriteDropdownScript(saved, read.count, *tables, read.format);
        std::string edited = ExpectedSave(original, c.saved);
        // Captions[1] is the second item, as the tables count from 0, so the start of the second
        // line is needed. This holds for with-script.js too, because ExpectedSave has already
        // dropped its other lines.
        const std::size_t second = edited.find("\r\n") + 2;
        // The first '>' of that line closes the opening option tag, so the unit lands right before
        // the caption: between '>' and "Главная" in most of these menus.
        edited.insert(edited.find('>', second) + 1, IndentUnitOf(read.format.encoding));
        EXPECT_EQ(ReadBytes(saved), edited);
    }
}

TEST_F(CorpusTest, CheckAndListReadEitherEncoding)
{
    for (const CorpusCase& c : Cases) {
        SCOPED_TRACE(c.file);
        // The missing links go to out and the summary to err, so a script can take the first
        // without the second.
        const CommandResult check = CheckCommand(Corpus(c.file), site.path().string());
        EXPECT_EQ(check.out, c.checkOut);
        EXPECT_EQ(check.err, c.checkErr);
        EXPECT_EQ(check.status, c.checkStatus);
        const CommandResult list = ListCommand(Corpus(c.file));
        EXPECT_EQ(list.out, c.list);
        EXPECT_EQ(list.err, c.listErr);
        // Skipped lines are no failure: with-script.js gives its notice in err and still has
        // status 0.
        EXPECT_EQ(list.status, 0);
    }
}

TEST_F(CorpusTest, ConvertedMenusKeepEveryCharacterOrAreRefusedWhole)
{
    // Windows-1251 to UTF-8: the same characters, the mark not added, the backslashes
    // written as they were.
    auto tables = std::make_unique<ItemTables>();
    int count = 0;
    for (const char* file : { "windows-1251.js", "windows-1251-paths.js" }) {
        count = ReadDropdownScript(Corpus(file), *tables).count;
        ASSERT_EQ(ConvertTables(*tables, count, MenuEncoding::Windows1251, MenuEncoding::Utf8),
            std::nullopt);
        // The tables now hold UTF-8, so the format passed has to say so.
        WriteDropdownScript(out.file("a.js"), count, *tables, { MenuEncoding::Utf8, false });
        // The file is converted as one text here and item by item above. The two can be equal byte
        // for byte only because both menus consist wholly of items ending in CR LF.
        EXPECT_EQ(ReadBytes(out.file("a.js")),
            MenuTextToUtf8(ReadBytes(Corpus(file)), MenuEncoding::Windows1251))
            << file;
    }

    // And a UTF-8 menu that Windows-1251 can hold, back: it reads as Windows-1251 then.
    count = ReadDropdownScript(Corpus("utf-8-lf.js"), *tables).count;
    ASSERT_EQ(
        ConvertTables(*tables, count, MenuEncoding::Utf8, MenuEncoding::Windows1251), std::nullopt);
    WriteDropdownScript(out.file("b.js"), count, *tables);
    // The reader is not told the encoding, so it has to recognise it from the file.
    const ScriptReadResult back = ReadDropdownScript(out.file("b.js"), *tables);
    EXPECT_EQ(back.format.encoding, MenuEncoding::Windows1251);
    // Turned back into UTF-8 to be compared with the source, whose LF line ends have become CR LF
    // in the save.
    EXPECT_EQ(MenuTextToUtf8(ReadBytes(out.file("b.js")), MenuEncoding::Windows1251),
        ExpectedSave(ReadBytes(Corpus("utf-8-lf.js")), Saved::WithCrLf));

    // Menus with characters the code page lacks are refused, naming the first such item.
    const struct {
        const char* file;
        // The item's number, counted from 1, and the character itself. Item 6 of utf-8.js also has
        // '≥', which the code page lacks too, but '☕' comes before it.
        Unwritable first;
    } refused[] = {
        { "utf-8.js", { 6, U'☕' } },
        { "utf-8-bom-cjk.js", { 1, U'目' } },
    };
    for (const auto& r : refused) {
        count = ReadDropdownScript(Corpus(r.file), *tables).count;
        // Has to be copied after the read and before the conversion, which works on the tables in
        // place.
        const auto before = std::make_unique<ItemTables>(*tables);
        EXPECT_EQ(
            ConvertTables(*tables, count, MenuEncoding::Utf8, MenuEncoding::Windows1251), r.first)
            << r.file;
        // Items 1 to 5 of utf-8.js could all be converted, so a conversion that stored each item
        // as it went would show up here as changed captions.
        EXPECT_EQ(tables->Captions, before->Captions) << r.file;
        EXPECT_EQ(tables->Links, before->Links) << r.file;
    }
}
