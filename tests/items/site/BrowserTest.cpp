// Loads a written menu into a real browser, the way a site's page uses it, and reads back
// what the browser made of it.
#include "ClipboardText.h"
#include "DropdownScript.h"
#include "HtmlEntities.h"
#include "HtmlPages.h"
#include "SitePreview.h"
#include "TestFiles.h"
#include "Win1251.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>
#include <unistd.h>

using namespace zorvik;

namespace {

// The page lists what the browser built, percent-encoded so that the dump stays ASCII. A
// UTF-8 site's page is UTF-8 and names no charset for its script, which the browser then
// reads in the page's encoding.
std::string Page(const std::string& scriptCharset)
{
    // With an empty name the attribute is left out altogether, not written as an empty one. The
    // leading space parts it from the src attribute it follows.
    const std::string charset
        = scriptCharset.empty() ? std::string() : " charset=\"" + scriptCharset + "\"";
    // The menu script stands inside the select so that options it writes while the page is parsed
    // land there. The listing script follows and so sees the finished list. encodeURIComponent
    // turns a space into %20, so the one plain space in an item's line parts value from text.
    return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<select id="menu"><script src="menu.js")"
        + charset + R"(></script></select>
<script>
const s = document.getElementById('menu');
const lines = ['count=' + s.options.length, 'selected=' + s.selectedIndex];
for (const o of s.options)
  lines.push(encodeURIComponent(o.value) + ' ' + encodeURIComponent(o.text));
const out = document.createElement('pre');
out.id = 'result';
out.textContent = '\n' + lines.join('\n') + '\n';
document.body.appendChild(out);
</script></body></html>
)";
}

// Works byte by byte, so a UTF-8 character comes back from one escape per byte: %D0%9D gives the
// bytes D0 9D, the letter Н. Two hexadecimal digits must follow a '%' that has room for them,
// since std::stoi throws when it finds no number.
std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two characters after it is copied as it stands: in "a%2" i is 1, and 1 + 2
        // is not below the size 3.
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            // Leaves i on the second digit; the loop's own step moves past it.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Tries the folders of PATH in order and stops at the first that holds the program with execute
// permission.
bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    // getenv gives null when PATH is unset, and a string_view must not be built from null. An
    // empty text skips the loop.
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        // The last folder has no colon after it; min turns npos into the remaining length.
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        const std::string dir(rest.substr(0, colon));
        // An empty entry is passed over, as it would otherwise test "/program" in the root folder.
        if (!dir.empty() && ::access((dir + '/' + program).c_str(), X_OK) == 0)
            return true;
        // remove_prefix must not go past the end. For "/bin:/usr/bin" the first round drops 5
        // characters, the second 8 rather than 9.
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return false;
}

// Returns the page's DOM as the browser prints it after loading, or an empty string if the pipe
// cannot be opened. Folder and page enter a shell command unquoted, so neither may hold spaces or
// characters the shell interprets.
std::string RunBrowser(const std::string& folder, const std::string& page = "page.html")
{
    // A profile in the test's own folder keeps the run apart from the user's profile and from a
    // browser already open on it.
    const std::string profile = folder + "/profile";
    // timeout ends a browser that hangs for 120 seconds, so the test goes on to fail on its output
    // instead of waiting.
    const std::string command = "timeout 120 chromium --headless --no-sandbox --disable-gpu "
                                "--no-first-run --disable-background-networking "
                                "--disable-component-update --disable-sync --user-data-dir="
        + profile + " --allow-file-access-from-files --dump-dom file://" + folder + "/" + page
        + " 2>/dev/null";
    // The deleter closes the pipe and waits for the command on each way out. The exit status is
    // not looked at: a failed run shows as a dump without the expected markup.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return {};
    std::string dump;
    std::array<char, 4096> chunk {};
    // fread gives 0 at the end of the output or on an error, and either ends the loop.
    while (std::size_t got = fread(chunk.data(), 1, chunk.size(), pipe.get()))
        dump.append(chunk.data(), got);
    return dump;
}

// The lines of the browser's list: "count=N", "selected=N", then "value text" per item.
std::vector<std::string> ShownMenu(const testfiles::TempDir& dir)
{
    const std::string dump = RunBrowser(dir.path().string());
    // The page's script names 'pre' and 'result' separately, so this text matches the element it
    // built and not its source. If it is absent, the script did not reach its end.
    const auto begin = dump.find("<pre id=\"result\">");
    if (begin == std::string::npos) {
        // A fatal assertion needs a function that returns void. This records the failure, and the
        // empty list then stops the caller at its size check.
        ADD_FAILURE() << "no result from chromium; dump:\n" << dump;
        return {};
    }
    const auto end = dump.find("</pre>", begin);
    std::vector<std::string> lines;
    std::string body = dump.substr(begin, end - begin);
    // Keeps only what lies between two newlines, which drops the opening tag. The page therefore
    // puts a newline after the last line too; without it that line would be lost.
    for (std::size_t at = body.find('\n'); at != std::string::npos;) {
        const auto next = body.find('\n', at + 1);
        if (next == std::string::npos)
            break;
        lines.push_back(body.substr(at + 1, next - at - 1));
        at = next;
    }
    return lines;
}

TEST(Browser, ShowsTheMenuAsWritten)
{
    if (!OnPath("chromium"))
        GTEST_SKIP() << "chromium not found (Debian package chromium)";
    ItemTables t;
    const std::vector<std::pair<std::string, std::string>> items = {
        { "\xC3\xEB\xE0\xE2\xED\xE0\xFF", "index.htm" }, // Главная
        { "\xA0 \xA0 \xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xB8\xE6", "news/index.htm#top" }, // Новости ёж
        { "It's \xAB\xF6\xE8\xF2\xE0\xF2\xE0\xBB", "it's.htm" }, // «цитата»
        { "C:\\dir\\ and \\'", "a\\b.htm" },
    };
    for (std::size_t p = 0; p < items.size(); ++p) {
        t.Captions[p] = items[p].first;
        // Captions count from 0 and links from 1, so the link of caption p is at p + 1.
        t.Links[p + 1] = items[p].second;
    }
    // Counts from 1, while the browser's selectedIndex counts from 0: 3 here is "selected=2"
    // below.
    t.SelectedNo = 3;

    testfiles::TempDir dir;
    WriteDropdownScript(dir.file("menu.js"), static_cast<int>(items.size()), t);
    // The page is UTF-8 and the menu is not, so the script tag has to name the menu's encoding.
    testfiles::WriteBytes(dir.file("page.html"), Page("windows-1251"));

    const std::vector<std::string> lines = ShownMenu(dir);
    // Two lines, count and selected, come before the items. The check is fatal because the indexes
    // below rely on it.
    ASSERT_EQ(lines.size(), items.size() + 2);
    EXPECT_EQ(lines[0], "count=4");
    EXPECT_EQ(lines[1], "selected=2");
    for (std::size_t p = 0; p < items.size(); ++p) {
        const auto space = lines[p + 2].find(' ');
        // The browser escapes text as UTF-8, so the table's bytes are converted before they are
        // compared.
        EXPECT_EQ(PercentDecode(lines[p + 2].substr(0, space)), Cp1251ToUtf8(items[p].second));
        // The browser trims and joins only ASCII white space in an option's text, so the no-break
        // spaces that indent the second caption must come back.
        EXPECT_EQ(PercentDecode(lines[p + 2].substr(space + 1)), Cp1251ToUtf8(items[p].first));
    }
}

// A UTF-8 menu, with and without the mark, in a UTF-8 page: the captions come out as the
// editor shows them, entities decoded, and the texts as they are in the tables.
TEST(Browser, ShowsAUtf8MenuAndItsEntitiesAsTheEditorDoes)
{
    if (!OnPath("chromium"))
        GTEST_SKIP() << "chromium not found (Debian package chromium)";
    // The third caption has references without a semicolon: "&amp Jerry" still gives an ampersand,
    // and "&noti" is "&not" and an i, while "&notin;" is a name of its own. The fourth mixes valid
    // references with unknown and empty ones, which stay as text.
    const std::vector<std::pair<std::string, std::string>> items = {
        { "\u00A0 \u00A0 Новости ☕ 目录", "新闻/index.html?p=1#top" },
        { "&nbsp;&nbsp;&laquo;Архив&raquo; &mdash; &#8212;&#x2014; &#151; &copy;2024", "a.htm" },
        { "Tom &amp Jerry &notin; &noti &lt;b&gt; &quot;q&quot; &apos;", "b.htm" },
        { "&unknown; &#0; &#xD800; & &; &#; &Omega;&sigmaf; &numero;1 &euro;", "c.htm" },
    };
    ItemTables t;
    for (std::size_t p = 0; p < items.size(); ++p) {
        t.Captions[p] = items[p].first;
        t.Links[p + 1] = items[p].second;
    }
    for (const bool mark : { false, true }) {
        // A new folder for each round also gives the browser a new profile.
        testfiles::TempDir dir;
        WriteDropdownScript(
            dir.file("menu.js"), static_cast<int>(items.size()), t, { MenuEncoding::Utf8, mark });
        testfiles::WriteBytes(dir.file("page.html"), Page(""));
        const std::vector<std::string> lines = ShownMenu(dir);
        ASSERT_EQ(lines.size(), items.size() + 2) << "mark " << mark;
        for (std::size_t p = 0; p < items.size(); ++p) {
            const auto space = lines[p + 2].find(' ');
            EXPECT_EQ(PercentDecode(lines[p + 2].substr(0, space)), items[p].second) << p;
            // The expected text comes from DecodeHtmlEntities, so this holds that decoder to the
            // browser's own reading.
            EXPECT_EQ(
                PercentDecode(lines[p + 2].substr(space + 1)), DecodeHtmlEntities(items[p].first))
                << items[p].first;
        }
    }
}

// Texts that imports and pastes bring every day, line breaks, markup and quotes among them:
// the browser loads every option with its value as it was, and none of the text runs.
TEST(Browser, HostileImportsAndPastesLoadWithEveryOptionAndRunNothing)
{
    if (!OnPath("chromium"))
        GTEST_SKIP() << "chromium not found (Debian package chromium)";
    testfiles::TempDir dir;
    testfiles::WriteBytes(dir.file("site.html"),
        "<meta charset=utf-8><select>"
        "<option value=\"b&#10;c\">b&#13;c</option>"
        "<option value=\"x&#x2028;y\">a&#8233;b &#27;[31m</option>"
        "<option value='q\"&gt;<img src=x onerror=ran(1)>'>&lt;script&gt;ran(2)&lt;/script&gt;"
        "</option>"
        "<option value=\"it's\\\">selected</option></select>");
    const std::vector<PageSelect> selects = ReadPageSelects(dir.file("site.html"));
    ASSERT_EQ(selects.size(), 1u);
    ItemTables t;
    const ImportedMenu imported = MenuFromSelect(selects[0], t);
    ASSERT_EQ(imported.encoding, MenuEncoding::Utf8);
    int count = imported.count;
    // Two pastes: plain lines, then a line of a menu's own script.
    for (const std::string_view pasted :
        { "<script>ran(3)</script>\tx.htm\nCR\rinside\tq\"><img src=x onerror=ran(4)>\n",
            "document.writeln('<option>\\u2028</option>');\n" })
        for (const ClipItem& item : ItemsFromText(pasted)) {
            t.Captions[std::size_t(count)] = item.caption;
            // The increment gives both the new total and the link's index: after four imported
            // items the next caption goes to Captions[4] and its link to Links[5].
            t.Links[std::size_t(++count)] = item.link;
        }
    // Four options, two lines of the first paste and one of the second. The bare CR inside a line
    // starts no new item.
    ASSERT_EQ(count, 7);
    WriteDropdownScript(dir.file("menu.js"), count, t, { MenuEncoding::Utf8, false });
    std::string page = Page("");
    // Has to come before the menu script, so that a text that did run would find the function and
    // leave its number, which tells the texts apart.
    page.replace(page.find("<select"), 0, "<script>function ran(n) { window.ranBy = n; }</script>");
    // Goes in after the options are listed and before the lines are joined, so it becomes the last
    // line; 0 means that nothing called ran.
    page.replace(page.find("const out"), 0, "lines.push('ran=' + (window.ranBy || 0));\n");
    testfiles::WriteBytes(dir.file("page.html"), page);

    const std::vector<std::string> lines = ShownMenu(dir);
    ASSERT_EQ(lines.size(), std::size_t(count) + 3);
    EXPECT_EQ(lines[0], "count=7");
    EXPECT_EQ(lines.back(), "ran=0");
    for (int p = 0; p < count; ++p) {
        const std::string& line = lines[std::size_t(p) + 2];
        // A line break in a value crosses the dump as %0A, so it does not split the line.
        EXPECT_EQ(PercentDecode(line.substr(0, line.find(' '))), t.Links[std::size_t(p) + 1]) << p;
    }
    // The texts as the browser shows them: entities decoded, white space run together.
    EXPECT_EQ(PercentDecode(lines[4].substr(lines[4].find(' ') + 1)), "<script>ran(2)</script>");
    // This option's value ends in a backslash, which would escape the closing quote of a script
    // string if written as it is.
    EXPECT_EQ(PercentDecode(lines[5].substr(lines[5].find(' ') + 1)), "selected");
    EXPECT_EQ(PercentDecode(lines[6].substr(lines[6].find(' ') + 1)), "<script>ran(3)</script>");
}

// A page's drop-down is imported as the browser reads it: references decoded once, &#0; and
// what names no character as U+FFFD, 128 to 159 as Windows-1252, control characters kept.
TEST(Browser, ImportReadsOptionsAsTheBrowserDoes)
{
    if (!OnPath("chromium"))
        GTEST_SKIP() << "chromium not found (Debian package chromium)";
    testfiles::TempDir dir;
    // The literal is split after \x0b because a hexadecimal escape takes in the digits that
    // follow, and E is one. The first value must be read as "a&amp;b", one level of escaping less.
    const std::string select
        = "<select id=\"menu\">"
          "<option value=\"a&amp;amp;b\">t&amp;amp;x</option>"
          "<option value=\"v&#0;w\">a&#0;b&#x0</option>"
          "<option value=\"f\x0cv\x0bx\x1by\">F\x0cV\x0b"
          "E\x1bZ</option>"
          "<option value=\"&#x0C;&#11;&#27;&#10;\">n&#12;n&#11;n&#27;n</option>"
          "<option>  lead  &nbsp; x &lt;b&gt; </option>"
          "<option value=\"a&#128;b&#38;&#60;\">&#150;&#x80;&#xD800;&#1114112;"
          "</option></select>";
    // This page lists no count or selected line, so line p is option p.
    testfiles::WriteBytes(dir.file("page.html"),
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + select + R"(<script>
const lines = [];
for (const o of document.getElementById('menu').options)
  lines.push(encodeURIComponent(o.value) + ' ' + encodeURIComponent(o.text));
const out = document.createElement('pre');
out.id = 'result';
out.textContent = '\n' + lines.join('\n') + '\n';
document.body.appendChild(out);
</script></body></html>)");
    const std::vector<std::string> shown = ShownMenu(dir);
    const std::vector<PageSelect> selects = ReadPageSelects(dir.file("page.html"));
    ASSERT_EQ(selects.size(), 1u);
    ASSERT_EQ(shown.size(), selects[0].options.size());
    for (std::size_t p = 0; p < shown.size(); ++p) {
        const std::size_t space = shown[p].find(' ');
        // The fifth option has no value attribute; its text then serves as its value, on both
        // sides.
        EXPECT_EQ(selects[0].options[p].value, PercentDecode(shown[p].substr(0, space))) << p;
        EXPECT_EQ(selects[0].options[p].text, PercentDecode(shown[p].substr(space + 1))) << p;
    }
}

// The preview page, as the window writes it, loads the menu into its drop-down: the browser
// shows every caption, in both encodings.
TEST(Browser, ThePreviewShowsTheMenusCaptions)
{
    if (!OnPath("chromium"))
        GTEST_SKIP() << "chromium not found (Debian package chromium)";
    const std::vector<std::pair<std::string, std::string>> items = {
        { "\xC3\xEB\xE0\xE2\xED\xE0\xFF", "index.htm" }, // Главная
        { "\xA0 \xA0 Tom &amp; Jerry's", "news/a b.htm" },
    };
    ItemTables t;
    for (std::size_t p = 0; p < items.size(); ++p) {
        t.Captions[p] = items[p].first;
        t.Links[p + 1] = items[p].second;
    }
    for (const MenuEncoding encoding : { MenuEncoding::Windows1251, MenuEncoding::Utf8 }) {
        // Each round converts a copy, so t stays in Windows-1251 as the source for the next.
        ItemTables converted = t;
        ConvertTables(converted, 2, MenuEncoding::Windows1251, encoding);
        testfiles::TempDir site, temp;
        const std::string page = WritePreview(DropdownScriptText(converted, 2, { encoding, false }),
            encoding, site.path().string(), temp.path().string());
        // RunBrowser takes the folder and the page's name apart, and puts its profile in that
        // folder.
        const std::string folder = page.substr(0, page.rfind('/'));
        const std::string dump = RunBrowser(folder, "index.html");
        std::vector<std::string> shown;
        // The preview has no listing script, so the options are read from the dumped markup. There
        // an ampersand is "&amp;" and a no-break space "&nbsp;", hence the decoding.
        for (std::size_t at = dump.find("<option"); at != std::string::npos;
             at = dump.find("<option", at + 1)) {
            // The first '>' ends the tag only because the links here hold none.
            const std::size_t text = dump.find('>', at) + 1;
            shown.push_back(
                DecodeHtmlEntities(dump.substr(text, dump.find("</option>", at) - text)));
        }
        ASSERT_EQ(shown.size(), items.size()) << dump;
        // The dump is UTF-8 whichever encoding the menu has, so both rounds expect the same text.
        for (std::size_t p = 0; p < items.size(); ++p)
            EXPECT_EQ(shown[p], DecodeHtmlEntities(Cp1251ToUtf8(items[p].first))) << p;
    }
}

} // namespace
