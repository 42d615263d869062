/*
 * Builds a table of awkward menu files, each paired with the result expected from reading it:
 * items, counts and selection, or an error number and message. A case's make takes a folder, sets
 * up there what the case needs and returns the path to read; building the table itself touches no
 * disk. Text cases go through Bytes, which writes menu.js, while the folder, pipe, device and link
 * cases bring their own make. Expected items give the caption first, then the link.
 */
#include "BadFiles.h"

#include "ItemTables.h"
#include "TestFiles.h"

#include <random>
#include <sys/stat.h>

namespace badfiles {

using namespace std::string_literals;

namespace {

using Make = std::function<std::string(const std::filesystem::path&)>;

// Calls the producer only when the case's file is made, so a large text given as a function is not
// kept in the closure between uses.
Make Bytes(std::function<std::string()> bytes)
{
    return [bytes](const std::filesystem::path& dir) {
        const std::string path = (dir / "menu.js").string();
        testfiles::WriteBytes(path, bytes());
        return path;
    };
}

Make Bytes(std::string bytes)
{
    return Bytes([bytes] { return bytes; });
}

// Noise of every byte value after one item line: whatever the noise holds, the item
// keeps its bytes unchanged.
std::string Binary()
{
    // The s suffix keeps the zero byte: without it the string would end inside the value.
    std::string bytes = "<option value=\"\x01\x00\xFF\">\x98\x7F\x1B</option>\n"s;
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(1251);
    for (int i = 0; i < 64 * 1024; ++i)
        bytes.push_back(static_cast<char>(random() & 0xFF));
    return bytes;
}

// Items are numbered from 1, with link l1 and caption c1 for the first; the line whose number
// equals selected carries the selected mark.
std::string ManyItems(int count, int selected)
{
    std::string bytes;
    for (int n = 1; n <= count; ++n)
        bytes += ScriptLine("l" + std::to_string(n), "c" + std::to_string(n), n == selected);
    return bytes;
}

constexpr std::size_t Megabyte = 1024 * 1024;

} // namespace

// Takes the link before the caption, the reverse of the expected items. Both go in unescaped, so a
// case can place raw bytes in them, and the line ends in CR LF.
std::string ScriptLine(const std::string& link, const std::string& caption, bool selected)
{
    return "document.writeln('<option " + std::string(selected ? "selected " : "") + "value=\""
        + link + "\">" + caption + "</option>');\r\n";
}

const std::vector<BadFile>& Cases()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<BadFile> cases = [] {
        const std::string a = ScriptLine("a.htm", "A");
        // The second line is the selected one, so cases that read both lines expect selected to be
        // 2.
        const std::string b = ScriptLine("b.htm", "B", true);
        std::vector<BadFile> c;
        c.push_back({ .name = "EmptyFile", .make = Bytes("") });
        c.push_back({ .name = "BinaryFile",
            .make = Bytes(Binary),
            .count = 1,
            .items = { { "\x98\x7F\x1B", "\x01\x00\xFF"s } } });
        c.push_back({ .name = "OneLineOf50MB",
            .make = Bytes([] {
                return "<option value=\"" + std::string(50 * Megabyte, 'a') + "\">big</option>";
            }),
            .count = 1,
            .items = { { "big", std::string(50 * Megabyte, 'a') } } });
        // The byte 0x1A at the beginning of a line ends the whole text: here nothing is read, and
        // in the next case only the item before it.
        c.push_back(
            { .name = "EndOfTextAtFileStart", .make = Bytes("\x1A" + a + b), .endsEarly = true });
        c.push_back({ .name = "EndOfTextAtLineStart",
            .make = Bytes(a + "\x1A" + b),
            .count = 1,
            .items = { { "A", "a.htm" } },
            .endsEarly = true });
        // Inside a line the same byte cuts off only the rest of that line. The closing tag is
        // lost, so the first caption is expected empty while its link stays, and the second line
        // is still read.
        c.push_back({ .name = "EndOfTextInsideLine",
            .make = Bytes("document.writeln('<option value=\"a.htm\">A\x1A</option>');\r\n" + b),
            .count = 2,
            .selected = 2,
            .items = { { "", "a.htm" }, { "B", "b.htm" } } });
        // After a complete item the byte costs nothing: both items are expected, and endsEarly is
        // not set.
        c.push_back({ .name = "EndOfTextAtLineEnd",
            .make = Bytes("document.writeln('<option value=\"a.htm\">A</option>');\x1A\r\n" + b),
            .count = 2,
            .selected = 2,
            .items = { { "A", "a.htm" }, { "B", "b.htm" } } });
        // A lone CR does not end a line, so both entries stand in one line. That line gives one
        // item, A, with the second entry counted in furtherItems; the selected mark of the second
        // still makes item 1 the selected one.
        c.push_back({ .name = "CarriageReturnsOnly",
            .make = Bytes("document.writeln('<option value=\"a.htm\">A</option>');\r"
                          "document.writeln('<option selected value=\"b.htm\">B</option>');\r"),
            .count = 1,
            .furtherItems = 1,
            .selected = 1,
            .items = { { "A", "a.htm" } } });
        // Cuts the two bytes CR LF from the last line, which must count as an item all the same.
        c.push_back({ .name = "NoFinalLineFeed",
            .make = Bytes(a + b.substr(0, b.size() - 2)),
            .count = 2,
            .selected = 2,
            .items = { { "A", "a.htm" }, { "B", "b.htm" } } });
        c.push_back({ .name = "LinesOfOneMegabyte",
            .make = Bytes([] {
                std::string bytes;
                for (char ch : { 'x', 'y', 'z' })
                    bytes += ScriptLine(std::string(Megabyte, ch), std::string(Megabyte, ch));
                return bytes;
            }),
            .count = 3,
            .items = { { std::string(Megabyte, 'x'), std::string(Megabyte, 'x') },
                { std::string(Megabyte, 'y'), std::string(Megabyte, 'y') },
                { std::string(Megabyte, 'z'), std::string(Megabyte, 'z') } } });
        // The selected line, number MaxItems + 2, is among the three left out, so no selected item
        // is stated.
        c.push_back({ .name = "MoreThanMaxItems",
            .make = Bytes(ManyItems(zorvik::MaxItems + 3, zorvik::MaxItems + 2)),
            .count = zorvik::MaxItems,
            .leftOut = 3,
            .items = { { "c1", "l1" } } });
        // The bytes must come back unchanged though they are no valid text: 0x98 is unassigned in
        // Windows-1251, and C0 80 and ED A0 80 are not allowed in UTF-8.
        c.push_back({ .name = "InvalidAndUnassignedBytes",
            .make = Bytes(ScriptLine("\x98\xC0\x80", "\xFF\x00\x98\xED\xA0\x80"s)),
            .count = 1,
            .items = { { "\xFF\x00\x98\xED\xA0\x80"s, "\x98\xC0\x80" } } });
        c.push_back({ .name = "Folder",
            .make =
                [](const std::filesystem::path& dir) {
                    std::filesystem::create_directory(dir / "menu.js");
                    return (dir / "menu.js").string();
                },
            .error = 5,
            .message = "File access denied" });
        // Neither ever ends: a pipe nobody writes to would block the open, an endless
        // device would fill the memory.
        c.push_back({ .name = "Pipe",
            .make =
                [](const std::filesystem::path& dir) {
                    const std::string path = (dir / "menu.js").string();
                    ::mkfifo(path.c_str(), 0600);
                    return path;
                },
            .error = 5,
            .message = "File access denied" });
        c.push_back({ .name = "EndlessDevice",
            .make = [](const std::filesystem::path&) { return std::string("/dev/zero"); },
            .error = 5,
            .message = "File access denied" });
        // The same cause gives the same message when saving.
        c.push_back({ .name = "LinkLoop",
            .make =
                [](const std::filesystem::path& dir) {
                    // Each link names the other, relative to the folder they share. A link may be
                    // created before its target exists, so the first call succeeds.
                    std::filesystem::create_symlink("loop.js", dir / "menu.js");
                    std::filesystem::create_symlink("menu.js", dir / "loop.js");
                    return (dir / "menu.js").string();
                },
            .error = 3,
            .message = "Invalid filename" });
        // Creates nothing and only names the path. The folder exists, which gives error 2; in the
        // next case the folder is absent as well, which gives error 3.
        c.push_back({ .name = "MissingFile",
            .make = [](const std::filesystem::path& dir) { return (dir / "menu.js").string(); },
            .error = 2,
            .message = "File not found" });
        c.push_back({ .name = "MissingFolder",
            .make
            = [](const std::filesystem::path& dir) { return (dir / "gone" / "menu.js").string(); },
            .error = 3,
            .message = "Invalid filename" });
        // The file is written in full, and the flag marks it as gone before the read, hence the
        // same error as for MissingFile.
        c.push_back({ .name = "RemovedAfterChoice",
            .make = Bytes(a + b),
            .removedAfterChoice = true,
            .error = 2,
            .message = "File not found" });
        return c;
    }();
    return cases;
}

} // namespace badfiles
