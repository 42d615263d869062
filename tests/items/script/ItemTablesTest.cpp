/*
 * Checks that the list operations on ItemTables keep caption, link and selection mark in step, and
 * that indent steps are added and removed on single captions. Captions count from 0 and links from
 * 1, so item n is Captions[n - 1] with Links[n], and SelectedNo uses the same n, with 0 for no
 * mark. The tables don't hold their length: each operation that needs it is given the count before
 * the change, and the test tracks the count after it. Most cases build a small list with Make, run
 * an operation and compare the string from Describe.
 */
#include "ItemTables.h"
#include "Win1251.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zorvik;

namespace {

// A list written as captions separated by commas; each item's link is its caption plus
// ".htm", so a test sees at once whether caption and link moved together. "N" stands
// for a freshly inserted item.
ItemTables Make(const std::vector<std::string>& captions, int selected)
{
    ItemTables t;
    for (std::size_t p = 0; p < captions.size(); ++p) {
        t.Captions[p] = captions[p];
        t.Links[p + 1] = captions[p] + ".htm";
    }
    // Taken unchecked, so a case can place the mark past the last item.
    t.SelectedNo = selected;
    return t;
}

// Writes the first count items and the mark as one string. A caption whose link did not move with
// it gets a '!', so an "A" next to B's link reads "A!".
std::string Describe(const ItemTables& t, int count)
{
    std::string out;
    for (int p = 0; p < count; ++p) {
        // Both placeholders must be there; a new caption beside an old link falls through to the
        // pairing check.
        const bool fresh = t.Captions[p] == NewCaption && t.Links[p + 1] == NewLink;
        const bool paired = t.Links[p + 1] == t.Captions[p] + ".htm";
        if (p)
            out += ',';
        if (fresh) {
            out += 'N';
        } else {
            out += t.Captions[p];
            if (!paired)
                out += '!';
        }
    }
    return out + " sel=" + std::to_string(t.SelectedNo);
}

struct TableCase {
    const char* name;
    std::vector<std::string> before;
    int selected;
    std::function<void(ItemTables&)> op;
    // How many slots Describe reads after op; too small a number would hide trailing items.
    int countAfter;
    const char* expected;
};

// Failure messages and test listings show the case by its name, not its bytes.
void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.name;
}

class TableOps : public testing::TestWithParam<TableCase> { };

TEST_P(TableOps, KeepCaptionsLinksAndMarkTogether)
{
    const auto& c = GetParam();
    ItemTables t = Make(c.before, c.selected);
    c.op(t);
    EXPECT_EQ(Describe(t, c.countAfter), c.expected);
}

// Inserting at or before the mark pushes it down: mark 2 with an insertion at 2 becomes 3.
// Removing the marked item leaves the number for its successor, or lowers it when the last item
// goes, down to 0 for an emptied list. SwapItems takes a 0-based position and exchanges it with
// the next, so SwapItems(1) turns A,B,C into A,C,B. The case names become test names, so they must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(ItemTables, TableOps,
    testing::Values(TableCase { "InsertIntoEmpty", {}, 0,
                        [](ItemTables& tables) { tables.InsertItem(1, 0); }, 1, "N sel=0" },
        TableCase { "InsertAboveMarkMovesIt", { "A", "B", "C" }, 2,
            [](ItemTables& tables) { tables.InsertItem(2, 3); }, 4, "A,N,B,C sel=3" },
        TableCase { "InsertAtEnd", { "A", "B", "C" }, 2,
            [](ItemTables& tables) { tables.InsertItem(4, 3); }, 4, "A,B,C,N sel=2" },
        TableCase { "InsertKeepsMarkBeyondCount", { "A", "B" }, 3,
            [](ItemTables& tables) { tables.InsertItem(1, 2); }, 3, "N,A,B sel=4" },
        TableCase { "RemoveMarkedPassesMarkOn", { "A", "B", "C" }, 2,
            [](ItemTables& tables) { tables.RemoveItem(2, 3); }, 2, "A,C sel=2" },
        TableCase { "RemoveAboveMark", { "A", "B", "C" }, 2,
            [](ItemTables& tables) { tables.RemoveItem(1, 3); }, 2, "B,C sel=1" },
        TableCase { "RemoveBelowMark", { "A", "B", "C" }, 2,
            [](ItemTables& tables) { tables.RemoveItem(3, 3); }, 2, "A,B sel=2" },
        TableCase { "RemoveMarkedLastMovesMarkUp", { "A", "B", "C" }, 3,
            [](ItemTables& tables) { tables.RemoveItem(3, 3); }, 2, "A,B sel=2" },
        TableCase { "RemoveOnlyItem", { "A" }, 1,
            [](ItemTables& tables) { tables.RemoveItem(1, 1); }, 0, " sel=0" },
        TableCase { "SwapMovesMark", { "A", "B" }, 1,
            [](ItemTables& tables) { tables.SwapItems(0); }, 2, "B,A sel=2" },
        TableCase { "SwapMovesMarkBack", { "A", "B" }, 2,
            [](ItemTables& tables) { tables.SwapItems(0); }, 2, "B,A sel=1" },
        TableCase { "SwapWithoutMark", { "A", "B", "C" }, 0,
            [](ItemTables& tables) { tables.SwapItems(1); }, 3, "A,C,B sel=0" }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ItemTables, InsertAndRemoveMoveTextsInsteadOfCopyingThem)
{
    // A caption can be megabytes long; every item after the one inserted or removed changes
    // its place, and a copy of each would take seconds and twice the memory.
    const std::string longText(1 << 20, 'x');
    ItemTables t = Make({ "A", longText, "C" }, 0);
    // A string this long lives on the heap, and moving it hands over the buffer. An unchanged
    // data() address therefore shows that no copy was made.
    const char* caption = t.Captions[1].data();
    const char* link = t.Links[2].data();

    ASSERT_TRUE(t.InsertItem(1, 3));
    EXPECT_EQ(t.Captions[2].data(), caption);
    EXPECT_EQ(t.Links[3].data(), link);
    // The first removal takes out the new item, the second "A", with the count falling from 4 to
    // 3. "C" stays last throughout, so the long text is never in the final slot, whose content has
    // to remain.
    t.RemoveItem(1, 4);
    t.RemoveItem(1, 3);
    EXPECT_EQ(t.Captions[0].data(), caption);
    EXPECT_EQ(t.Links[1].data(), link);
    EXPECT_EQ(Describe(t, 2), longText + ",C sel=0");
}

TEST(ItemTables, RemoveLeavesTheOldLastSlotsAsTheyWere)
{
    // The old last item's slots, now beyond the count, keep caption and link.
    const char* const expected[] = { "B,C,C sel=0", "A,C,C sel=0", "A,B,C sel=0" };
    for (const int n : { 1, 2, 3 }) {
        ItemTables t = Make({ "A", "B", "C" }, 0);
        t.RemoveItem(n, 3);
        // Reads three slots although two items remain, to bring the leftover one into view.
        EXPECT_EQ(Describe(t, 3), expected[n - 1]) << n;
    }
}

TEST(ItemTables, FullTableRefusesInsertion)
{
    ItemTables t;
    for (int p = 0; p < MaxItems; ++p) {
        t.Captions[p] = "c" + std::to_string(p);
        t.Links[p + 1] = "l" + std::to_string(p);
    }
    t.SelectedNo = 5;
    const ItemTables before = t;
    // First, middle and last places, then appending after the last.
    for (int n : { 1, 500, MaxItems, MaxItems + 1 })
        EXPECT_FALSE(t.InsertItem(n, MaxItems)) << n;
    EXPECT_EQ(t.Captions, before.Captions);
    EXPECT_EQ(t.Links, before.Links);
    EXPECT_EQ(t.SelectedNo, 5);

    // One below the limit still fits, and fills the last slot.
    ItemTables almost = before;
    // The new item has number MaxItems, so its caption goes to index MaxItems - 1 and its link to
    // index MaxItems.
    EXPECT_TRUE(almost.InsertItem(MaxItems, MaxItems - 1));
    EXPECT_EQ(almost.Captions[MaxItems - 1], NewCaption);
    EXPECT_EQ(almost.Links[MaxItems], NewLink);
}

TEST(ItemTables, ClearEmptiesEverySlot)
{
    ItemTables t;
    // ClearItems gets no count, so text far beyond a short list must go too.
    t.Captions[999] = "x";
    t.Links[1000] = "y";
    t.Captions[0] = "a";
    t.SelectedNo = 7;
    t.ClearItems();
    EXPECT_EQ(t.SelectedNo, 0);
    for (int p = 0; p < MaxItems; ++p) {
        EXPECT_EQ(t.Captions[p], "");
        EXPECT_EQ(t.Links[p + 1], "");
    }
}

TEST(ItemTables, PlaceholdersAreTheRussianTexts)
{
    // The placeholders are stored as Windows-1251 bytes and are converted to compare with the
    // UTF-8 literals here.
    EXPECT_EQ(Cp1251ToUtf8(NewCaption), "Новая строка");
    EXPECT_EQ(Cp1251ToUtf8(NewLink), "Новая гиперссылка");
}

TEST(Indent, AddAndRemoveOneStep)
{
    // One step is the four bytes A0 20 A0 20. Plain spaces or just the first three of those bytes
    // are no step and stay, and removal takes one step at most.
    struct {
        std::string in, added, removed;
    } cases[] = {
        { "Item", "\xA0 \xA0 Item", "Item" },
        { "\xA0 \xA0 Sub", "\xA0 \xA0 \xA0 \xA0 Sub", "Sub" },
        { "    Spaces", "\xA0 \xA0     Spaces", "    Spaces" },
        { "\xA0 \xA0 ", "\xA0 \xA0 \xA0 \xA0 ", "" },
        { "\xA0 \xA0", "\xA0 \xA0 \xA0 \xA0", "\xA0 \xA0" },
        { "", "\xA0 \xA0 ", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddIndent(c.in), c.added) << c.in;
        // Removal starts from the original text, not from the result of AddIndent.
        EXPECT_EQ(RemoveIndent(c.in), c.removed) << c.in;
    }
}

} // namespace
