/*
 * Checks the operations of a menu, what its listeners are told, and how it is read, written and
 * converted. Most cases fill a menu, attach a Recorder, run one operation and compare the menu and
 * the log, both as short texts. A change that takes place is told once before and once after; an
 * operation that is out of range or alters nothing is not told at all. The file tests use a
 * temporary directory and compare the exact bytes written, with a MenuHistory added where a
 * conversion has to be undone.
 */
#include "Menu.h"
#include "IoError.h"
#include "MenuHistory.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zorvik;
using testfiles::FillMenu;

namespace {

// The items in use, "N" for a new one and "!" after a caption whose link is not its own,
// then the mark.
std::string Describe(const Menu& menu)
{
    const ItemTables& t = menu.Tables();
    std::string out;
    for (int p = 0; p < menu.Count(); ++p) {
        if (p)
            out += ',';
        if (t.Captions[p] == NewCaption && t.Links[p + 1] == NewLink) {
            out += 'N';
            continue;
        }
        out += t.Captions[p];
        // FillMenu gives each item the link caption + ".htm", so changing only one of the two
        // texts shows up as a "!".
        if (t.Links[p + 1] != t.Captions[p] + ".htm")
            out += '!';
    }
    // The space before sel stays even with no items, which is why an empty menu is expected as "
    // sel=0".
    return out + " sel=" + std::to_string(t.SelectedNo);
}

std::string Describe(const MenuChange& change)
{
    // Indexed by the value of the kind, so the names must stand in the order of MenuChange::Kind.
    static const char* const kinds[]
        = { "Inserted", "Removed", "Moved", "Caption", "Link", "Mark", "Reset" };
    std::string out = kinds[int(change.kind)];
    // A move has two positions to show. The mark and a reset concern no single position, so only
    // their names are written; the other kinds give the one position they touch.
    switch (change.kind) {
    case MenuChange::Kind::Moved:
        return out + ' ' + std::to_string(change.first) + ' ' + std::to_string(change.to);
    case MenuChange::Kind::Mark:
    case MenuChange::Kind::Reset:
        return out;
    default:
        return out + ' ' + std::to_string(change.first);
    }
}

// Writes down each thing it is told, with what the menu reads at that moment.
class Recorder : public MenuListener {
public:
    explicit Recorder(Menu& menu)
        : m_menu(menu)
    {
        // The menu calls back into this object, so the destructor has to take it off again.
        // Declare a Recorder after its menu: it is then destroyed first, while the menu it refers
        // to still exists.
        m_menu.AddListener(*this);
    }
    ~Recorder() { m_menu.RemoveListener(*this); }

    void MenuChanging(const MenuChange& change) override
    {
        // The menu is read during the call, so this entry shows the old state only if the menu
        // tells its listeners before it changes anything.
        log.push_back("before " + Describe(change) + ": " + Describe(m_menu));
    }
    void MenuChanged(const MenuChange& change) override
    {
        log.push_back("after " + Describe(change) + ": " + Describe(m_menu));
    }

    std::vector<std::string> log;

private:
    Menu& m_menu;
};

struct MenuCase {
    const char* name;
    std::vector<std::string> before;
    int selected;
    std::function<void(Menu&)> op;
    const char* expected;
    const char* change; // nullptr: nothing changes and nobody is told
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuOps : public testing::TestWithParam<MenuCase> { };

TEST_P(MenuOps, ChangeTheMenuAndTellBeforeAndAfter)
{
    const MenuCase& c = GetParam();
    Menu menu;
    FillMenu(menu, c.before, c.selected);
    // Taken before the operation, because the first log entry must still show this state.
    const std::string before = Describe(menu);
    Recorder recorder(menu);
    c.op(menu);
    EXPECT_EQ(Describe(menu), c.expected);
    // The whole log is compared, so an operation that tells its change twice, or as several
    // smaller ones, fails as well.
    if (c.change)
        EXPECT_EQ(recorder.log,
            (std::vector<std::string> { std::string("before ") + c.change + ": " + before,
                std::string("after ") + c.change + ": " + c.expected }));
    else
        EXPECT_EQ(recorder.log, std::vector<std::string>());
}

const std::vector<std::string> ABC = { "A", "B", "C" };

// Insert, Remove, SetLink and SetSelectedNo count items from 1, while Swap, Move and SetCaption
// count from 0. A change always reports positions from 0: Insert(2) is told as "Inserted 1" and
// SetLink(3) as "Link 2". The name of a case becomes part of the test name, so it must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Menu, MenuOps,
    testing::Values(MenuCase { "InsertMovesTheMarkOn", ABC, 2, [](Menu& m) { m.Insert(2); },
                        "A,N,B,C sel=3", "Inserted 1" },
        MenuCase { "InsertWithTextsAtTheEnd", ABC, 2, [](Menu& m) { m.Insert(4, "X", "X.htm"); },
            "A,B,C,X sel=2", "Inserted 3" },
        MenuCase { "InsertOutOfRange", ABC, 2,
            [](Menu& m) {
                // Three items leave the numbers 1 to 4 for an insertion, 4 being the end.
                EXPECT_FALSE(m.Insert(0));
                EXPECT_FALSE(m.Insert(5));
            },
            "A,B,C sel=2", nullptr },
        MenuCase { "RemovePassesTheMarkOn", ABC, 2, [](Menu& m) { m.Remove(2); }, "A,C sel=2",
            "Removed 1" },
        MenuCase {
            "RemoveTheOnlyItem", { "A" }, 1, [](Menu& m) { m.Remove(1); }, " sel=0", "Removed 0" },
        MenuCase { "RemoveOutOfRange", ABC, 2,
            [](Menu& m) {
                // Only 1 to 3 name an item here; 4 is a place for Insert but not for Remove.
                m.Remove(0);
                m.Remove(4);
            },
            "A,B,C sel=2", nullptr },
        MenuCase {
            "SwapCarriesTheMark", ABC, 1, [](Menu& m) { m.Swap(0); }, "B,A,C sel=2", "Moved 0 1" },
        MenuCase {
            "SwapPastTheLastItem", ABC, 1, [](Menu& m) { m.Swap(2); }, "A,B,C sel=1", nullptr },
        MenuCase { "MoveDown", ABC, 1, [](Menu& m) { m.Move(0, 2); }, "B,C,A sel=3", "Moved 0 2" },
        MenuCase { "MoveUp", ABC, 2, [](Menu& m) { m.Move(2, 0); }, "C,A,B sel=3", "Moved 2 0" },
        MenuCase {
            "MoveToItsOwnPlace", ABC, 1, [](Menu& m) { m.Move(1, 1); }, "A,B,C sel=1", nullptr },
        MenuCase { "MoveOutOfRange", ABC, 1,
            [](Menu& m) {
                // Both positions must be those of items, 0 to 2, so the count itself is refused as
                // a target.
                m.Move(0, 3);
                m.Move(-1, 0);
            },
            "A,B,C sel=1", nullptr },
        MenuCase { "SetCaption", ABC, 0, [](Menu& m) { m.SetCaption(1, "B.htm"); },
            "A,B.htm!,C sel=0", "Caption 1" },
        MenuCase { "SetCaptionToWhatItIs", ABC, 0, [](Menu& m) { m.SetCaption(1, "B"); },
            "A,B,C sel=0", nullptr },
        MenuCase { "SetCaptionPastTheCount", ABC, 0, [](Menu& m) { m.SetCaption(3, "D"); },
            "A,B,C sel=0", nullptr },
        MenuCase { "SetLinkByItemNumber", ABC, 0, [](Menu& m) { m.SetLink(3, "x.htm"); },
            "A,B,C! sel=0", "Link 2" },
        MenuCase { "SetLinkToWhatItIs", ABC, 0, [](Menu& m) { m.SetLink(1, "A.htm"); },
            "A,B,C sel=0", nullptr },
        MenuCase {
            "SetSelectedNo", ABC, 0, [](Menu& m) { m.SetSelectedNo(3); }, "A,B,C sel=3", "Mark" },
        MenuCase { "SetSelectedNoAsItIs", ABC, 3, [](Menu& m) { m.SetSelectedNo(3); },
            "A,B,C sel=3", nullptr },
        MenuCase { "Clear", ABC, 2, [](Menu& m) { m.Clear(); }, " sel=0", "Reset" },
        MenuCase { "ReplaceKeepsAMarkBeyondTheCount", ABC, 0,
            [](Menu& m) { FillMenu(m, { "X" }, 3); }, "X sel=3", "Reset" },
        MenuCase { "ExchangeHandsTheOldMenuBack", ABC, 2,
            [](Menu& m) {
                ItemTables other;
                other.Captions[0] = "X";
                other.Links[1] = "X.htm";
                other.SelectedNo = 5;
                int count = 1;
                ScriptFormat format { MenuEncoding::Utf8, true };
                // All three arguments go both ways: the menu takes over the tables, count and
                // format given, and the variables come back with A, B, C, a count of 3, mark 2 and
                // the default format. Mark 5 is kept although the new menu has one item.
                m.Exchange(other, count, format);
                EXPECT_EQ(count, 3);
                EXPECT_EQ(format, ScriptFormat {});
                EXPECT_EQ(m.Format(), (ScriptFormat { MenuEncoding::Utf8, true }));
                EXPECT_EQ(other.Captions[2], "C");
                EXPECT_EQ(other.SelectedNo, 2);
            },
            "X sel=5", "Reset" }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Menu, MoveIsSwappingStepByStep)
{
    const std::vector<std::string> captions = { "A", "B", "C", "D", "E" };
    for (int from = 0; from < 5; ++from)
        for (int to = 0; to < 5; ++to)
            // 6 and 7 lie beyond the count, where a read can leave the mark.
            for (int selected = 0; selected <= 7; ++selected) {
                Menu moved, swapped;
                FillMenu(moved, captions, selected);
                FillMenu(swapped, captions, selected);
                moved.Move(from, to);
                // Downwards the item is swapped with each one below it in turn: for 0 to 2, A,B,C
                // becomes B,A,C and then B,C,A, and a mark on A goes from 1 to 2 to 3. If from
                // equals to, neither loop runs.
                for (int p = from; p < to; ++p)
                    swapped.Swap(p);
                // Swap(p) exchanges p and p + 1, so the way up starts at p - 1: for 2 to 0, A,B,C
                // becomes A,C,B and then C,A,B.
                for (int p = from; p > to; --p)
                    swapped.Swap(p - 1);
                EXPECT_EQ(Describe(moved), Describe(swapped))
                    << from << " to " << to << " sel=" << selected;
            }
}

TEST(Menu, AFullMenuTakesNoMoreItems)
{
    Menu menu;
    FillMenu(menu, std::vector<std::string>(MaxItems, "x"), 0);
    Recorder recorder(menu);
    // Both numbers would do if there were room, the first item and the place after the last, so it
    // is the full table that refuses them.
    EXPECT_FALSE(menu.Insert(1));
    EXPECT_FALSE(menu.Insert(MaxItems + 1, "y", "y"));
    EXPECT_EQ(menu.Count(), MaxItems);
    EXPECT_TRUE(recorder.log.empty());

    // One removal makes room for one item, whose number MaxItems is slot MaxItems - 1.
    menu.Remove(MaxItems);
    EXPECT_TRUE(menu.Insert(MaxItems));
    EXPECT_EQ(menu.Tables().Captions[MaxItems - 1], NewCaption);
}

TEST(Menu, ReplaceKeepsTheCountWithinTheTables)
{
    Menu menu;
    FillMenu(menu, { "A" }, 0);
    // A count outside the tables is brought to the nearest limit, not refused: MaxItems + 5
    // becomes MaxItems and -1 becomes 0.
    menu.Replace(ItemTables(), MaxItems + 5);
    EXPECT_EQ(menu.Count(), MaxItems);
    menu.Replace(ItemTables(), -1);
    EXPECT_EQ(menu.Count(), 0);
}

TEST(Menu, EveryListenerIsToldUntilItIsRemoved)
{
    Menu menu;
    // Held by pointer so that it can be destroyed, and so taken off the list, while the menu and
    // the second listener live on.
    auto first = std::make_unique<Recorder>(menu);
    Recorder second(menu);
    menu.Insert(1);
    first.reset();
    menu.Insert(1);
    // Two insertions with two entries each; losing the first listener must not cost the second one
    // its calls.
    EXPECT_EQ(second.log.size(), 4u);
}

class MenuFile : public testing::Test {
protected:
    // Members are initialised in the order they are declared, and path is built from dir, so dir
    // has to come first.
    testfiles::TempDir dir;
    std::string path = dir.file("menu.js");
};

TEST_F(MenuFile, WritesTheItemsInUseAndReadsThemBack)
{
    Menu menu;
    FillMenu(menu, { "A", "B", "C" }, 0);
    // The removed item must not reach the file, which is written as far as the count.
    menu.Remove(3);
    menu.SetSelectedNo(2);
    menu.Write(path);
    EXPECT_EQ(testfiles::ReadBytes(path),
        "document.writeln('<option value=\"A.htm\">A</option>');\r\n"
        "document.writeln('<option selected value=\"B.htm\">B</option>');\r\n");

    Menu back;
    // The old menu is longer than the file and has its mark on the third item, so anything left
    // over from it would show after the read.
    FillMenu(back, { "old", "old", "old" }, 3);
    Recorder recorder(back);
    const ScriptReadResult read = back.Read(path);
    EXPECT_EQ(read.count, 2);
    EXPECT_EQ(Describe(back), "A,B sel=2");
    EXPECT_EQ(recorder.log,
        (std::vector<std::string> { "before Reset: old,old,old sel=3", "after Reset: A,B sel=2" }));
}

TEST_F(MenuFile, AFailedReadLeavesTheMenuUntouchedAndUntold)
{
    // A readable file with an item of its own, so that the cancelled read below would change the
    // menu if it let anything through.
    testfiles::WriteBytes(path, "document.writeln('<option value=\"x.htm\">x</option>');\r\n");
    Menu menu;
    FillMenu(menu, { "A", "B" }, 2);
    Recorder recorder(menu);
    EXPECT_EQ(testfiles::ErrorCodeOf([&] { menu.Read(dir.file("missing.js")); }), 2);
    // The callback asks for the read to stop by returning false, which comes out as the
    // ReadCancelled exception.
    EXPECT_THROW(
        menu.Read(path, [](std::uint64_t, std::uint64_t) { return false; }), ReadCancelled);
    EXPECT_EQ(Describe(menu), "A,B sel=2");
    EXPECT_TRUE(recorder.log.empty());
}

// The menu writes in the encoding it was read in, mark included; a conversion is one step of
// the history, refused whole when Windows-1251 cannot hold a text, and a new menu is
// Windows-1251 again.
TEST_F(MenuFile, KeepsItsEncodingThroughSaveConversionUndoAndNew)
{
    // The file starts with the UTF-8 byte order mark. Of its texts only the first caption has no
    // place in Windows-1251; the Cyrillic letter in the first link and the second caption has one.
    const std::string utf8
        = "\xEF\xBB\xBF"
          "document.writeln('<option value=\"\xD0\xB4.htm\">\xE2\x98\x95</option>');\r\n"
          "document.writeln('<option value=\"b.htm\">\xD0\xB4</option>');\r\n";
    testfiles::WriteBytes(path, utf8);
    Menu menu;
    MenuHistory history(menu);
    menu.Read(path);
    EXPECT_EQ(menu.Format(), (ScriptFormat { MenuEncoding::Utf8, true }));
    EXPECT_EQ(menu.Text(), utf8);

    const Recorder recorder(menu);
    // The result names the item, counted from 1, and the character that does not fit. The first
    // link could have been converted, so the unchanged text below shows that nothing is converted
    // by halves.
    EXPECT_EQ(menu.Convert(MenuEncoding::Windows1251), (Unwritable { 1, U'\u2615' }));
    EXPECT_EQ(menu.Text(), utf8);
    EXPECT_TRUE(recorder.log.empty());

    // Replaces the one character that stood in the way. The steps are counted after this change,
    // so the conversion alone has to account for the one that is added.
    menu.SetCaption(0, "\xD0\xB0");
    history.Seal();
    const std::size_t steps = history.UndoSteps();
    EXPECT_EQ(menu.Convert(MenuEncoding::Windows1251), std::nullopt);
    EXPECT_EQ(history.UndoSteps(), steps + 1);
    // The Cyrillic letters are now one byte each and the byte order mark is gone, as the format
    // changed along with the texts.
    menu.Write(path);
    EXPECT_EQ(testfiles::ReadBytes(path),
        "document.writeln('<option value=\"\xE4.htm\">\xE0</option>');\r\n"
        "document.writeln('<option value=\"b.htm\">\xE4</option>');\r\n");
    // The conversion is undone as a whole: format, mark and the two-byte letters return together.
    history.Undo();
    EXPECT_EQ(menu.Format(), (ScriptFormat { MenuEncoding::Utf8, true }));
    EXPECT_EQ(menu.Tables().Captions[0], "\xD0\xB0");

    // Clearing resets the format as well as the items, so its undo step has to hold the format
    // too.
    menu.Clear();
    EXPECT_EQ(menu.Format(), ScriptFormat {});
    history.Undo();
    EXPECT_EQ(menu.Format(), (ScriptFormat { MenuEncoding::Utf8, true }));
}

} // namespace
