// Holds the script file reader to the in-memory one, whose plain whole-line splitting is
// the reference: the same bytes from a file must give the same tables however the file's
// blocks fall, behind a line longer than a block (looked over without being kept), and
// behind a full menu (whose further items are only counted). A read stopped by its
// progress callback must leave the tables as they were, and a menu saved from the tables
// must read back as the tables.
#include "DropdownScript.h"
#include "FuzzFiles.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace zorvik;
using fuzzfiles::Fail;

namespace {

// The file reader takes its input in blocks of this size; a line that straddles one, or
// fills one without ending, is where its buffer handling can go wrong.
constexpr std::size_t ReaderBlock = 64 * 1024;

bool SameTables(const ItemTables& a, const ItemTables& b)
{
    return a.SelectedNo == b.SelectedNo && a.Captions == b.Captions && a.Links == b.Links;
}

void MakeStale(ItemTables& t)
{
    for (auto& c : t.Captions)
        c = "stale";
    for (auto& l : t.Links)
        l = "stale";
    t.SelectedNo = 7;
}

bool IsStale(const ItemTables& t)
{
    return t.SelectedNo == 7
        && std::all_of(t.Captions.begin(), t.Captions.end(), [](auto& c) { return c == "stale"; })
        && std::all_of(t.Links.begin(), t.Links.end(), [](auto& l) { return l == "stale"; });
}

// Reads bytes through a file; stopAt, when not negative, is the progress call that stops
// the read. Leftovers of a list shown before must not survive into the new one.
void CheckFileRead(const std::string& bytes, int stopAt)
{
    static ItemTables expected_, fromFile_;
    ItemTables* expected = &expected_;
    ItemTables* fromFile = &fromFile_;
    const ScriptReadResult want = ParseDropdownScript(bytes, *expected);

    const std::string path = fuzzfiles::WorkDir() + "/menu.js";
    fuzzfiles::WriteBytes(path, bytes);
    MakeStale(*fromFile);
    const int freeFd = fuzzfiles::LowestFreeFd();
    std::uint64_t last = 0;
    int calls = 0;
    bool cancelled = false;
    ScriptReadResult got;
    try {
        got = ReadDropdownScript(path, *fromFile, [&](std::uint64_t done, std::uint64_t size) {
            if (done < last || size != bytes.size())
                Fail("progress goes back or names another size");
            last = done;
            return calls++ != stopAt;
        });
    } catch (const ReadCancelled&) {
        cancelled = true;
    }
    if (fuzzfiles::LowestFreeFd() != freeFd)
        Fail("script file not released");
    if (cancelled) {
        if (calls != stopAt + 1)
            Fail("cancelled without being asked to");
        if (!IsStale(*fromFile))
            Fail("a stopped read changed the tables");
        return;
    }
    if (last != bytes.size())
        Fail("progress did not end at the file's size");
    if (got.count != want.count || got.leftOut != want.leftOut || !SameTables(*fromFile, *expected))
        Fail("file reader and in-memory reader disagree");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut
        = size < 2 ? 0 : (data[0] | (data[1] << 8)) % std::min(size + 1, ReaderBlock);
    const int stopAt = size < 3 ? -1 : data[2] % 4 - 1;
    // Each way of reading costs a block or a full menu of bytes however short the input is,
    // so one input takes one of them, chosen by the input: reading all four made every input
    // cost four of those reads and held the target to a few dozen inputs a second.
    static const std::string full = [] {
        std::string menu;
        for (int i = 0; i < MaxItems; ++i)
            menu += "option\n";
        return menu;
    }();
    switch (size < 4 ? 0 : data[3] % 4) {
    case 0:
        CheckFileRead(bytes, stopAt);
        break;
    case 1:
        // A line that puts a block boundary at a place inside the input chosen by the input.
        CheckFileRead(std::string(ReaderBlock - cut - 1, 'x') + '\n' + bytes, -1);
        break;
    case 2:
        // The input's first line made longer than a block, the boundary again chosen by it.
        CheckFileRead(std::string(ReaderBlock + cut, 'x') + bytes, -1);
        break;
    default:
        // A full menu before it: whatever items it holds are only counted.
        CheckFileRead(full + bytes, -1);
    }

    // A menu saved from the tables reads back as its text does (the in-memory target holds
    // the text to the tables).
    static ItemTables parsed_, back_, fromText_;
    ItemTables* parsed = &parsed_;
    const ScriptReadResult r = ParseDropdownScript(bytes, *parsed);
    const std::string path = fuzzfiles::WorkDir() + "/saved.js";
    WriteDropdownScript(path, r.count, *parsed);
    const ScriptReadResult back = ReadDropdownScript(path, back_);
    const ScriptReadResult text
        = ParseDropdownScript(DropdownScriptText(*parsed, r.count), fromText_);
    if (back.count != r.count || text.count != r.count || !SameTables(back_, fromText_))
        Fail("a saved menu reads back otherwise than its text");
    return 0;
}
