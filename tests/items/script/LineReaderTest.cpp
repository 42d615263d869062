#include "LineReader.h"
#include "IoError.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <random>

using namespace zorvik;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace {

using Lines = std::vector<std::string>;

Lines SplitInMemory(std::string_view bytes)
{
    Lines lines;
    std::size_t pos = 0;
    std::string_view line;
    std::string scratch;
    while (LineSplitter::Next(bytes, pos, line, scratch))
        lines.emplace_back(line);
    return lines;
}

Lines ReadFromFile(const std::string& path)
{
    Lines lines;
    LineReader reader(path);
    std::string_view line;
    while (reader.ReadLine(line))
        lines.emplace_back(line);
    return lines;
}

// The next line that holds word, as NextLineWith finds it: a long line put together from its
// pieces, the second time from a second pass.
bool NextLineWith(LineReader& reader, std::string_view word, std::string& line)
{
    std::string_view found, piece;
    for (;;) {
        switch (reader.NextLineWith(word, found)) {
        case LineReader::Found::End:
            return false;
        case LineReader::Found::Whole:
            line = found;
            return true;
        case LineReader::Found::Long:
            break;
        }
        line.clear();
        while (reader.NextPiece(piece))
            line += piece;
        if (line.find(word) == std::string::npos)
            continue;
        std::string again;
        reader.RestartLine();
        while (reader.NextPiece(piece))
            again += piece;
        EXPECT_EQ(again, line) << "the second pass differs";
        return true;
    }
}

struct LineCase {
    std::string bytes;
    Lines lines;
};

TEST(LineRules, SplitLinesInMemoryAndFromFile)
{
    const LineCase cases[] = {
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\nb", { "a", "b" } },
        { "", {} },
        { "\n", { "" } },
        { "a\r\n\r\nb", { "a", "", "b" } },
        { "a\rb\r\n", { "ab" } },
        { "a\r", { "a" } },
        { "a\r\r\n", { "a" } },
        { "\x1Arest\r\nmore\r\n", {} },
        { "a\r\n\x1A"
          "b\r\nc\r\n",
            { "a" } },
        { "ab\x1A"
          "cd\r\nef\r\n",
            { "ab", "ef" } },
        { "ab\r\x1A\r\nef", { "ab", "ef" } },
        { "a\r\nb\x1A", { "a", "b" } },
    };
    TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(SplitInMemory(c.bytes), c.lines) << testing::PrintToString(c.bytes);
        WriteBytes(dir.file("f.txt"), c.bytes);
        EXPECT_EQ(ReadFromFile(dir.file("f.txt")), c.lines) << testing::PrintToString(c.bytes);
    }
}

TEST(LineRules, LinesAcrossBlockBoundariesAndLongerThanTheBuffer)
{
    // Lines of awkward lengths put CR, LF and whole lines across every block boundary.
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 3000; ++i) {
        std::string line(static_cast<std::size_t>((i * 37) % 211), static_cast<char>('a' + i % 26));
        expected.push_back(line);
        bytes += line + "\r\n";
    }
    const std::string huge(300 * 1024, 'x');
    expected.push_back(huge);
    bytes += huge;
    TempDir dir;
    WriteBytes(dir.file("f.txt"), bytes);
    EXPECT_EQ(ReadFromFile(dir.file("f.txt")), expected);
}

TEST(LineRules, EndOfTextBytesInLaterBlocks)
{
    // The reader looks for 1A once per block: one inside a line must still cut that line in
    // every block, after stretches of blocks without any, and one at a line start far into
    // the file must still end the input.
    const std::string eot(1, '\x1A');
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 4000; ++i) {
        const std::string kept(static_cast<std::size_t>(1 + (i * 53) % 97), 'k');
        const bool cut = i % 7 == 3 && (i < 1000 || i > 2500);
        expected.push_back(kept);
        bytes += kept + (cut ? eot + "dropped\r" : "") + (i % 2 ? "\r\n" : "\n");
    }
    bytes += eot + "after the end\r\nnot read\r\n";
    TempDir dir;
    WriteBytes(dir.file("f.txt"), bytes);
    EXPECT_EQ(ReadFromFile(dir.file("f.txt")), expected);
    EXPECT_EQ(SplitInMemory(bytes), expected);
}

TEST(LineReader, NextLineWithGivesTheLinesReadLineGives)
{
    // Pieces of the word, stray CRs that join them and 1A bytes, at random places over
    // several blocks: the lines passed over without being split must be exactly those that
    // do not hold the word after the line rules. Every third file has no CR outside CR LF
    // and no 1A, so that long stretches are skipped whole; every fourth has lines that run
    // over many blocks, the word (whole or split by CRs) rare and anywhere in them.
    const std::string_view pieces[] = { "option", "opt", "ion", "op", "o", "p", "n", "\r\n", "\n",
        "\n", "\r\n", "document.writeln('<div>');", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "\r",
        "op\rtion", "opt\r\rion", "option\x1A", "\x1A" };
    const struct {
        std::string_view piece;
        unsigned oneIn;
    } longPieces[] = { { "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 1 }, { "opt", 4 }, { "\r", 8 },
        { "\r\n", 6000 }, { "option", 8000 }, { "op\rtion", 8000 }, { "\x1A", 20000 } };
    std::mt19937 random(1251);
    TempDir dir;
    for (int round = 0; round < 32; ++round) {
        const std::size_t choices = std::size(pieces) - (round % 3 == 0 ? 5 : 0);
        const bool longLines = round % 4 == 1;
        const std::size_t size = 1000 + random() % (longLines ? 1500000 : 400000);
        std::string bytes;
        while (bytes.size() < size) {
            if (longLines) {
                const auto& p = longPieces[random() % std::size(longPieces)];
                if (random() % p.oneIn == 0)
                    bytes += p.piece;
                continue;
            }
            const auto& piece = pieces[random() % choices];
            if (piece != "\x1A" || random() % 200 == 0)
                bytes += piece;
        }
        Lines expected;
        for (const auto& line : SplitInMemory(bytes))
            if (line.find("option") != std::string::npos)
                expected.push_back(line);
        WriteBytes(dir.file("f.txt"), bytes);
        Lines got;
        LineReader reader(dir.file("f.txt"));
        std::string line;
        while (NextLineWith(reader, "option", line))
            got.push_back(line);
        EXPECT_EQ(got, expected) << "round " << round;
        EXPECT_FALSE(NextLineWith(reader, "option", line)) << "asked again after the end";
        EXPECT_FALSE(reader.SkipLineWith("option")) << "asked again after the end";

        std::size_t skipped = 0;
        LineReader skipper(dir.file("f.txt"));
        while (skipper.SkipLineWith("option"))
            ++skipped;
        EXPECT_EQ(skipped, expected.size()) << "round " << round;
    }
}

TEST(LineReader, OpenFailuresCarryTheirCode)
{
    TempDir dir;
    const struct {
        std::string path;
        int code;
        const char* message;
    } cases[] = {
        { dir.file("missing.js"), 2, "File not found" },
        { dir.file("no-folder/missing.js"), 3, "Invalid filename" },
        { dir.path().string(), 5, "File access denied" },
    };
    for (const auto& c : cases) {
        try {
            LineReader reader(c.path);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), c.code) << c.path;
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.path(), c.path);
        }
    }
}

} // namespace
