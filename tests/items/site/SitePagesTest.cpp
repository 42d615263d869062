// The site's own pages: their titles, which of them the menu does not reach, adding them as
// items, a page's drop-down made a menu, and the preview page.
#include "SitePages.h"
#include "HtmlPages.h"
#include "IoError.h"
#include "MenuCommands.h"
#include "MenuEditor.h"
#include "SitePreview.h"
#include "TestFiles.h"
#include "Win1251.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include <fstream>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

using namespace zorvik;
namespace fs = std::filesystem;

namespace {

// "Новости" in the three encodings a Russian site's pages come in.
const std::string NewsUtf8 = "Новости";
const std::string NewsCp1251 = "\xCD\xEE\xE2\xEE\xF1\xF2\xE8";
const std::string NewsKoi8 = "\xEE\xCF\xD7\xCF\xD3\xD4\xC9";

void WritePage(const testfiles::TempDir& dir, const std::string& path, const std::string& bytes)
{
    fs::create_directories((dir.path() / path).parent_path());
    testfiles::WriteBytes(dir.file(path), bytes);
}

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// UTF-16 of text, after its byte-order mark, little- or big-endian.
std::string Utf16(const std::string& utf8, bool little = true)
{
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    const auto put = [&](char32_t unit) {
        const char low = char(unit & 0xFF), high = char(unit >> 8);
        out.append(little ? std::string { low, high } : std::string { high, low });
    };
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = DecodeUtf8(utf8, pos);
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

std::string TitleOf(const std::string& bytes)
{
    testfiles::TempDir dir;
    testfiles::WriteBytes(dir.file("p.htm"), bytes);
    const PageTitle title = ReadPageTitle(dir.file("p.htm"));
    EXPECT_EQ(title.problem, "");
    return title.title;
}

TEST(PageTitle, EncodingsEntitiesAndBrokenHtml)
{
    const struct {
        const char* what;
        std::string page;
        std::string title;
    } cases[] = {
        { "meta charset, Windows-1251",
            "<html><head><meta charset=\"windows-1251\"><title>" + NewsCp1251 + "</title>",
            NewsUtf8 },
        { "http-equiv, KOI8-R",
            "<html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
            "charset=koi8-r\"><title>"
                + NewsKoi8 + "</title></head><body></body></html>",
            NewsUtf8 },
        { "meta charset, UTF-8", "<meta charset=utf-8><title>" + NewsUtf8 + "</title>", NewsUtf8 },
        { "no meta, valid UTF-8", "<title>" + NewsUtf8 + "</title>", NewsUtf8 },
        { "no meta, not UTF-8", "<title>" + NewsCp1251 + "</title>", NewsUtf8 },
        { "byte-order mark over a wrong meta",
            "\xEF\xBB\xBF<meta charset=windows-1251><title>" + NewsUtf8 + "</title>", NewsUtf8 },
        { "a meta after a long comment",
            "<!--" + std::string(10000, 'x') + "--><meta charset=koi8-r><title>" + NewsKoi8
                + "</title>",
            NewsUtf8 },
        { "entities and line breaks",
            "<title>\r\n  Tom &amp; Jerry\n\t&laquo;&#1053;&#x43E;&raquo; "
            "&nbsp;x  </title>",
            "Tom & Jerry «Но» \u00A0x" },
        { "no title: the first h1", "<body><h1>Первый <b>заголовок</b></h1><h1>Второй</h1>",
            "Первый заголовок" },
        { "an empty title: the h1", "<title> </title><h1>Заголовок</h1>", "Заголовок" },
        { "a title inside the body", "<body><h1>Заголовок</h1><title>Название</title>",
            "Название" },
        { "unclosed tags before the title", "<html><head><meta name=x><p><b>x<title>T</title>",
            "T" },
        { "an unclosed title", "<title>Без конца", "Без конца" },
        { "neither title nor h1", "<p>Текст</p>", "" },
        // The page is read in pieces of 64 KiB: the 65,536th byte splits a letter in two.
        { "a letter split between two pieces",
            "<!--" + std::string(65521, 'x') + "--><title>" + Repeated("Ж", 10) + "</title>",
            Repeated("Ж", 10) },
        { "UTF-16 with its byte-order mark", Utf16("<title>Новости</title>"), NewsUtf8 },
        { "big-endian UTF-16, a character past 16 bits",
            Utf16("<title>Кофе ☕ \U0001F375</title>", false), "Кофе ☕ \U0001F375" },
        // 32,769 characters: the 65,536-byte piece ends between the halves of a pair.
        { "a surrogate pair split between two pieces",
            Utf16("<!--" + std::string(32752, 'x') + "--><title>\U0001F375</title>"),
            "\U0001F375" },
        { "no HTML at all", std::string("\0\x01\xFF garbage", 12), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TitleOf(c.page), c.title) << c.what;
}

TEST(PageTitle, AnUnreadablePageSaysWhy)
{
    testfiles::TempDir dir;
    const PageTitle missing = ReadPageTitle(dir.file("none.htm"));
    EXPECT_EQ(missing.title, "");
    EXPECT_EQ(missing.problem, "File not found.");
    const PageTitle folder = ReadPageTitle(dir.path().string());
    EXPECT_EQ(folder.problem, "File access denied.");
}

// A page of 200 MB costs its head: the title at its start ends the read, and without one the
// read stops at its limit, in a child that may map no more than a few megabytes.
#ifndef _WIN32
// An address space limit is set in a forked child, which Windows has not.
TEST(PageTitle, AHugePageCostsNoMoreThanItsHead)
{
    if (testfiles::AddressSanitizerOn)
        GTEST_SKIP() << "an address space limit means nothing under AddressSanitizer";
    testfiles::TempDir dir;
    const std::uint64_t size = 200u << 20;
    testfiles::WriteSparse(dir.file("a.htm"), size, { { 0, "<title>A</title><body>" } });
    testfiles::WriteSparse(dir.file("b.htm"), size, { { 0, "<body><h1>B</h1><p>" } });
    const int status = testfiles::RunWithMemoryLimit(std::size_t(32) << 20, [&] {
        return ReadPageTitle(dir.file("a.htm")).title == "A"
                && ReadPageTitle(dir.file("b.htm")).title == "B"
            ? 0
            : 1;
    });
    EXPECT_EQ(status, 0);
}
#endif

// A title is kept to what a list shows, cut at a whole character, whitespace folded first; a
// page reached by several names has it under each.
TEST(PageTitle, ALongTitleIsKeptToWhatAListShows)
{
    testfiles::TempDir dir;
    std::string title;
    for (int i = 0; i < 3000; ++i)
        title += i % 2 ? "ж \n\t " : "x";
    testfiles::WriteBytes(dir.file("a.htm"), "<meta charset=utf-8><title>" + title + "</title>");
    testfiles::WriteBytes(dir.file("b.htm"), "<meta charset=utf-8><h1>" + title + "</h1><p>");
    std::string shown;
    for (int i = 0; shown.size() < 1000; ++i)
        shown += i % 2 ? "ж " : "x";
    std::string kept;
    for (int i = 0; i < 1000; i += 3)
        kept += "xж ";
    for (const char* page : { "a.htm", "b.htm" }) {
        const std::string got = ReadPageTitle(dir.file(page)).title;
        std::size_t characters = 0;
        for (const char c : got)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        EXPECT_EQ(characters, TitleCharacters) << page;
        EXPECT_TRUE(got.starts_with("xж xж x")) << page;
        EXPECT_TRUE(got.ends_with("ж") || got.ends_with("x") || got.ends_with(" ")) << page;
    }

    fs::create_hard_link(dir.path() / "a.htm", dir.path() / "c.htm");
    const std::vector<SitePage> pages
        = FindUnlistedPages(ItemTables(), 0, MenuEncoding::Windows1251, dir.path().string());
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2].title, pages[0].title);
}

// A small site: pages in folders, a hidden folder, files that are no pages, symbolic links in
// and out of the site and one that loops.
class SiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WritePage(site, "index.htm", "<title>Главная</title>");
        WritePage(site, "news/index.html", "<title>Новости</title>");
        WritePage(site, "news/2024.HTM", "<meta charset=windows-1251><title>" + NewsCp1251);
        WritePage(site, "about us.php", "<h1>О нас</h1>");
        WritePage(site, "shop/cart.shtml", "");
        WritePage(site, "shop/style.css", "<title>no page</title>");
        WritePage(site, ".git/page.htm", "<title>hidden</title>");
        WritePage(outside, "secret.htm", "<title>outside</title>");
#ifndef _WIN32
        // Windows' links need a privilege an ordinary user has not; they are POSIX ones here.
        fs::create_symlink(outside.path(), site.path() / "out");
        fs::create_symlink(outside.path() / "secret.htm", site.path() / "secret.htm");
        fs::create_symlink(site.path() / "news", site.path() / "shop/news-again");
        fs::create_symlink(site.path(), site.path() / "shop/loop");
#endif
    }

    testfiles::TempDir site, outside;
};

TEST_F(SiteTest, PagesAreFoundBelowTheSiteOnly)
{
    const std::vector<std::string> pages = FindSitePages(site.path().string());
    // The folder reached through a link inside the site is searched once, under one of its
    // two names.
    std::vector<std::string> expected = { "about us.php", "index.htm", "shop/cart.shtml" };
    std::vector<std::string> news;
    for (const std::string& page : pages)
        if (page.find("2024.HTM") != std::string::npos
            || page.find("index.html") != std::string::npos)
            news.push_back(page);
    ASSERT_EQ(news.size(), 2u) << ::testing::PrintToString(pages);
    EXPECT_EQ(pages.size(), 5u) << ::testing::PrintToString(pages);
    for (const std::string& page : expected)
        EXPECT_NE(std::find(pages.begin(), pages.end(), page), pages.end()) << page;
    EXPECT_EQ(testfiles::ErrorCodeOf([&] { FindSitePages(site.file("nothing")); }), 2);
}

#ifndef _WIN32
// Folders deeper than the process may open files at once are searched all the same; the limit
// is a POSIX one.
TEST(SiteAccess, FoldersDeeperThanTheOpenFileLimitAreSearched)
{
    testfiles::TempDir site;
    fs::path folder = site.path();
    for (int depth = 0; depth < 60; ++depth) {
        folder /= "d" + std::to_string(depth);
        fs::create_directory(folder);
        testfiles::WriteBytes((folder / "p.htm").string(), "<title>P</title>");
    }
    const int status = testfiles::RunInChild([&] {
        const rlimit limit { 20, 20 };
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 98;
        return FindSitePages(site.path().string()).size() == 60 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}
#endif

TEST_F(SiteTest, UnlistedPagesAreThoseNoLinkReaches)
{
    fs::remove(site.path() / "shop/news-again");
    Menu menu;
    // A link with a query and an anchor, an escaped space, the folder for its index page, a
    // link from the root, a link climbing out and back, external and empty links.
    const std::vector<std::pair<std::string, std::string>> items = {
        { "a", "news/?page=2#top" },
        { "b", "about%20us.php#team" },
        { "c", "/shop/../index.htm" },
        { "d", "http://example.com/news/2024.HTM" },
        { "e", "" },
        { "f", "../index.htm" },
    };
    for (const auto& [caption, link] : items)
        menu.Insert(menu.Count() + 1, caption, link);
    const std::vector<SitePage> pages = FindUnlistedPages(
        menu.Tables(), menu.Count(), MenuEncoding::Windows1251, site.path().string());
    const std::vector<SitePage> expected = {
        { "news/2024.HTM", NewsUtf8, "" },
        { "shop/cart.shtml", "", "" },
    };
    EXPECT_EQ(pages, expected);
    EXPECT_EQ(PageCaption(pages[1]), "cart.shtml");
}

TEST_F(SiteTest, SearchingCanBeStopped)
{
    Menu menu;
    int calls = 0;
    EXPECT_THROW(
        FindUnlistedPages(menu.Tables(), 0, MenuEncoding::Windows1251, site.path().string(),
            [&](std::size_t, std::size_t total) {
                ++calls;
                return total == 0;
            }),
        ReadCancelled);
    EXPECT_GT(calls, 1);
}

#ifdef _WIN32
// A page another program holds open, sharing it with nobody, is listed with the reason.
TEST(SiteAccess, AnUnreadablePageIsListedWithTheReason)
{
    testfiles::TempDir site;
    WritePage(site, "open.htm", "<title>Open</title>");
    WritePage(site, "closed.htm", "<title>Closed</title>");
    const HANDLE held = ::CreateFileA(
        site.file("closed.htm").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::vector<SitePage> expected = {
        { "closed.htm", "", "File access denied." },
        { "open.htm", "Open", "" },
    };
    EXPECT_EQ(FindUnlistedPages(ItemTables(), 0, MenuEncoding::Windows1251, site.path().string()),
        expected);
    ::CloseHandle(held);
}
#else
// A page its reader may not read is listed with the reason, and a folder it may not enter is
// passed over; checked as an ordinary user, since root reads anything.
TEST(SiteAccess, AnUnreadablePageIsListedWithTheReason)
{
    testfiles::TempDir site;
    WritePage(site, "open.htm", "<title>Open</title>");
    WritePage(site, "closed.htm", "<title>Closed</title>");
    WritePage(site, "locked/inner.htm", "<title>Inner</title>");
    ASSERT_EQ(::chmod(site.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(site.file("closed.htm").c_str(), 0), 0);
    ASSERT_EQ(::chmod(site.file("locked").c_str(), 0700), 0);
    const int status = testfiles::RunInChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 98;
        Menu menu;
        const std::vector<SitePage> expected = {
            { "closed.htm", "", "File access denied." },
            { "open.htm", "Open", "" },
        };
        return FindUnlistedPages(menu.Tables(), 0, MenuEncoding::Windows1251, site.path().string())
                == expected
            ? 0
            : 1;
    });
    EXPECT_EQ(status, 0);
}
#endif

// Adding pages: after the current row, as one undo step, captions from titles or file names,
// links that the link check reads back as the pages' paths.
TEST(EditorPages, AddedAfterTheRowAsOneStep)
{
    testfiles::TempDir dir;
    MenuEditor editor(KeptMenus(dir.file("kept")));
    testfiles::FillMenu(editor.Items(), { "A", "B" }, 1);
    editor.History().Clear();
    const std::vector<SitePage> pages = {
        { "news/a b.htm", "Tom & Jerry <3", "" },
        { "odd/100%#1?.htm", "", "" },
    };
    const PagesAdded added = editor.AddPages(0, pages);
    EXPECT_EQ(added.added, 2);
    EXPECT_FALSE(added.refused);
    const ItemTables& t = editor.Items().Tables();
    ASSERT_EQ(editor.Items().Count(), 4);
    EXPECT_EQ(t.Captions[1], "Tom &amp; Jerry &lt;3");
    EXPECT_EQ(t.Links[2], "news/a b.htm");
    EXPECT_EQ(t.Captions[2], "100%#1?.htm");
    EXPECT_EQ(LinkFilePart(t.Links[3]), "odd/100%#1?.htm");
    EXPECT_EQ(t.Captions[3], "B");
    EXPECT_EQ(editor.View().currentRow, 2);
    EXPECT_EQ(editor.History().UndoSteps(), 1u);
    editor.Undo();
    EXPECT_EQ(editor.Items().Count(), 2);
    // Without a row they go to the end.
    editor.AddPages(-1, { pages[0] });
    EXPECT_EQ(editor.Items().Tables().Links[3], "news/a b.htm");
}

// Pages added after a row join its section: at its depth, or one step deeper under a row that
// heads a section. Each case: the captions' depths before, the row, the new items' depth.
TEST(EditorPages, AddedPagesStandAtTheDepthOfTheirPlace)
{
    const struct {
        const char* name;
        std::vector<int> depths;
        int row;
        int depth;
    } cases[] = {
        { "InsideASection", { 0, 1, 1, 0 }, 1, 1 },
        { "AtTheEndOfASection", { 0, 1, 1, 0 }, 2, 1 },
        { "AfterTheHeadOfASection", { 0, 1, 1, 0 }, 0, 1 },
        { "AfterAnItemWithoutSection", { 0, 0 }, 0, 0 },
        { "DeepAtTheEnd", { 0, 1, 2 }, 2, 2 },
        { "WithoutARowAtTheEnd", { 0, 1 }, -1, 0 },
    };
    const std::string unit(IndentUnit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TempDir dir;
        MenuEditor editor(KeptMenus(dir.file("kept")));
        Menu& menu = editor.Items();
        for (const int depth : c.depths) {
            std::string caption;
            for (int k = 0; k < depth; ++k)
                caption += unit;
            menu.Insert(menu.Count() + 1, caption + "x", "x.htm");
        }
        editor.AddPages(c.row, { { "p.htm", "P", "" }, { "q.htm", "Q", "" } });
        const int at = c.row < 0 ? int(c.depths.size()) : c.row + 1;
        std::string expected;
        for (int k = 0; k < c.depth; ++k)
            expected += unit;
        EXPECT_EQ(menu.Tables().Captions[std::size_t(at)], expected + "P");
        EXPECT_EQ(menu.Tables().Captions[std::size_t(at) + 1], expected + "Q");
    }
}

TEST(EditorPages, TheEncodingAndTheItemLimitHold)
{
    testfiles::TempDir dir;
    MenuEditor editor(KeptMenus(dir.file("kept")));
    testfiles::FillMenu(editor.Items(), { "A" }, 1);
    // Windows-1251 has no ☕: nothing is added, and the page and character are told.
    const PagesAdded refused
        = editor.AddPages(0, { { "a.htm", "Кофе", "" }, { "b.htm", "☕", "" } });
    EXPECT_EQ(refused.added, 0);
    ASSERT_TRUE(refused.refused);
    EXPECT_EQ(refused.refused->path, "b.htm");
    EXPECT_EQ(refused.refused->character, U'☕');
    EXPECT_EQ(editor.Items().Count(), 1);
    // Cyrillic titles are stored in the menu's encoding.
    editor.AddPages(0, { { "a.htm", NewsUtf8, "" } });
    EXPECT_EQ(editor.Items().Tables().Captions[1], NewsCp1251);

    std::vector<SitePage> many(MaxItems, SitePage { "p.htm", "P", "" });
    const PagesAdded full = editor.AddPages(0, many);
    EXPECT_EQ(full.added, MaxItems - 2);
    EXPECT_EQ(full.leftOut, 2);
    EXPECT_EQ(editor.Items().Count(), MaxItems);
}

// --- A page's drop-down --------------------------------------------------------------------

std::vector<PageSelect> SelectsOf(const std::string& page)
{
    testfiles::TempDir dir;
    testfiles::WriteBytes(dir.file("p.htm"), page);
    return ReadPageSelects(dir.file("p.htm"));
}

TEST(PageImport, SelectsOptionsGroupsAndMarks)
{
    const std::vector<PageSelect> selects = SelectsOf(
        "<meta charset=windows-1251><form><select name=lang><option>RU<option>EN</select>"
        "<select id=nav onchange=go(this)>\n"
        "<option value=\"index.htm\">"
        + NewsCp1251
        + "</option>\n"
          "<optgroup label=\"&laquo;"
        + Utf8ToCp1251("Архив")
        + "&raquo;\">"
          "<option value='a?x=1&amp;y=2' selected>  2023 &amp; 2024\n</option>"
          "<option>"
        + Utf8ToCp1251("без значения") + "</optgroup><option value=\"\">" + Utf8ToCp1251("Пусто")
        + "</option>"
          "<option value=\"q&quot;.htm\" SELECTED>&lt;b&gt;</select>");
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(selects[0].name, "lang");
    ASSERT_EQ(selects[0].options.size(), 2u);
    EXPECT_EQ(selects[0].options[1].value, "EN");
    EXPECT_EQ(selects[1].name, "nav");
    EXPECT_EQ(DescribeSelect(selects[1]), "«nav»: 6 эл. (Новости, 2023 & 2024, без значения, …)");

    ItemTables t;
    const ImportedMenu menu = MenuFromSelect(selects[1], t);
    EXPECT_EQ(menu.count, 6);
    EXPECT_EQ(menu.encoding, MenuEncoding::Windows1251);
    const std::vector<std::pair<std::string, std::string>> expected = {
        { NewsUtf8, "index.htm" },
        { "«Архив»", "" },
        // In the script's attribute the browser reads it as the page's did.
        { "\u00A0 \u00A0 2023 &amp; 2024", "a?x=1&amp;y=2" },
        { "\u00A0 \u00A0 без значения", "без значения" },
        { "Пусто", "" },
        { "&lt;b&gt;", "q\".htm" },
    };
    for (std::size_t p = 0; p < expected.size(); ++p) {
        EXPECT_EQ(Cp1251ToUtf8(t.Captions[p]), expected[p].first) << p;
        EXPECT_EQ(Cp1251ToUtf8(t.Links[p + 1]), expected[p].second) << p;
    }
    // Of two marked options a browser shows the last.
    EXPECT_EQ(t.SelectedNo, 6);
}

// A page of hundreds of megabytes, of NUL bytes and of text with no tag, is read in bounded
// memory, and its drop-down still found; the read tells its progress and can be stopped.
TEST(PageImport, AHugePageIsReadInBoundedMemoryWithProgressAndCancel)
{
    testfiles::TempDir dir;
    const std::string page = dir.file("huge.htm");
    const std::uint64_t size = 300u << 20;
    const std::string head = "<select><option value=a>A</option><option>";
    const std::string tail = "</option><option value=c>C</select>";
    testfiles::WriteSparse(page, size, { { 0, head }, { size - tail.size(), tail } });
    // Text without a tag: 32 MiB of letters in the middle of the NUL bytes.
    {
        std::ofstream out(page, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff(size / 2));
        out << std::string(32u << 20, 'x');
    }
#ifndef _WIN32
    if (!testfiles::AddressSanitizerOn) {
        const int status = testfiles::RunWithMemoryLimit(std::size_t(64) << 20, [&] {
            const std::vector<PageSelect> selects = ReadPageSelects(page);
            return selects.size() == 1 && selects[0].options.size() == 3
                    && selects[0].options[0].text == "A" && selects[0].options[2].value == "c"
                ? 0
                : 1;
        });
        EXPECT_EQ(status, 0);
    }
#endif
    std::uint64_t last = 0, told = 0;
    EXPECT_THROW(ReadPageSelects(page,
                     [&](std::uint64_t done, std::uint64_t total) {
                         EXPECT_EQ(total, size);
                         EXPECT_GE(done, last);
                         last = done;
                         return ++told < 10;
                     }),
        ReadCancelled);
    EXPECT_EQ(told, 10u);
}

TEST(PageImport, AMenuThatNeedsUtf8BecomesUtf8)
{
    const std::vector<PageSelect> selects
        = SelectsOf("<select><option value=a.htm>Кофе ☕<option>b</select>");
    ASSERT_EQ(selects.size(), 1u);
    ItemTables t;
    EXPECT_EQ(MenuFromSelect(selects[0], t).encoding, MenuEncoding::Utf8);
    EXPECT_EQ(t.Captions[0], "Кофе ☕");
}

TEST(PageImport, TheEditorTakesItAsOneStepLikeOpen)
{
    testfiles::TempDir dir;
    MenuEditor editor(KeptMenus(dir.file("kept")));
    testfiles::FillMenu(editor.Items(), { "A", "B", "C" }, 2);
    editor.History().Clear();
    const std::vector<PageSelect> selects
        = SelectsOf("<select><option value=x.htm>X<option value=y.htm selected>Y</select>");
    const ImportedMenu imported = editor.Import(selects[0]);
    EXPECT_EQ(imported.count, 2);
    EXPECT_EQ(editor.Items().Count(), 2);
    EXPECT_EQ(editor.Items().Tables().SelectedNo, 2);
    EXPECT_EQ(editor.View().sampleRow, 1);
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.FileName(), "");
    EXPECT_EQ(editor.History().UndoSteps(), 1u);
    editor.Undo();
    EXPECT_EQ(editor.Items().Count(), 3);
    EXPECT_EQ(editor.Items().Tables().Captions[2], "C");
}

// --- From a shell --------------------------------------------------------------------------

TEST_F(SiteTest, TheUnlistedCommandPrintsPathsAndTitles)
{
    fs::remove(site.path() / "shop/news-again");
    const std::string menu = outside.file("menu.js");
    testfiles::WriteBytes(menu,
        "document.writeln('<option value=\"news/\">N</option>');\r\n"
        "document.writeln('<option value=\"index.htm\">I</option>');\r\n"
        "document.writeln('<option value=\"shop/cart.shtml\">C</option>');\r\n");
    const CommandResult some = UnlistedCommand(menu, site.path().string());
    EXPECT_EQ(some.out, "about us.php\tО нас\nnews/2024.HTM\t" + NewsUtf8 + "\n");
    EXPECT_EQ(some.err, "Страниц сайта вне меню: 2.\n");
    EXPECT_EQ(some.status, SomeTargetsMissing);

    fs::remove(site.path() / "about us.php");
    fs::remove(site.path() / "news/2024.HTM");
    const CommandResult none = UnlistedCommand(menu, site.path().string());
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.status, AllTargetsPresent);

    EXPECT_EQ(UnlistedCommand(menu, site.file("nothing")).status, CannotRead);
    EXPECT_EQ(UnlistedCommand(site.file("none.js"), site.path().string()).status, CannotRead);
}

TEST(ImportCommandTest, WritesTheChosenSelectAsAScript)
{
    testfiles::TempDir dir;
    const std::string page = dir.file("p.htm");
    testfiles::WriteBytes(page,
        "<select name=a><option value=a.htm>" + NewsUtf8
            + "</select><select id=b><option value=b.htm selected>☕</select>");
    const CommandResult several = ImportCommand(page, std::nullopt);
    EXPECT_EQ(several.status, CannotRead);
    EXPECT_NE(several.err.find("«b»: 1 эл. (☕)"), std::string::npos) << several.err;

    const CommandResult a = ImportCommand(page, "a");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(
        a.out, "document.writeln('<option value=\"a.htm\">" + NewsCp1251 + "</option>');\r\n");
    const CommandResult b = ImportCommand(page, "b");
    EXPECT_EQ(b.out, "document.writeln('<option selected value=\"b.htm\">☕</option>');\r\n");
    EXPECT_EQ(ImportCommand(page, "c").status, CannotRead);

    testfiles::WriteBytes(page, "<p>no select</p>");
    const CommandResult none = ImportCommand(page, std::nullopt);
    EXPECT_EQ(none.status, CannotRead);
    EXPECT_EQ(none.err, page + ": На странице нет выпадающего списка (<select>).\n");
    EXPECT_EQ(ImportCommand(dir.file("none.htm"), std::nullopt).err,
        dir.file("none.htm") + ": File not found.\n");
}

// To a terminal the script is shown, not kept: in UTF-8, with nothing the terminal obeys. A
// Windows-1251 "›" is byte 9B, an 8-bit terminal's CSI; U+202E turns the rest of the row.
TEST(ImportCommandTest, ToATerminalTheScriptIsShownAsText)
{
    testfiles::TempDir dir;
    const std::string page = dir.file("p.htm");
    testfiles::WriteBytes(page,
        "<select name=a><option value=a.htm>›" + NewsUtf8
            + "</select><select name=b><option value=b.htm>x\u202Eevil\u2069</select>");
    EXPECT_EQ(ImportCommand(page, "a", true).out,
        "document.writeln('<option value=\"a.htm\">›" + NewsUtf8 + "</option>');\n");
    EXPECT_EQ(ImportCommand(page, "b", true).out,
        "document.writeln('<option value=\"b.htm\">x\\u202eevil\\u2069</option>');\n");
    EXPECT_EQ(ImportCommand(page, "a", false).out,
        "document.writeln('<option value=\"a.htm\">\x9B" + NewsCp1251 + "</option>');\r\n");
}

// --- The preview ---------------------------------------------------------------------------

void TwoDaysOld(const fs::path& folder)
{
#ifdef _WIN32
    const HANDLE handle = ::CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME now {};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time { { now.dwLowDateTime, now.dwHighDateTime } };
    time.QuadPart -= 2ULL * 86400 * 10000000;
    const FILETIME then { time.LowPart, time.HighPart };
    EXPECT_TRUE(::SetFileTime(handle, nullptr, &then, &then));
    ::CloseHandle(handle);
#else
    const timeval twoDaysAgo[2]
        = { { ::time(nullptr) - 2 * 86400, 0 }, { ::time(nullptr) - 2 * 86400, 0 } };
    ASSERT_EQ(::utimes(folder.c_str(), twoDaysAgo), 0);
#endif
}

// The site folder as the preview page's script names it.
std::string FolderUrl(std::string folder)
{
#ifdef _WIN32
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return "file:///" + folder + "/";
#else
    return "file://" + folder + "/";
#endif
}

// The previews of earlier runs go once a day has passed; nothing else does.
TEST(Preview, PreviewsOlderThanADayGoAtTheNextPreview)
{
    testfiles::TempDir site, temp, elsewhere;
    const auto made = [&](const std::string& name, bool old, const std::string& extra = {}) {
        const fs::path folder = temp.path() / name;
        fs::create_directory(folder);
        for (const char* file : { "menu.js", "index.html" })
            testfiles::WriteBytes((folder / file).string(), "x");
        if (!extra.empty())
            testfiles::WriteBytes((folder / extra).string(), "mine");
        if (old)
            TwoDaysOld(folder);
    };
    made("zorvik-preview-aaaaaa", true);
    made("zorvik-preview-bbbbbb", false);
    made("zorvik-preview-cccccc", true, "notes.txt");
    made("zorvik-previewer-ddd", true);
#ifndef _WIN32
    // A link of the same form leads elsewhere: what it leads to is not ours to remove.
    testfiles::WriteBytes(elsewhere.file("menu.js"), "theirs");
    fs::create_directory_symlink(elsewhere.path(), temp.path() / "zorvik-preview-eeeeee");
#else
    made("zorvik-preview-eeeeee", false);
    testfiles::WriteBytes(elsewhere.file("menu.js"), "theirs");
#endif

    MenuEditor editor(KeptMenus(site.file("kept")));
    const std::string page = editor.Preview(temp.path().string());
    EXPECT_TRUE(fs::exists(page));
    EXPECT_FALSE(fs::exists(temp.path() / "zorvik-preview-aaaaaa"));
    for (const char* stays : { "zorvik-preview-bbbbbb", "zorvik-preview-cccccc",
             "zorvik-preview-eeeeee", "zorvik-previewer-ddd" })
        EXPECT_TRUE(fs::exists(temp.path() / stays)) << stays;
    EXPECT_EQ(testfiles::ListFolder(temp.path() / "zorvik-preview-cccccc"), "notes.txt");
    EXPECT_EQ(testfiles::ReadBytes(elsewhere.file("menu.js")), "theirs");
}

TEST(Preview, WritesThePageAndTheScriptOutsideTheSite)
{
    testfiles::TempDir site, temp;
    MenuEditor editor(KeptMenus(site.file("kept")));
    editor.SetDirectory(site.path().string());
    testfiles::FillMenu(editor.Items(), { NewsCp1251 }, 1);
    const std::string page = editor.Preview(temp.path().string());
    EXPECT_TRUE(fs::path(page).parent_path().filename().string().starts_with("zorvik-preview-"));
    EXPECT_EQ(fs::path(page).parent_path().parent_path(), temp.path());
    const fs::path folder = fs::path(page).parent_path();
    EXPECT_EQ(testfiles::ListFolder(folder), "index.html menu.js");
    EXPECT_EQ(testfiles::ReadBytes((folder / "menu.js").string()), editor.Items().Text());
    const std::string html = testfiles::ReadBytes(page);
    EXPECT_NE(html.find("<script src=\"menu.js\" charset=\"windows-1251\">"), std::string::npos);
    EXPECT_NE(html.find("'" + FolderUrl(site.path().string()) + "'"), std::string::npos) << html;
#ifndef _WIN32
    struct stat st { };
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
    EXPECT_EQ(testfiles::ListFolder(site.path()), "");
    // A folder name with a quote cannot end the script's string; Windows' folders are URLs of
    // forward slashes, a drive or a share's server first.
    const struct {
        const char* folder;
        const char* url;
    } urls[] = {
        { "/a'b c", "'file:///a%27b%20c/'" },
#ifdef _WIN32
        { "D:\\site", "'file:///D:/site/'" },
        { "D:\\", "'file:///D:/'" },
        { "\\\\server\\share\\сайт", "'file://server/share/%D1%81%D0%B0%D0%B9%D1%82/'" },
#endif
    };
    for (const auto& c : urls)
        EXPECT_NE(PreviewPage(c.folder, MenuEncoding::Utf8).find(c.url), std::string::npos)
            << c.folder;
}

} // namespace
