// Feeds arbitrary bytes to the script reader, in memory and from a file, and holds every
// result against what the tables promise: never more than MaxItems items, a mark that is
// 0 or names an item, nothing written beyond the count, the same answer however the file
// is cut into blocks, and a written menu that reads back as itself.
#include "DropdownScript.h"
#include "FuzzFiles.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using namespace zorvik;
using fuzzfiles::Fail;

namespace {

// The file reader takes its input in blocks of this size; a line that straddles one is
// where its buffer handling can go wrong.
constexpr std::size_t ReaderBlock = 64 * 1024;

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

void CheckTables(const ItemTables& t, const ScriptReadResult& r)
{
    if (r.count < 0 || r.count > MaxItems)
        Fail("count outside 0..MaxItems");
    if (r.leftOut < 0 || (r.leftOut > 0 && r.count != MaxItems))
        Fail("items left out while the tables had room");
    if (t.SelectedNo != 0 && (t.SelectedNo < 1 || t.SelectedNo > r.count))
        Fail("SelectedNo names no item");
    if (!t.Links[0].empty())
        Fail("Links[0] written");
    for (int p = r.count; p < MaxItems; ++p)
        if (!t.Captions[p].empty() || !t.Links[p + 1].empty())
            Fail("slot beyond the count written");
    for (int p = 0; p < r.count; ++p)
        for (std::string_view text :
            { std::string_view(t.Captions[p]), std::string_view(t.Links[p + 1]) })
            if (text.find_first_of("\r\n\x1A") != std::string_view::npos)
                Fail("a line end or 1A byte got into a text");
}

bool SameTables(const ItemTables& a, const ItemTables& b)
{
    return a.SelectedNo == b.SelectedNo && a.Captions == b.Captions && a.Links == b.Links;
}

// Writes the tables as the writer does and reads them back. The count always survives;
// a text survives unless it holds what the reader takes as a delimiter.
void CheckRoundTrip(const ItemTables& t, int count)
{
    std::string written;
    int expectedSelected = 0;
    for (int n = 1; n <= count; ++n) {
        written += ScriptLine(t, n);
        written += "\r\n";
        const std::string& caption = t.Captions[n - 1];
        const std::string& link = t.Links[n];
        if (n == t.SelectedNo || Contains(caption, "selected") || Contains(link, "selected"))
            expectedSelected = n;
    }
    static ItemTables back_;
    ItemTables* back = &back_;
    const ScriptReadResult r = ParseDropdownScript(written, *back);
    if (r.count != count || r.leftOut != 0)
        Fail("written menu reads back with another count");
    if (back->SelectedNo != expectedSelected)
        Fail("written menu reads back with another mark");
    for (int n = 1; n <= count; ++n) {
        const std::string& caption = t.Captions[n - 1];
        const std::string& link = t.Links[n];
        const bool linkIsPlain
            = link.find_first_of("\">") == std::string::npos && !Contains(link, "</");
        if (linkIsPlain && back->Links[n] != link)
            Fail("link changed by a write and read");
        if (linkIsPlain && !Contains(caption, "</") && !ContainsQuotEntity(caption)
            && back->Captions[n - 1] != caption)
            Fail("caption changed by a write and read");
    }
}

ScriptReadResult ReadFile(const std::string& path, ItemTables& t)
{
    // Leftovers of a list shown before must not survive into the new one.
    for (auto& c : t.Captions)
        c = "stale";
    for (auto& l : t.Links)
        l = "stale";
    t.SelectedNo = 7;
    const int freeFd = fuzzfiles::LowestFreeFd();
    const ScriptReadResult r = ReadDropdownScript(path, t);
    if (fuzzfiles::LowestFreeFd() != freeFd)
        Fail("script file not released");
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Kept between inputs: the tables are large and every reader must start them afresh.
    static ItemTables parsed_, fromFile_;
    ItemTables* parsed = &parsed_;
    const ScriptReadResult r = ParseDropdownScript(bytes, *parsed);
    CheckTables(*parsed, r);
    CheckRoundTrip(*parsed, r.count);

    // The same bytes from a file, once as they are and once behind a line that puts the
    // reader's block boundary at a place inside them chosen by the input itself.
    const std::string path = fuzzfiles::WorkDir() + "/menu.js";
    ItemTables* fromFile = &fromFile_;
    fuzzfiles::WriteBytes(path, bytes);
    const ScriptReadResult plain = ReadFile(path, *fromFile);
    if (plain.count != r.count || plain.leftOut != r.leftOut || !SameTables(*fromFile, *parsed))
        Fail("file reader and in-memory reader disagree");

    const std::size_t cut
        = size < 2 ? 0 : (data[0] | (data[1] << 8)) % std::min(size + 1, ReaderBlock);
    std::string padded(ReaderBlock - cut - 1, 'x');
    padded += '\n';
    padded += bytes;
    fuzzfiles::WriteBytes(path, padded);
    const ScriptReadResult shifted = ReadFile(path, *fromFile);
    if (shifted.count != r.count || shifted.leftOut != r.leftOut || !SameTables(*fromFile, *parsed))
        Fail("reading across a block boundary changes the result");
    return 0;
}
