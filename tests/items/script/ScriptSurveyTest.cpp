#include "ScriptSurvey.h"
#include "DropdownScript.h"
#include "FileHandle.h"
#include "LineReader.h"
#include "TestFiles.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zorvik;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace {

// The survey worked out the slow way: the lines as the item reader splits them, one by one.
ScriptSurvey Expected(const std::string& bytes)
{
    ScriptSurvey survey;
    survey.byteOrderMark = bytes.starts_with(Utf8ByteOrderMark);
    std::size_t pos = 0;
    std::string_view line;
    std::string scratch;
    bool first = true;
    while (LineSplitter::Next(bytes, pos, line, scratch)) {
        if (first && survey.byteOrderMark)
            line.remove_prefix(std::min(line.size(), Utf8ByteOrderMark.size()));
        first = false;
        if (line.find_first_not_of(" \t\v\f") != std::string_view::npos
            && line.find("option") == std::string_view::npos)
            ++survey.skippedLines;
    }
    // The input ends at a 1A that is the first byte of a line.
    std::size_t inputEnd = 0;
    while (inputEnd < bytes.size() && bytes[inputEnd] != '\x1A') {
        const std::size_t lf = bytes.find('\n', inputEnd);
        inputEnd = lf == std::string::npos ? bytes.size() : lf + 1;
    }
    const std::string_view text = std::string_view(bytes).substr(0, inputEnd);
    bool anyHigh = false;
    for (const char c : text)
        anyHigh = anyHigh || static_cast<unsigned char>(c) >= 0x80;
    if (survey.byteOrderMark || (anyHigh && IsValidUtf8(text)))
        survey.encoding = MenuEncoding::Utf8;
    return survey;
}

void ExpectSame(const ScriptSurvey& got, const ScriptSurvey& want, const std::string& bytes)
{
    std::string shown;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            shown += c;
        } else {
            static constexpr char Hex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += Hex[u >> 4];
            shown += Hex[u & 15];
        }
    }
    EXPECT_EQ(got.skippedLines, want.skippedLines) << shown;
    EXPECT_EQ(got.encoding, want.encoding) << shown;
    EXPECT_EQ(got.byteOrderMark, want.byteOrderMark) << shown;
}

} // namespace

TEST(ScriptSurvey, AgreesWithTheLineReaderOnRandomFilesInRandomPieces)
{
    // Pieces that make the cases that matter likely: the item word whole and broken by CR,
    // blank lines of every kind, line ends, 1A, UTF-8 whole and cut, Windows-1251 text.
    const std::vector<std::string> pieces = { "option", "opt", "ion", "o", "p", "x", "abc ", " ",
        "\t", "\v\f", "\r", "\n", "\r\n", "\x1A", "\xD0\xB8", "\xD0", "\xB8", "\xE2\x98\x95",
        "\xE2\x98", "\xF0\x9F\x98\x80", "\xC2\xA0", "\xED\xA0\x80", "\xC0\xAF",
        "\xCD\xEE\xE2\xEE\xF1\xF2\xE8", std::string(70, 'y'), std::string(130, ' ') };
    std::mt19937 random(2024);
    for (int round = 0; round < 4000; ++round) {
        std::string bytes;
        if (random() % 8 == 0)
            bytes += Utf8ByteOrderMark;
        // Mostly ASCII or mostly UTF-8 files, so that both encodings come out.
        const bool ascii = random() % 2 == 0;
        const std::size_t count = random() % 60;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& piece = pieces[random() % pieces.size()];
            if (ascii && static_cast<unsigned char>(piece[0]) >= 0x80 && random() % 4 != 0)
                continue;
            if (piece == "\x1A" && random() % 3 != 0)
                continue;
            bytes += piece;
        }
        const ScriptSurvey want = Expected(bytes);
        ExpectSame(SurveyScript(bytes), want, bytes);

        // The same bytes fed in pieces of random sizes, one byte at a time included.
        ScriptSurveyor surveyor;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t size = std::min<std::size_t>(bytes.size() - at, 1 + random() % 80);
            surveyor.Feed(std::string_view(bytes).substr(at, size));
            at += size;
        }
        ExpectSame(surveyor.Finish(), want, bytes);
        if (HasFailure())
            return;
    }
}

TEST(ScriptSurvey, TellsTheEncodingAndTheLinesThatAreNoItems)
{
    const std::string item = "document.writeln('<option value=\"a.htm\">\xD0\x90</option>');\r\n";
    const std::string cp1251 = "document.writeln('<option value=\"a.htm\">\xC0</option>');\r\n";
    const struct {
        const char* name;
        std::string bytes;
        MenuEncoding encoding;
        bool mark;
        std::uint64_t skipped;
    } cases[] = {
        { "UTF-8 item", item, MenuEncoding::Utf8, false, 0 },
        { "Windows-1251 item", cp1251, MenuEncoding::Windows1251, false, 0 },
        { "ASCII only", "<option value=\"a\">A</option>\r\n", MenuEncoding::Windows1251, false, 0 },
        { "mark on ASCII", "\xEF\xBB\xBF<option value=\"a\">A</option>\r\n", MenuEncoding::Utf8,
            true, 0 },
        { "mark alone", "\xEF\xBB\xBF", MenuEncoding::Utf8, true, 0 },
        { "mark with a broken sequence later", "\xEF\xBB\xBF" + cp1251, MenuEncoding::Utf8, true,
            0 },
        { "mark not at the start", "\r\n\xEF\xBB\xBF" + item, MenuEncoding::Utf8, false, 0 },
        { "a Windows-1251 comment makes the file no UTF-8", "// \xCC\xE5\xED\xFE\r\n" + item,
            MenuEncoding::Windows1251, false, 1 },
        { "comment, function, blank and white lines",
            "// menu\r\n\r\n   \t\r\nfunction go(s) {\r\n" + item + "}\r\n \xA0\r\n",
            MenuEncoding::Windows1251, false, 4 },
        { "item word cut by a CR still makes an item", "<opt\rion value=\"a\">A</option>\r\n",
            MenuEncoding::Windows1251, false, 0 },
        { "last line without a line end", item + "var x;", MenuEncoding::Utf8, false, 1 },
        { "nothing after the end-of-text byte", item + "\x1A// \xCC\r\nmore\r\n",
            MenuEncoding::Utf8, false, 0 },
        { "a 1A inside a line cuts it", "var x;\x1A<option>\r\n" + item, MenuEncoding::Utf8, false,
            1 },
        { "empty file", "", MenuEncoding::Windows1251, false, 0 },
    };
    for (const auto& c : cases) {
        const ScriptSurvey survey = SurveyScript(c.bytes);
        EXPECT_EQ(survey.encoding, c.encoding) << c.name;
        EXPECT_EQ(survey.byteOrderMark, c.mark) << c.name;
        EXPECT_EQ(survey.skippedLines, c.skipped) << c.name;
        ExpectSame(survey, Expected(c.bytes), c.bytes);
    }
}

TEST(ScriptSurvey, FileIsReadAsTheItemReaderReadsIt)
{
    TempDir dir;
    // Lines longer than the survey's block, items far apart, a UTF-8 caption at the end.
    std::string bytes = std::string(300000, ' ') + "x\r\n";
    for (int i = 0; i < 3; ++i)
        bytes += std::string(100000, 'c') + "\r\n<option value=\"a\">b</option>\r\n";
    bytes += "<option value=\"\xD0\xB0\">\xE2\x98\x95</option>\r\n";
    const std::string path = dir.file("menu.js");
    WriteBytes(path, bytes);
    // Handed over by the item reader once it has read to the end: the survey starts at the
    // start all the same, and leaves the offset where it was.
    int err = 0;
    const FileHandle file = zorvik::platform::OpenForReading(path, err);
    ASSERT_TRUE(file) << err;
    ASSERT_EQ(zorvik::platform::SeekTo(file, bytes.size()), 0);
    std::vector<std::uint64_t> told;
    const ScriptSurvey survey = SurveyScriptFile(
        file, path, [&](std::uint64_t done, std::uint64_t) { told.push_back(done); });
    EXPECT_EQ(survey.skippedLines, 4u);
    EXPECT_EQ(survey.encoding, MenuEncoding::Utf8);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), bytes.size());
    // Still at the end: nothing more to read.
    char more = 0;
    EXPECT_EQ(zorvik::platform::Read(file, &more, 1, err), 0);
}
