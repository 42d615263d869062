#include "DropdownScript.h"
#include "IoError.h"
#include "LineReader.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <utility>

using namespace zorvik;
using testfiles::ReadBytes;
using testfiles::TempDir;
using testfiles::WriteBytes;
using testfiles::WriteSparse;

namespace {

struct Item {
    std::string caption, link;
};

ItemTables Make(const std::vector<Item>& items, int selected)
{
    ItemTables t;
    for (std::size_t p = 0; p < items.size(); ++p) {
        t.Captions[p] = items[p].caption;
        t.Links[p + 1] = items[p].link;
    }
    t.SelectedNo = selected;
    return t;
}

class ScriptFile : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("menu.js");
};

TEST_F(ScriptFile, WritesExactBytes)
{
    ItemTables t = Make({ { std::string(NewCaption), std::string(NewLink) },
                            { std::string(NewCaption), std::string(NewLink) } },
        2);
    WriteDropdownScript(path, 2, t);
    EXPECT_EQ(ReadBytes(path),
        "document.writeln('<option value=\"\xCD\xEE\xE2\xE0\xFF "
        "\xE3\xE8\xEF\xE5\xF0\xF1\xF1\xFB\xEB"
        "\xEA\xE0\">\xCD\xEE\xE2\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0</option>');\r\n"
        "document.writeln('<option selected value=\"\xCD\xEE\xE2\xE0\xFF \xE3\xE8\xEF\xE5\xF0\xF1"
        "\xF1\xFB\xEB\xEA\xE0\">\xCD\xEE\xE2\xE0\xFF \xF1\xF2\xF0\xEE\xEA\xE0</option>');\r\n");

    WriteDropdownScript(path, 0, t);
    EXPECT_EQ(ReadBytes(path), "");
}

TEST_F(ScriptFile, WritesTheByteOrderMarkOnlyInUtf8)
{
    const ItemTables t = Make({ { "\xD0\x90", "a.htm" } }, 0);
    const std::string line = "document.writeln('<option value=\"a.htm\">\xD0\x90</option>');\r\n";
    const struct {
        ScriptFormat format;
        std::string bytes;
    } cases[] = {
        { {}, line },
        { { MenuEncoding::Utf8, false }, line },
        { { MenuEncoding::Utf8, true }, "\xEF\xBB\xBF" + line },
        { { MenuEncoding::Windows1251, true }, line },
    };
    for (const auto& c : cases) {
        WriteDropdownScript(path, 1, t, c.format);
        EXPECT_EQ(ReadBytes(path), c.bytes);
        ItemTables back;
        const ScriptReadResult read = ReadDropdownScript(path, back);
        EXPECT_EQ(read.format.byteOrderMark, c.bytes.starts_with("\xEF"));
        EXPECT_EQ(back.Captions[0], "\xD0\x90") << "the mark is no part of the first item";
    }
    WriteDropdownScript(path, 0, t, { MenuEncoding::Utf8, true });
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF") << "an empty UTF-8 menu keeps its mark";
}

TEST_F(ScriptFile, EscapesApostropheAndBackslashOnly)
{
    ItemTables t = Make({ { "\xA0 \xA0 It's <b>&amp; \"q\"", "dir\\a'b.htm#x" } }, 0);
    WriteDropdownScript(path, 1, t);
    EXPECT_EQ(ReadBytes(path),
        "document.writeln('<option value=\"dir\\\\a\\'b.htm#x\">\xA0 \xA0 It\\'s <b>&amp; "
        "\"q\"</option>');\r\n");
}

TEST_F(ScriptFile, RoundTripKeepsEveryText)
{
    const std::vector<Item> items = {
        { "\xC3\xEB\xE0\xE2\xED\xE0\xFF", "index.htm" }, // "Главная"
        { "\xA0 \xA0 \xA0 \xA0 \xCD\xEE\xE2\xEE\xF1\xF2\xE8", "news/a.htm#top" },
        { "Rock 'n' roll", "it's.htm" },
        { "C:\\path\\ and \\' and \\\\", "a\\b\\'c" },
        { "<b>bold<b> & more > less", "q?x=1&y=2" },
        { "", "" },
        { "trailing backslash\\", "end\\" },
    };
    for (int selected : { 0, 1, 7 }) {
        ItemTables t = Make(items, selected);
        WriteDropdownScript(path, static_cast<int>(items.size()), t);
        ItemTables back;
        const auto result = ReadDropdownScript(path, back);
        ASSERT_EQ(result.count, static_cast<int>(items.size()));
        EXPECT_EQ(result.leftOut, 0);
        EXPECT_EQ(back.SelectedNo, selected);
        for (std::size_t p = 0; p < items.size(); ++p) {
            EXPECT_EQ(back.Captions[p], items[p].caption) << p;
            EXPECT_EQ(back.Links[p + 1], items[p].link) << p;
        }
    }
}

// A save writes long texts from the tables themselves and the rest from pieces it makes:
// whichever way each text goes, the file is the script's text byte for byte.
TEST_F(ScriptFile, ASaveWritesTheScriptsTextWhateverTheLengths)
{
    const std::string longText(70 * 1024, 'c');
    const std::string longEscaped = longText + "it's C:\\dir";
    const struct {
        const char* name;
        std::vector<Item> items;
        int selected;
        ScriptFormat format;
    } cases[] = {
        { "ShortTexts", { { "A", "a.htm" }, { "B", "b.htm" } }, 2, {} },
        { "LongCaptionFirst", { { longText, "a.htm" }, { "B", "" } }, 1, {} },
        { "LongLinkLast", { { "A", "a.htm" }, { "", longText } }, 0, {} },
        { "LongTextsBackToBack", { { longText, longText }, { longText, longText } }, 0, {} },
        { "LongTextToEscape", { { longEscaped, longEscaped } }, 1, {} },
        { "ByteOrderMark", { { longText, "a.htm" } }, 0, { MenuEncoding::Utf8, true } },
        { "Empty", {}, 0, { MenuEncoding::Utf8, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemTables t = Make(c.items, c.selected);
        const int count = static_cast<int>(c.items.size());
        WriteDropdownScript(path, count, t, c.format);
        EXPECT_TRUE(ReadBytes(path) == DropdownScriptText(t, count, c.format));
    }
}

// A menu saved unchanged keeps how each backslash was written. Each case is one caption and
// one link as they stand in the file, and as a save writes them back.
TEST_F(ScriptFile, BackslashesAreWrittenBackAsTheyWereRead)
{
    const struct {
        const char* name;
        std::string read, written;
    } cases[] = {
        { "Alone", R"(C:\path\file)", R"(C:\path\file)" },
        { "Doubled", R"(C:\\path)", R"(C:\\path)" },
        { "BeforeAnApostrophe", R"(it\'s \\\')", R"(it\'s \\\')" },
        { "AloneAndDoubledMixed", R"(a\b\\c\\\d\\)", R"(a\b\\c\\\d\\)" },
        { "AloneAtTheEndIsDoubled", R"(dir\)", R"(dir\\)" },
        { "DoubledAtTheEnd", R"(dir\\)", R"(dir\\)" },
        { "EscapesJavaScriptTakes", R"(\x41\u0041\u{1F600}\n\0\8)",
            R"(\x41\u0041\u{1F600}\n\0\8)" },
        // Written alone, these would stop the script and with it the whole menu.
        { "EscapesJavaScriptRefusesAreDoubled", R"(C:\users \x4g \u12 \u{} \u{110000} \u{12)",
            R"(C:\\users \\x4g \\u12 \\u{} \\u{110000} \\u{12)" },
        { "AnApostropheNeverStandsAlone", "it's", R"(it\'s)" },
        // Alone before a character written as an escape, it would make that escape its own.
        { "AloneBeforeAControlCharacterIsDoubled",
            "a\\\x05"
            "b",
            R"(a\\\x05b)" },
    };
    const auto line = [](const std::string& text) {
        return "document.writeln('<option value=\"" + text + "\">" + text + "</option>');\r\n";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, line(c.read) + line("plain"));
        ItemTables t;
        ASSERT_EQ(ReadDropdownScript(path, t).count, 2);
        EXPECT_EQ(DropdownScriptText(t, 2), line(c.written) + line("plain"));
        // Read again, what was written stays as it is.
        WriteDropdownScript(path, 2, t);
        ItemTables again;
        ReadDropdownScript(path, again);
        EXPECT_EQ(again.Captions[0], t.Captions[0]);
        EXPECT_EQ(DropdownScriptText(again, 2), line(c.written) + line("plain"));
    }
}

TEST_F(ScriptFile, BackslashesFollowTheTextNotItsPlace)
{
    const auto line = [](const std::string& caption, const std::string& link = "a.htm") {
        return "document.writeln('<option value=\"" + link + "\">" + caption + "</option>');\r\n";
    };
    // The same text written both ways: neither may take the other's writing, so the one that
    // stood alone is doubled and the doubled one keeps its meaning.
    WriteBytes(path, line(R"(a\b)") + line(R"(a\\b)") + line("x", R"(a\b)"));
    ItemTables t;
    ReadDropdownScript(path, t);
    EXPECT_EQ(DropdownScriptText(t, 3), line(R"(a\\b)") + line(R"(a\\b)") + line("x", R"(a\\b)"));

    WriteBytes(path, line(R"(C:\dir)") + line("other"));
    ReadDropdownScript(path, t);
    t.SwapItems(0);
    EXPECT_EQ(DropdownScriptText(t, 2), line("other") + line(R"(C:\dir)")) << "moved";
    t.Captions[1] += "!";
    EXPECT_EQ(DropdownScriptText(t, 2), line("other") + line(R"(C:\\dir!)"))
        << "a changed text is written the standard way";
    t.Captions[0] = "C:\\dir";
    t.Captions[1] = "C:\\dir";
    EXPECT_EQ(DropdownScriptText(t, 2), line(R"(C:\dir)") + line(R"(C:\dir)"))
        << "changed back, or made equal to the text read";
}

// What a browser or the reader would take otherwise is written in a form both take as the
// text itself. Each case is one item as the menu holds it and its line as a save writes it.
TEST_F(ScriptFile, TextsThatWouldBreakTheScriptOrItsReadingAreWrittenSafely)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        MenuEncoding encoding;
        std::string caption, link;
        std::string written;
        // What the reader gives back, where it is not the text itself.
        std::optional<std::string> readCaption, readLink;
    } cases[] = {
        { "LineBreaks", MenuEncoding::Windows1251, "b\nc\rd", "x\r\ny", R"(value="x\r\ny">b\nc\rd)",
            {}, {} },
        { "ControlCharacters", MenuEncoding::Windows1251, "\x1b[31m\t\x7f\x01 \x1f"s + '\0', "",
            R"(value="">\x1b[31m\x09\x7f\x01 \x1f\x00)", {}, {} },
        { "LineSeparatorsInUtf8", MenuEncoding::Utf8, "a\u2028b\u2029c", "\u2028",
            R"(value="\u2028">a\u2028b\u2029c)",
            // The reader cannot tell a UTF-8 menu from a Windows-1251 one before its end, so
            // these two stay as written; the page shows the same, and a save writes the same.
            R"(a\u2028b\u2029c)", R"(\u2028)" },
        { "TheSameBytesAreLettersInWindows1251", MenuEncoding::Windows1251, "\xE2\x80\xA8",
            "\xE2\x80\xA9", "value=\"\xE2\x80\xA9\">\xE2\x80\xA8", {}, {} },
        { "QuoteAndGreaterThanInALink", MenuEncoding::Windows1251, R"("q" > x)", R"(a>b".htm)",
            R"(value="a&gt;b&quot;.htm">"q" > x)", {}, {} },
        { "MarkupInACaption", MenuEncoding::Windows1251, "<b>bold</b> tail </i", "a.htm",
            R"(value="a.htm"><b>bold</b> tail </i)", {}, {} },
        { "TheWordSelected", MenuEncoding::Windows1251, "unselected selectedselected",
            "selected.htm",
            R"(value="s&#101;lected.htm">uns&#101;lected s&#101;lecteds&#101;lected)", {}, {} },
        { "ReferencesAsTyped", MenuEncoding::Windows1251, "&amp; &gt; s&#101;", "&amp;&lt;",
            R"(value="&amp;&lt;">&amp; &gt; s&#101;)", {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemTables t = Make({ { c.caption, c.link }, { "plain", "p.htm" } }, 2);
        const std::string bytes = DropdownScriptText(t, 2, { c.encoding, false });
        EXPECT_EQ(bytes,
            "document.writeln('<option " + c.written
                + "</option>');\r\ndocument.writeln('<option selected "
                  "value=\"p.htm\">plain</option>');\r\n");
        ItemTables back;
        ASSERT_EQ(ParseDropdownScript(bytes, back).count, 2);
        EXPECT_EQ(back.Captions[0], c.readCaption.value_or(c.caption));
        EXPECT_EQ(back.Links[1], c.readLink.value_or(c.link));
        EXPECT_EQ(back.SelectedNo, 2);
        EXPECT_EQ(DropdownScriptText(back, 2, { c.encoding, false }), bytes);
    }
}

// Files the reader has always read keep their reading: a caption ends at its "</option>",
// or at the first "</" of a line without one; an escape or a reference a save would not
// write stays as it stands.
TEST_F(ScriptFile, TheReaderUndoesOnlyWhatASaveWrites)
{
    const struct {
        const char* name;
        std::string line;
        std::string caption, link;
    } cases[] = {
        { "CaptionUpToItsCloseTag", R"(<option value="a">x </b> y</option></option>)", "x </b> y",
            "a" },
        { "NoCloseTagEndsAtTheFirst", R"(<option value="a">x </b> y</OPTION>)", "x ", "a" },
        { "CloseTagBeforeTheCaption", R"(<option value="a</b">x</option>)", "x", "a</b" },
        { "EscapesWrittenOtherwiseStay", R"(<option value="\x0a\x1B\x41">\t\u000a</option>)",
            R"(\t\u000a)", R"(\x0a\x1B\x41)" },
        { "WrittenEscapesAreUndone", R"(<option value="\r\x00">\n\x7f</option>)", "\n\x7f",
            std::string("\r\0", 2) },
        { "ReferencesInALink", R"(<option value="&quot;&gt;&QUOT;&lt;&amp;">c</option>)", "c",
            R"(">&QUOT;&lt;&amp;)" },
        { "ReferencesInACaption", R"(<option value="">&QuOt;&gt;x&#101;lected</option>)",
            "\"&gt;x&#101;lected", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemTables t;
        ASSERT_EQ(ParseDropdownScript(c.line, t).count, 1);
        EXPECT_EQ(t.Captions[0], c.caption);
        EXPECT_EQ(t.Links[1], c.link);
    }
}

// Whatever its texts hold, a menu written and read back is the same menu, and written again
// the same bytes. The texts are drawn from what import, paste and typing bring: quotes,
// markup, references, backslashes, the mark's word, line breaks and control characters,
// Cyrillic. ZORVIK_SEED repeats another run.
TEST_F(ScriptFile, RandomTextsReadBackAsTheyWereWritten)
{
    using namespace std::string_literals;
    const char* seedText = std::getenv("ZORVIK_SEED");
    const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : 20261218u;
    std::mt19937 random(seed);
    const std::vector<std::string> common = { "\"", "'", "<", ">", "&", "&amp;", "&lt;b&gt;", "\\",
        "\\\\", "\\n", "\\x1b", "\n", "\r", "\r\n", "\t", "\x1b", "\x7f", "\0"s, "selected", "s",
        "elected", "</b>", "<b>", "</", "option", "<option", "value=\"", " ", "a", ".htm",
        "</option", "&#101;", "\xA0 " };
    const std::vector<std::string> cp1251 = { "\xCD\xEE\xE2\xEE\xF1\xF2\xE8", "\xB8", "\xAB" };
    const std::vector<std::string> utf8 = { "Новости", "ё", "«", "☕" };
    for (int round = 0; round < 400; ++round) {
        const MenuEncoding encoding = round % 2 ? MenuEncoding::Utf8 : MenuEncoding::Windows1251;
        const auto& own = encoding == MenuEncoding::Utf8 ? utf8 : cp1251;
        const auto text = [&] {
            std::string out;
            for (int n = int(random() % 9); n > 0; --n) {
                const std::size_t pick = random() % (common.size() + own.size());
                out += pick < common.size() ? common[pick] : own[pick - common.size()];
            }
            return out;
        };
        const int count = 1 + int(random() % 5);
        ItemTables t;
        for (int p = 0; p < count; ++p) {
            t.Captions[std::size_t(p)] = text();
            t.Links[std::size_t(p) + 1] = text();
        }
        t.SelectedNo = int(random() % std::uint32_t(count + 1));
        // The references a save writes are read as what they stand for, whoever wrote them.
        const auto spelledOut = [](std::string& s, std::string_view reference, char meant) {
            for (std::size_t at; (at = s.find(reference)) != std::string::npos;)
                s.replace(at, reference.size(), 1, meant);
        };
        for (int p = 0; p < count; ++p) {
            std::string& caption = t.Captions[std::size_t(p)];
            std::string& link = t.Links[std::size_t(p) + 1];
            for (std::string* s : { &caption, &link }) {
                spelledOut(*s, "&quot;", '"');
                spelledOut(*s, "s&#101;", 's');
            }
            spelledOut(link, "&gt;", '>');
            // Nor can a caption hold the tag that ends it, for the browser as for the reader.
            for (std::size_t at; (at = caption.find("</option>")) != std::string::npos;)
                caption.erase(at, 2);
        }
        const ScriptFormat format { encoding, false };
        const std::string bytes = DropdownScriptText(t, count, format);
        ItemTables back;
        ASSERT_EQ(ParseDropdownScript(bytes, back).count, count)
            << "seed " << seed << ": " << bytes;
        EXPECT_EQ(back.SelectedNo, t.SelectedNo) << "seed " << seed << ": " << bytes;
        for (int p = 0; p < count; ++p) {
            EXPECT_EQ(back.Captions[std::size_t(p)], t.Captions[std::size_t(p)])
                << "seed " << seed << ": " << bytes;
            EXPECT_EQ(back.Links[std::size_t(p) + 1], t.Links[std::size_t(p) + 1])
                << "seed " << seed << ": " << bytes;
        }
        EXPECT_EQ(DropdownScriptText(back, count, format), bytes) << "seed " << seed;
        if (HasFailure())
            return;
    }
}

struct ReadCase {
    const char* name;
    std::string bytes;
    int count;
    int selected;
    std::vector<Item> items;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderRules : public testing::TestWithParam<ReadCase> { };

TEST_P(ReaderRules, TakeTheLineApart)
{
    const auto& c = GetParam();
    ItemTables t;
    const auto result = ParseDropdownScript(c.bytes, t);
    EXPECT_EQ(result.count, c.count);
    EXPECT_EQ(t.SelectedNo, c.selected);
    for (std::size_t p = 0; p < c.items.size(); ++p) {
        EXPECT_EQ(t.Captions[p], c.items[p].caption) << p;
        EXPECT_EQ(t.Links[p + 1], c.items[p].link) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(DropdownScript, ReaderRules,
    testing::Values(
        ReadCase { "OtherLinesSkipped",
            "// menu\r\n<OPTION value=\"x\">X</OPTION>\r\n<option value=\"a\">A</option>\r\n", 1, 0,
            { { "A", "a" } } },
        ReadCase { "BareOptionCountsButFillsNothing", "option\r\n", 1, 0, { { "", "" } } },
        ReadCase { "SelectedAnywhereLastWins",
            "<option selected value=\"a\">A</option>\n<option value=\"b\">selected B</option>\n"
            "<option value=\"c\">C</option>\n",
            3, 2, { { "A", "a" }, { "selected B", "b" }, { "C", "c" } } },
        ReadCase { "QuotEntityInAnyCase", "<option value=\"a\">say &QUOT;hi&quot; &QuOt;</option>",
            1, 0, { { "say \"hi\" \"", "a" } } },
        ReadCase { "EmptyLink", "<option value=\"\">A</option>", 1, 0, { { "A", "" } } },
        ReadCase { "UnclosedLinkRunsToLineEnd", "<option value=\"a.htm>A</option>", 1, 0,
            { { "A", "a.htm>A</option>" } } },
        ReadCase { "NoCloseTagGivesEmptyCaption", "<option value=\"a\">A", 1, 0, { { "", "a" } } },
        ReadCase { "CloseTagBeforeFirstGt", "</x <option value=\"a\">A", 1, 0, { { "", "a" } } },
        ReadCase { "LoneBackslashesKept", "<option value=\"a\\b.htm\">C:\\dir</option>", 1, 0,
            { { "C:\\dir", "a\\b.htm" } } },
        ReadCase { "EntityAfterAnAmpersandAndOneCutShort",
            "<option value=\"a\">&&quot;&amp;quot; &quo</option>", 1, 0,
            { { "&\"&amp;quot; &quo", "a" } } },
        ReadCase { "EmptyFile", "", 0, 0, {} },
        ReadCase { "EndOfTextByteStops", "<option value=\"a\">A</option>\r\n\x1A<option>\r\n", 1, 0,
            { { "A", "a" } } }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScriptFile, ItemsAfterTheFirstOfALineAreCounted)
{
    const std::string a = "document.writeln('<option value=\"a\">A</option>');";
    const std::string b = "document.writeln('<option selected value=\"b\">B</option>');";
    // A line of many items, longer than the reader holds at once, so that it comes in pieces.
    std::string many;
    for (int k = 0; k < 9000; ++k)
        many += "<option>" + std::to_string(k) + "</option>\r";
    const struct {
        const char* name;
        std::string bytes;
        int count;
        std::uint64_t further;
    } cases[] = {
        { "LinesEndInCrLf", a + "\r\n" + b + "\r\n" + a + "\r\n", 3, 0 },
        { "LinesEndInCrAlone", a + "\r" + b + "\r" + a + "\r", 1, 2 },
        { "TwoItemsInOneLine", a + b + "\n" + a + "\n", 2, 1 },
        { "CloseTagsAreNoItems", "<option></option></option>\n", 1, 0 },
        { "ALongLineOfItems", many + "\n" + a + "\n", 2, 8999 },
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        ItemTables fromFile, inMemory;
        const ScriptReadResult read = ReadDropdownScript(path, fromFile);
        EXPECT_EQ(read.count, c.count) << c.name;
        EXPECT_EQ(read.furtherItems, c.further) << c.name;
        EXPECT_EQ(ParseDropdownScript(c.bytes, inMemory).furtherItems, c.further) << c.name;
        EXPECT_EQ(FurtherItemsNote(read).empty(), c.further == 0) << c.name;
    }
    ScriptReadResult two;
    two.furtherItems = 2;
    EXPECT_NE(FurtherItemsNote(two).find(": 2;"), std::string::npos);
}

TEST_F(ScriptFile, ReadStartsFromEmptyTables)
{
    ItemTables t = Make({ { "old0", "l0" }, { "old1", "l1" }, { "old2", "l2" } }, 3);
    WriteBytes(path, "<option value=\"a\">A</option>\r\noption\r\n");
    const auto result = ReadDropdownScript(path, t);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(t.SelectedNo, 0) << "no mark of the list shown before";
    EXPECT_EQ(t.Captions[1], "");
    EXPECT_EQ(t.Links[2], "");
    EXPECT_EQ(t.Captions[2], "");
}

TEST_F(ScriptFile, FailedReadLeavesTablesAsTheyWere)
{
    std::filesystem::create_directory(dir.file("folder.js"));
    const ItemTables before = Make({ { "A", "a" }, { "B", "b" } }, 2);
    for (const std::string& bad : { dir.file("missing.js"), dir.file("folder.js") }) {
        ItemTables t = before;
        EXPECT_THROW(ReadDropdownScript(bad, t), IoError) << bad;
        EXPECT_EQ(t.Captions, before.Captions);
        EXPECT_EQ(t.Links, before.Links);
        EXPECT_EQ(t.SelectedNo, 2);
    }
}

TEST_F(ScriptFile, ProgressReachesTheFileSizeAndCancelLeavesTablesAsTheyWere)
{
    // Items with long captions after a long stretch without any: progress is told through
    // both, in order, and ends at the file's size.
    std::string bytes(3 << 20, 'x');
    bytes += "\r\n";
    for (int i = 1; i <= 600; ++i)
        bytes += "<option value=\"l" + std::to_string(i) + "\">" + std::string(5000, 'c')
            + "</option>\r\n";
    WriteBytes(path, bytes);
    const std::uint64_t size = bytes.size();

    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    ItemTables t;
    const auto result = ReadDropdownScript(path, t, [&](std::uint64_t done, std::uint64_t total) {
        calls.emplace_back(done, total);
        return true;
    });
    EXPECT_EQ(result.count, 600);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.back(), std::make_pair(size, size));
    std::uint64_t last = 0;
    for (const auto& [done, total] : calls) {
        EXPECT_LE(last, done);
        EXPECT_LE(done - last, 4u << 20) << "told at least every few megabytes";
        EXPECT_EQ(total, size);
        last = done;
    }

    // Stopped at the first call, in the middle, and at the very end: a failed read each time.
    const ItemTables before = Make({ { "A", "a" }, { "B", "b" } }, 2);
    for (std::size_t stopAt : { std::size_t { 0 }, calls.size() / 2, calls.size() - 1 }) {
        ItemTables kept = before;
        std::size_t n = 0;
        EXPECT_THROW(ReadDropdownScript(path, kept, [&](auto, auto) { return n++ != stopAt; }),
            ReadCancelled)
            << stopAt;
        EXPECT_EQ(n, stopAt + 1) << "no call after the one that stopped";
        EXPECT_EQ(kept.Captions, before.Captions);
        EXPECT_EQ(kept.Links, before.Links);
        EXPECT_EQ(kept.SelectedNo, 2);
    }
}

#ifndef _WIN32
// A limit on memory is a POSIX child's rlimit; Windows has neither.
TEST_F(ScriptFile, LinesWithoutItemsTakeNoMemoryHoweverLong)
{
    if (testfiles::AddressSanitizerOn)
        GTEST_SKIP() << "an address space limit means nothing under AddressSanitizer";
    // 256 MiB without a line end, an item, an item after a line longer than a block, and
    // 256 MiB without an end again; read with 64 MiB to spare.
    const std::uint64_t half = std::uint64_t { 1 } << 28;
    const std::string first = "\n<option value=\"far\">Far</option>\n";
    const std::string late = "<option value=\"late\">Late</option>\n";
    WriteSparse(path, 2 * half, { { half, first }, { half + first.size() + 200000, late } });
    const int code = testfiles::RunWithMemoryLimit(64 << 20, [&] {
        auto t = std::make_unique<ItemTables>();
        const auto result = ReadDropdownScript(path, *t);
        return result.count == 2 && t->Links[1] == "far" && t->Captions[0] == "Far"
                && t->Links[2] == "late" && t->Captions[1] == "Late"
            ? 0
            : 1;
    });
    EXPECT_EQ(code, 0) << "99: ran out of memory";
}
#endif

#ifndef _WIN32
// A limit on memory is a POSIX child's rlimit; Windows has neither.
TEST_F(ScriptFile, RunningOutOfMemoryLeavesTablesAsTheyWere)
{
    if (testfiles::AddressSanitizerOn)
        GTEST_SKIP() << "an address space limit means nothing under AddressSanitizer";
    // Six captions of 32 MiB each do not fit in 128 MiB: the read fails on one of them.
    std::vector<std::pair<std::uint64_t, std::string>> pieces;
    const std::uint64_t line = 32 << 20;
    for (int i = 0; i < 6; ++i) {
        pieces.emplace_back(i * line, "<option value=\"l" + std::to_string(i) + "\">");
        pieces.emplace_back((i + 1) * line - 11, "</option>\r\n");
    }
    WriteSparse(path, 6 * line, pieces);
    const int code = testfiles::RunWithMemoryLimit(128 << 20, [&] {
        auto t = std::make_unique<ItemTables>(Make({ { "A", "a" }, { "B", "b" } }, 2));
        const ItemTables before = *t;
        try {
            ReadDropdownScript(path, *t);
            return 2;
        } catch (const std::bad_alloc&) {
            return t->Captions == before.Captions && t->Links == before.Links && t->SelectedNo == 2
                ? 0
                : 1;
        }
    });
    EXPECT_EQ(code, 0) << "1: tables changed, 2: no failure";
}
#endif

#ifndef _WIN32
// A limit on memory is a POSIX child's rlimit; Windows has neither.
TEST_F(ScriptFile, AnItemLineTakesAboutItsOwnSize)
{
    if (testfiles::AddressSanitizerOn)
        GTEST_SKIP() << "an address space limit means nothing under AddressSanitizer";
    // One caption of 96 MiB, read with 32 MiB to spare: the line is held once, as the caption.
    const std::uint64_t size = 96 << 20;
    const std::string head = "document.writeln('<option value=\"big.htm\">";
    const std::string tail = "</option>');\r\n";
    WriteSparse(path, size, { { 0, head }, { size - tail.size(), tail } });
    const int code = testfiles::RunWithMemoryLimit(size + (32 << 20), [&] {
        auto t = std::make_unique<ItemTables>();
        const auto result = ReadDropdownScript(path, *t);
        return result.count == 1 && t->Links[1] == "big.htm"
                && t->Captions[0].size() == size - head.size() - tail.size()
            ? 0
            : 1;
    });
    EXPECT_EQ(code, 0) << "99: ran out of memory";
}
#endif

TEST_F(ScriptFile, LongLinesReadAsTheSameBytesInMemory)
{
    // Lines longer than the reader holds come in pieces of a block each: every part the
    // reader looks for is put across the boundary between two pieces, split at every place,
    // in the link, in the caption and ahead of both.
    const std::string_view parts[] = { "option", "<option", "op\rtion", "selected", "value=\"",
        "\"", ">", "</", "&quot;", "&QuOt;", "&&quot;", "\\'", "\\\\", "\\x", "\r\r", "</option>",
        "\\n", "\\x1b", "\\x\\x1f", "\\x4", "&gt;", "&&gt;", "s&#101;lected", "&#101;lected" };
    const std::size_t block = LineReader::LongLineSize;
    std::string bytes;
    for (const std::string_view part : parts)
        for (std::size_t split = 1; split < part.size() + 1; ++split)
            for (int where = 0; where < 3; ++where) {
                const std::string head = where == 0 ? ""
                    : where == 1                    ? "<option value=\""
                                                    : "<option value=\"l\">";
                const std::string fill(block - split - head.size(), 'z');
                std::string line = head + fill + std::string(part) + "zz";
                line += where == 0 ? "<option value=\"l\">c</option>"
                    : where == 1   ? "\">c</option>"
                                   : "</option>";
                bytes += line + "\r\n";
            }
    WriteBytes(path, bytes);
    ItemTables fromFile, inMemory;
    const auto read = ReadDropdownScript(path, fromFile);
    const auto parsed = ParseDropdownScript(bytes, inMemory);
    EXPECT_EQ(read.count, parsed.count);
    EXPECT_EQ(read.furtherItems, parsed.furtherItems);
    EXPECT_GT(parsed.furtherItems, 0u);
    EXPECT_EQ(fromFile.SelectedNo, inMemory.SelectedNo);
    EXPECT_TRUE(fromFile.AsRead == inMemory.AsRead) << "backslashes noted alike";
    for (int p = 0; p < parsed.count; ++p) {
        EXPECT_EQ(fromFile.Captions[static_cast<std::size_t>(p)],
            inMemory.Captions[static_cast<std::size_t>(p)])
            << p;
        EXPECT_EQ(fromFile.Links[static_cast<std::size_t>(p) + 1],
            inMemory.Links[static_cast<std::size_t>(p) + 1])
            << p;
    }
}

TEST_F(ScriptFile, ProgressAndCancelInsideALongLine)
{
    // One item line of 16 MiB, read twice over (once for its parts, once for its texts):
    // progress is told at least every megabyte of it, and Cancel at any call stops the read.
    const std::uint64_t size = 16 << 20;
    WriteSparse(path, size, { { 0, "<option value=\"a\">" }, { size - 11, "</option>\r\n" } });
    std::size_t calls = 0;
    ItemTables t;
    ReadDropdownScript(path, t, [&](auto, auto) {
        ++calls;
        return true;
    });
    EXPECT_GE(calls, 2 * size / LineReader::ProgressStep);
    for (std::size_t stopAt : { calls / 4, calls / 2, calls - 2 }) {
        std::size_t n = 0;
        EXPECT_THROW(
            ReadDropdownScript(path, t, [&](auto, auto) { return n++ != stopAt; }), ReadCancelled)
            << stopAt;
        EXPECT_EQ(n, stopAt + 1);
    }
}

TEST_F(ScriptFile, AReadThatEndsEarlySaysWhereAndHowMuchIsLeft)
{
    const std::string item = "<option value=\"a\">A</option>\r\n";
    const struct {
        std::string bytes;
        std::uint64_t stoppedAt, notRead;
    } cases[] = {
        { item + "\x1A" + item, item.size(), item.size() + 1 },
        { item + "\x1A", 0, 0 },
        { item + item, 0, 0 },
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        ItemTables t;
        const auto result = ReadDropdownScript(path, t);
        EXPECT_EQ(result.count, 1 + (c.bytes.size() == 2 * item.size()));
        EXPECT_EQ(result.stoppedAt, c.stoppedAt);
        EXPECT_EQ(result.notRead, c.notRead);
        EXPECT_EQ(result.stoppedAtMark, c.notRead > 0);
        EXPECT_EQ(StoppedEarlyNote(result).empty(), c.notRead == 0);
    }

    // A file cut short while it is read: told at the first progress call, past 1 MiB.
    std::string bytes;
    while (bytes.size() < (4u << 20))
        bytes += item;
    WriteBytes(path, bytes);
    ItemTables t;
    bool cut = false;
    const auto result = ReadDropdownScript(path, t, [&](std::uint64_t, std::uint64_t) {
        if (!std::exchange(cut, true))
            std::filesystem::resize_file(path, 2u << 20);
        return true;
    });
    EXPECT_FALSE(result.stoppedAtMark);
    EXPECT_GE(result.stoppedAt, 2u << 20);
    EXPECT_LT(result.stoppedAt, bytes.size());
    EXPECT_EQ(result.notRead, bytes.size() - result.stoppedAt);
    EXPECT_NE(StoppedEarlyNote(result).find("стал короче"), std::string::npos);
}

TEST_F(ScriptFile, MoreItemsThanFitAreCountedNotStored)
{
    std::string bytes;
    for (int i = 1; i <= MaxItems + 5; ++i)
        bytes += "<option " + std::string(i == MaxItems + 3 ? "selected " : "") + "value=\"l"
            + std::to_string(i) + "\">c" + std::to_string(i) + "</option>\r\n";
    WriteBytes(path, bytes);
    ItemTables t;
    const auto result = ReadDropdownScript(path, t);
    EXPECT_EQ(result.count, MaxItems);
    EXPECT_EQ(result.leftOut, 5);
    EXPECT_EQ(t.Captions[MaxItems - 1], "c1000");
    EXPECT_EQ(t.Links[MaxItems], "l1000");
    EXPECT_EQ(t.SelectedNo, 0) << "a mark on a line left out marks nothing";
}

#ifndef _WIN32
// A limit on a file's size is a POSIX child's rlimit; Windows has neither.
TEST_F(ScriptFile, FailedSaveKeepsTheOldFile)
{
    WriteBytes(path, "old bytes\r\n");
    ItemTables t;
    for (int p = 0; p < 200; ++p) {
        t.Captions[p] = std::string(100, 'c');
        t.Links[p + 1] = "x.htm";
    }
    const int code = testfiles::RunWithFileSizeLimit(
        4096, [&] { return testfiles::ErrorCodeOf([&] { WriteDropdownScript(path, 200, t); }); });
    EXPECT_EQ(code, 101);
    EXPECT_EQ(ReadBytes(path), "old bytes\r\n");
    EXPECT_EQ(testfiles::ListFolder(dir.path()), "menu.js");

    EXPECT_THROW(WriteDropdownScript(dir.file("missing/menu.js"), 1, t), IoError);
}
#endif

} // namespace
