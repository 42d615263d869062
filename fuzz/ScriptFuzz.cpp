// Feeds arbitrary bytes to the script reader in memory and holds every result against what
// the tables promise: never more than MaxItems items, a mark that is 0 or names an item,
// nothing written beyond the count, and a written menu that reads back as itself. It does
// no file work, so that it runs fast enough to reach menus of more than MaxItems items and
// lines longer than the file reader's block; ScriptFileFuzz holds the file reader to it.
#include "DropdownScript.h"
#include "FuzzFiles.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using namespace zorvik;
using fuzzfiles::Fail;

namespace {

bool ContainsQuotEntity(std::string_view text)
{
    static constexpr std::string_view Entity = "&quot;";
    for (std::size_t i = 0; i + Entity.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < Entity.size()) {
            char c = text[i + k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != Entity[k])
                break;
            ++k;
        }
        if (k == Entity.size())
            return true;
    }
    return false;
}

bool Contains(std::string_view text, std::string_view piece)
{
    return text.find(piece) != std::string_view::npos;
}

// The checks run over every slot of the tables: they are the judge, not the code under
// test, and their traced comparisons would take most of the fuzzer's time.
#define ZORVIK_NOT_TRACED __attribute__((no_sanitize("coverage")))

// A plain loop: find_first_of looks each character up in the set through memchr, which the
// address sanitizer intercepts, call by call.
// A text holds a line end or a 1A byte only as the escape that stood for it: none of the
// line's own ends and marks gets into a text. (A CR alone is dropped from a line, so an
// escape may have stood on both sides of one.)
ZORVIK_NOT_TRACED bool HasLineBreakByte(const std::string& text, std::string_view input)
{
    if (text.find_first_of("\r\n\x1A") == std::string::npos)
        return false;
    std::string joined(input);
    joined.erase(std::remove(joined.begin(), joined.end(), '\r'), joined.end());
    for (const char c : text)
        if ((c == '\r' && !Contains(joined, "\\r")) || (c == '\n' && !Contains(joined, "\\n"))
            || (c == '\x1A' && !Contains(joined, "\\x1a")))
            return true;
    return false;
}

ZORVIK_NOT_TRACED void CheckTables(
    const ItemTables& t, const ScriptReadResult& r, std::string_view input)
{
    if (r.count < 0 || r.count > MaxItems)
        Fail("count outside 0..MaxItems");
    if (r.leftOut < 0 || (r.leftOut > 0 && r.count != MaxItems))
        Fail("items left out while the tables had room");
    if (t.SelectedNo != 0 && (t.SelectedNo < 1 || t.SelectedNo > r.count))
        Fail("SelectedNo names no item");
    if (!t.Links[0].empty())
        Fail("Links[0] written");
    // Through plain pointers: std::array's checked operator[] is compiled in this file with
    // the fuzzer's tracing, and over every empty slot it cost most of an input's time.
    const std::string* captions = t.Captions.data();
    const std::string* links = t.Links.data();
    for (int p = r.count; p < MaxItems; ++p)
        if (!captions[p].empty() || !links[p + 1].empty())
            Fail("slot beyond the count written");
    for (int p = 0; p < r.count; ++p)
        if (HasLineBreakByte(captions[p], input) || HasLineBreakByte(links[p + 1], input))
            Fail("a line end or 1A byte got into a text");
}

// Writes the tables as the writer does and reads them back. The count and the mark always
// survive; a text survives unless it holds a reference the reader takes as what it stands
// for, or a caption the tag that ends it.
ZORVIK_NOT_TRACED void CheckRoundTrip(const ItemTables& t, int count)
{
    std::string written;
    for (int n = 1; n <= count; ++n) {
        written += ScriptLine(t, n);
        written += "\r\n";
    }
    static ItemTables back_;
    ItemTables* back = &back_;
    const ScriptReadResult r = ParseDropdownScript(written, *back);
    if (r.count != count || r.leftOut != 0)
        Fail("written menu reads back with another count");
    if (back->SelectedNo != t.SelectedNo)
        Fail("written menu reads back with another mark");
    bool allPlain = true;
    for (int n = 1; n <= count; ++n) {
        const std::string& caption = t.Captions[n - 1];
        const std::string& link = t.Links[n];
        const bool linkIsPlain = !Contains(link, "&quot;") && !Contains(link, "&gt;")
            && !Contains(link, "s&#101;lected");
        if (linkIsPlain && back->Links[n] != link)
            Fail("link changed by a write and read");
        const bool captionIsPlain = !Contains(caption, "</option>") && !ContainsQuotEntity(caption)
            && !Contains(caption, "s&#101;lected");
        if (captionIsPlain && back->Captions[n - 1] != caption)
            Fail("caption changed by a write and read");
        allPlain = allPlain && linkIsPlain && captionIsPlain;
    }
    // What a save wrote, read back and saved again, is the same bytes: every backslash it
    // left alone is read as alone again, and none of them took the character after it.
    if (!allPlain)
        return;
    std::string again;
    for (int n = 1; n <= count; ++n) {
        again += ScriptLine(*back, n);
        again += "\r\n";
    }
    if (again != written)
        Fail("a saved menu, read back, saves otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Kept between inputs: the tables are large and the reader must start them afresh.
    static ItemTables parsed_;
    ItemTables* parsed = &parsed_;
    const ScriptReadResult r = ParseDropdownScript(bytes, *parsed);
    CheckTables(*parsed, r, bytes);
    // Writing the menu and reading it back costs more than the reading under test, so it
    // runs on one input in eight, picked by the input's own bytes so that a failure repeats.
    // (The file target compares every saved menu with its text.)
    if (size > 0 && (size + data[size / 2] + data[size - 1]) % 8 == 0)
        CheckRoundTrip(*parsed, r.count);
    return 0;
}
