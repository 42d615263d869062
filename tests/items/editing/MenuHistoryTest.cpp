/*
 * Checks that undo and redo bring a menu back exactly, by writing the menu down as text after each
 * step and comparing on the way back and forth. A MenuHistory is attached once the menu is filled,
 * so the filling is no step, and it records the changes from then on. Changes made while a Command
 * lives are one step, changes under Typing with the same key run together, and a change outside
 * both is a step by itself. Further tests cover the view hooks, the loss of redo steps and the
 * byte limit.
 */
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

// Everything of the menu, the slots past the count and a mark beyond it included: the file
// shows neither, but a later insertion brings both back into view.
std::string Describe(const Menu& menu)
{
    const ItemTables& t = menu.Tables();
    std::string out = std::to_string(menu.Count()) + " sel=" + std::to_string(t.SelectedNo);
    // Caption p and link p + 1 belong to one item. Slots with both empty are left out, which keeps
    // a failure message readable.
    for (int p = 0; p < MaxItems; ++p)
        if (!t.Captions[p].empty() || !t.Links[p + 1].empty())
            out += " " + std::to_string(p) + ":" + t.Captions[p] + "|" + t.Links[p + 1];
    return out;
}

using Op = std::function<void(Menu&)>;

// The case gives captions only; FillMenu makes each link from its caption, A getting A.htm.
struct StepsCase {
    const char* name;
    std::vector<std::string> before;
    int selected;
    std::vector<Op> steps; // each run as one command
};

// GoogleTest finds this by its name and signature and would otherwise print the raw bytes of a
// case.
void PrintTo(const StepsCase& c, std::ostream* os)
{
    *os << c.name;
}

class HistorySteps : public testing::TestWithParam<StepsCase> { };

TEST_P(HistorySteps, UndoToTheFirstAndRedoToTheLast)
{
    const StepsCase& c = GetParam();
    Menu menu;
    FillMenu(menu, c.before, c.selected);
    MenuHistory history(menu);
    // states[i] is the menu before step i and states[i + 1] the menu after it, so there is one
    // more state than there are steps.
    std::vector<std::string> states = { Describe(menu) };
    for (const Op& step : c.steps) {
        // The command lives to the end of the loop body, so each pass closes its own step before
        // the next one opens.
        const MenuHistory::Command command(history);
        step(menu);
        states.push_back(Describe(menu));
    }
    ASSERT_EQ(history.UndoSteps(), c.steps.size());
    // The index is unsigned, so it is tested before it is lowered; a test for i >= 0 would never
    // fail.
    for (std::size_t i = c.steps.size(); i-- > 0;) {
        history.Undo();
        EXPECT_EQ(Describe(menu), states[i]) << "undoing step " << i;
    }
    EXPECT_FALSE(history.CanUndo());
    for (std::size_t i = 1; i < states.size(); ++i) {
        history.Redo();
        EXPECT_EQ(Describe(menu), states[i]) << "redoing step " << i - 1;
    }
    EXPECT_FALSE(history.CanRedo());
}

const std::vector<std::string> ABCD = { "A", "B", "C", "D" };

INSTANTIATE_TEST_SUITE_P(MenuHistory, HistorySteps,
    testing::Values(StepsCase { "InsertAndRemoveAroundTheMark", ABCD, 3,
                        { [](Menu& m) { m.Insert(2); }, [](Menu& m) { m.Remove(1); },
                            [](Menu& m) { m.Remove(2); } } },
        StepsCase { "RemovingTheLastPreselectedItemPassesTheMarkBack", ABCD, 4,
            { [](Menu& m) { m.Remove(4); }, [](Menu& m) { m.Remove(3); } } },
        StepsCase { "AMarkBeyondTheCountStaysWhereItWas", { "A", "B" }, 7,
            { [](Menu& m) { m.Insert(1); }, [](Menu& m) { m.Remove(3); },
                [](Menu& m) { m.SetSelectedNo(0); } } },
        StepsCase { "TheFirstItemAndItsMarkInOneCommand", {}, 0, { [](Menu& m) {
                       // The mark can only be undone together with the item here: one undo must
                       // lead back to the empty menu with mark 0.
                       m.Insert(1, "X", "x.htm");
                       m.SetSelectedNo(1);
                   } } },
        StepsCase { "MovesCarryTheMark", ABCD, 1,
            { [](Menu& m) { m.Move(0, 3); }, [](Menu& m) { m.Move(3, 1); },
                [](Menu& m) { m.Swap(1); } } },
        StepsCase { "TextsChangedOnceAndAgainInOneCommand", ABCD, 2,
            { [](Menu& m) {
                 // SetCaption counts from 0 and SetLink from 1, so the first three calls all
                 // change item B. Undo has to bring back B, not the B1 in between, and redo has to
                 // end at B2.
                 m.SetCaption(1, "B1");
                 m.SetCaption(1, "B2");
                 m.SetLink(2, "b.htm");
                 m.SetCaption(2, "C1");
             },
                [](Menu& m) { m.SetCaption(1, ""); } } },
        StepsCase { "WholeMenus", ABCD, 2,
            { [](Menu& m) { m.Clear(); }, [](Menu& m) { m.Insert(1); },
                [](Menu& m) {
                    // Mark 9 lies past the two items, so the steps around this one must also carry
                    // a mark that no item shows.
                    FillMenu(m, { "X", "Y" }, 9);
                },
                [](Menu& m) { m.Remove(1); } } },
        StepsCase { "AFullMenu", std::vector<std::string>(MaxItems, "x"), MaxItems,
            { [](Menu& m) { m.Remove(1); }, [](Menu& m) { m.Insert(MaxItems, "y", "y"); },
                [](Menu& m) { m.Move(MaxItems - 1, 0); } } }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MenuHistory, TypingIsOneStepUntilSomethingEndsIt)
{
    Menu menu;
    FillMenu(menu, { "A", "B" }, 1);
    MenuHistory history(menu);
    // A key is the field, 0 for the caption and 1 for the link, then the position from 0. The
    // Typing object lives until the text is set, so the change falls under its key.
    auto type = [&](MenuHistory::TypingKey key, const std::string& text) {
        const MenuHistory::Typing typing(history, key);
        const auto p = std::size_t(key.position);
        if (key.field == 0)
            menu.SetCaption(key.position, menu.Tables().Captions[p] + text);
        else
            menu.SetLink(key.position + 1, menu.Tables().Links[p + 1] + text);
    };
    // The menu after each step that should be one.
    std::vector<std::string> states = { Describe(menu) };
    auto stepEnds = [&] { states.push_back(Describe(menu)); };

    // Both calls use one key, so A, A1, A12 is a single step and undo goes straight back to A.
    type({ 0, 0 }, "1");
    type({ 0, 0 }, "2");
    stepEnds();
    type({ 0, 1 }, "1"); // another item
    stepEnds();
    type({ 1, 1 }, "1"); // another field
    stepEnds();
    { // a command, even one that changes nothing
        const MenuHistory::Command command(history);
    }
    type({ 1, 1 }, "2");
    stepEnds();
    history.Seal(); // leaving the field
    type({ 1, 1 }, "3");
    stepEnds();
    { // typing that a command causes is part of the command
        const MenuHistory::Command command(history);
        type({ 0, 0 }, "3");
        menu.Swap(0);
    }
    stepEnds();
    menu.SetSelectedNo(1); // outside any command: a step of its own
    stepEnds();
    type({ 1, 0 }, "4");
    type({ 1, 0 }, "5");
    stepEnds();

    // That makes eight steps. The empty command adds none, yet it keeps the link typing before it
    // apart from the typing after it.
    ASSERT_EQ(history.UndoSteps(), states.size() - 1);
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        history.Undo();
        EXPECT_EQ(Describe(menu), states[i - 1]) << "undoing step " << i;
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        history.Redo();
        EXPECT_EQ(Describe(menu), states[i]) << "redoing step " << i;
    }
}

TEST(MenuHistory, UndoShowsTheViewBeforeAndRedoTheViewUndoLeft)
{
    Menu menu;
    FillMenu(menu, { "A", "B" }, 1);
    MenuHistory history(menu);
    MenuView shown { 1, "A" };
    std::vector<std::string> restored;
    history.CaptureView = [&] { return shown; };
    history.RestoreView = [&](const MenuView& view) {
        // The menu is already as the view belongs to it.
        restored.push_back(
            std::to_string(view.currentRow) + view.sample + " " + std::to_string(menu.Count()));
        shown = view;
    };
    int told = 0;
    history.Changed = [&] { ++told; };

    {
        const MenuHistory::Command command(history);
        menu.Remove(2);
        // This view is never restored: undo returns to the one from before the command, and redo
        // to the one in place when undo was called.
        shown = { -1, "A" };
    }
    shown = { 0, "moved on" };
    history.Undo();
    history.Redo();
    EXPECT_EQ(restored, (std::vector<std::string> { "1A 2", "0moved on 1" }));
    // The command, the undo and the redo make three.
    EXPECT_EQ(told, 3);
}

TEST(MenuHistory, ANewChangeDropsWhatCouldBeRedone)
{
    Menu menu;
    FillMenu(menu, { "A" }, 0);
    MenuHistory history(menu);
    // With no command open, each insertion is a step of its own.
    menu.Insert(1);
    menu.Insert(1);
    history.Undo();
    history.Undo();
    EXPECT_EQ(history.RedoSteps(), 2u);
    menu.SetSelectedNo(1);
    EXPECT_FALSE(history.CanRedo());
    // With nothing left to redo, this must leave the menu as it is.
    history.Redo();
    EXPECT_EQ(Describe(menu), "1 sel=1 0:A|A.htm");
    history.Undo();
    EXPECT_EQ(Describe(menu), "1 sel=0 0:A|A.htm");
}

TEST(MenuHistory, KeepsTheNewestStepsWithinItsBytesAHugeCaptionCountingWhole)
{
    constexpr std::size_t Huge = 50'000'000;
    Menu menu;
    FillMenu(menu, { std::string(Huge, 'a'), "B" }, 1);
    // FillMenu would leave a link as long as the caption. A short one keeps the huge caption the
    // only large text, so a step that holds the whole menu is about 50 MB and not 100.
    menu.SetLink(1, "a.htm");
    MenuHistory history(menu);
    // Each indent keeps the caption from before it: 50 MB a step, so only the newest fits.
    for (int i = 0; i < 3; ++i)
        menu.SetCaption(0, std::string(IndentUnit) + menu.Tables().Captions[0]);
    // One such step fits and two, about 100 MB, do not. The test relies on DefaultByteLimit lying
    // between those sizes.
    EXPECT_EQ(history.UndoSteps(), 1u);
    EXPECT_LE(history.Bytes(), MenuHistory::DefaultByteLimit);
    EXPECT_GT(history.Bytes(), Huge);
    // Small steps beside it all stay, many more than a hundred.
    for (int i = 0; i < 150; ++i)
        menu.SetLink(2, "b" + std::to_string(i));
    // The one indent step that was kept and the 150 link changes.
    EXPECT_EQ(history.UndoSteps(), 151u);

    while (history.CanUndo())
        history.Undo();
    // Three indents were made but only the last can be undone, so two stay in the caption.
    EXPECT_EQ(menu.Tables().Captions[0].size(), Huge + 2 * IndentUnit.size());
    EXPECT_EQ(menu.Tables().Links[2], "B.htm");
    while (history.CanRedo())
        history.Redo();
    EXPECT_EQ(menu.Tables().Captions[0].size(), Huge + 3 * IndentUnit.size());
    EXPECT_EQ(menu.Tables().Links[2], "b149");

    // A whole menu counts every text it holds: a new menu over the huge one, and another.
    menu.Clear();
    menu.Insert(1);
    EXPECT_GT(history.Bytes(), Huge);
    FillMenu(menu, { "X" }, 0);
    menu.Clear();
    EXPECT_LE(history.Bytes(), MenuHistory::DefaultByteLimit);
    // The later resets replaced only tiny menus, so the step holding the huge one still fits and
    // is the oldest that undo reaches.
    while (history.CanUndo())
        history.Undo();
    EXPECT_EQ(menu.Count(), 2) << "the huge menu before the new one is still there";
}

} // namespace
