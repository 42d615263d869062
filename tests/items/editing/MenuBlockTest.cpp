// The editor's commands over several items, sections and the clipboard, each against the
// same edits made one item at a time, byte for byte.
#include "ClipboardText.h"
#include "MenuEditor.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using zorvik::MenuEditor;

std::unique_ptr<MenuEditor> MakeEditor()
{
    return std::make_unique<MenuEditor>(zorvik::KeptMenus(::testing::TempDir() + "kept"));
}

// Items "I0".."I{count-1}", every fifth one indented, so that indent steps show in the bytes.
std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> captions;
    for (int k = 0; k < count; ++k)
        captions.push_back(
            std::string(k % 5 == 4 ? zorvik::IndentUnit : "") + "I" + std::to_string(k));
    return captions;
}

// Takes only the first Count() entries, since the caption table can be longer than the menu.
std::vector<std::string> CaptionsOf(const MenuEditor& editor)
{
    const zorvik::Menu& menu = editor.Items();
    return { menu.Tables().Captions.begin(), menu.Tables().Captions.begin() + menu.Count() };
}

// Fills the menu directly and then clears the history, so that the first Undo in a test takes back
// the test's own command and not the loading.
void Load(MenuEditor& editor, const std::vector<std::string>& captions, int selectedNo)
{
    testfiles::FillMenu(editor.Items(), captions, selectedNo);
    editor.History().Clear();
    editor.ShowWholeMenu();
}

// The rows of [first, end): Range(10, 13) gives 10, 11, 12. The end must not lie before first, as
// the difference becomes an unsigned size.
std::vector<int> Range(int first, int end)
{
    std::vector<int> rows(std::size_t(end - first));
    std::iota(rows.begin(), rows.end(), first);
    return rows;
}

// --- Several items against one at a time ------------------------------------------------

enum class Block { Delete, Up, Down, Indent, Outdent };

// Rows count from 0 and must ascend without repeats, because OneAtATime reads runs at the ends out
// of their positions. selectedNo counts from 1, with 0 for no mark: selectedNo 9 marks row 8.
struct BlockCase {
    const char* name;
    int count;
    int selectedNo;
    std::vector<int> rows;
    Block command;
};

// The block command's rule, made of the one-item commands: rows from the last for a
// deletion and a move down, from the first for a move up; a run at the end it moves towards
// stays where it is.
void OneAtATime(MenuEditor& editor, const BlockCase& c)
{
    std::vector<int> rows = c.rows;
    switch (c.command) {
    case Block::Delete:
        // From the last, so that a deletion does not shift the rows still to be deleted: { 3, 8,
        // 9, 15 } goes as 15, 9, 8, 3.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            editor.Delete(*row);
        break;
    case Block::Up:
        // A row equal to its position in the list belongs to a run at the top. Of { 0, 1, 5, 6, 10
        // } the rows 0 and 1 stay, and 5, 6, 10 go to 4, 5, 9.
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (rows[k] != int(k))
                editor.MoveUp(rows[k]);
        break;
    case Block::Down:
        // The same rule mirrored, with k counted from the bottom. With 20 items and { 2, 3, 11,
        // 12, 18, 19 }, rows 19 and 18 equal 19 - k and stay; 12 is compared with 17 and moves,
        // and so do the rest.
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const int row = rows[rows.size() - 1 - k];
            if (row != c.count - 1 - int(k))
                editor.MoveDown(row);
        }
        break;
    case Block::Indent:
    case Block::Outdent:
        // Indenting renumbers no rows, so the order does not matter here.
        for (const int row : rows) {
            editor.ChooseRow(row);
            c.command == Block::Indent ? editor.Indent(row) : editor.Outdent(row);
        }
        break;
    }
}

class BlockTest : public ::testing::TestWithParam<BlockCase> { };

// Two editors get the same menu; one runs the block command, the other the one-item commands, and
// the second one's text is the expected result. A change to a one-item command therefore changes
// what is expected here too.
TEST_P(BlockTest, OneStepDoesWhatTheItemsOneAtATimeWould)
{
    const BlockCase& c = GetParam();
    auto block = MakeEditor();
    auto single = MakeEditor();
    Load(*block, Numbered(c.count), c.selectedNo);
    Load(*single, Numbered(c.count), c.selectedNo);
    const std::string before = block->Items().Text();
    // The middle of the list, so that the current row is not simply the first chosen one: { 3, 8,
    // 9, 15 } gives row 9. The list must not be empty.
    const int current = c.rows[c.rows.size() / 2];
    block->ChooseRows(current, c.rows);
    switch (c.command) {
    case Block::Delete:
        block->DeleteRows(current, c.rows);
        break;
    case Block::Up:
        block->MoveRowsUp(current, c.rows);
        break;
    case Block::Down:
        block->MoveRowsDown(current, c.rows);
        break;
    case Block::Indent:
        block->IndentRows(current, c.rows);
        break;
    case Block::Outdent:
        block->OutdentRows(current, c.rows);
        break;
    }
    OneAtATime(*single, c);
    const std::string after = single->Items().Text();
    EXPECT_EQ(block->Items().Text(), after);

    // The moved items stay chosen, the current one among them and in the fields.
    const zorvik::EditorView& view = block->View();
    // Deleted rows leave nothing to choose, so the view ends with no current row (-1) rather than
    // with a neighbour.
    if (c.command == Block::Delete) {
        EXPECT_EQ(view.currentRow, -1);
        EXPECT_TRUE(view.selectedRows.empty());
    } else {
        ASSERT_EQ(view.selectedRows.size(), c.rows.size());
        // The current row may have a new number after a move, so it is looked up among the chosen
        // rows instead of being compared with the old one.
        EXPECT_NE(std::find(view.selectedRows.begin(), view.selectedRows.end(), view.currentRow),
            view.selectedRows.end());
        EXPECT_EQ(
            view.fields.caption, block->Items().Tables().Captions[std::size_t(view.currentRow)]);
    }

    // One step, both ways, the chosen rows with it.
    block->Undo();
    // A single Undo must bring back the whole starting text, which fails if the block were
    // recorded row by row. Where every row stays, as in UpFirstRowsStay, before and after are the
    // same text.
    EXPECT_EQ(block->Items().Text(), before);
    EXPECT_EQ(block->View().selectedRows, c.rows);
    block->Redo();
    EXPECT_EQ(block->Items().Text(), after);
    // Nothing left to redo after one Redo: the command had no second step behind it.
    EXPECT_FALSE(block->History().CanRedo());
}

// The cases put the mark inside, beside and away from the chosen rows, and go up to the limit of
// 1000 items. In UpLastRowsPastTheMark the mark is on row 16; rows 17 to 19 move to 16 to 18, so
// the marked item ends on row 19. In OutdentOnlyTheIndented, Numbered gives an indent to rows 4, 9
// and 14 only, so 3 and 5 have none to lose.
const BlockCase BlockCases[] = {
    { "DeleteFirstRows", 20, 2, { 0, 1, 2 }, Block::Delete },
    { "DeleteLastRowsWithTheMark", 20, 20, { 17, 18, 19 }, Block::Delete },
    { "DeleteScatteredWithTheMark", 20, 9, { 3, 8, 9, 15 }, Block::Delete },
    { "DeleteTheWholeList", 12, 5, Range(0, 12), Block::Delete },
    { "DeleteAtTheLimit", 1000, 999, { 0, 500, 998, 999 }, Block::Delete },
    { "UpFirstRowsStay", 20, 2, { 0, 1, 2 }, Block::Up },
    { "UpFirstRowsStayTheRestGoes", 20, 6, { 0, 1, 5, 6, 10 }, Block::Up },
    { "UpLastRowsPastTheMark", 20, 17, { 17, 18, 19 }, Block::Up },
    { "UpBlockHoldingTheMark", 20, 9, { 7, 8, 9, 10 }, Block::Up },
    { "UpTheWholeList", 12, 5, Range(0, 12), Block::Up },
    { "UpAHundredAt999", 999, 450, Range(400, 500), Block::Up },
    { "DownLastRowsStay", 20, 19, { 17, 18, 19 }, Block::Down },
    { "DownFirstRowsPastTheMark", 20, 4, { 0, 1, 2 }, Block::Down },
    { "DownScatteredWithTheMark", 20, 12, { 2, 3, 11, 12, 18, 19 }, Block::Down },
    { "DownAtTheLimit", 1000, 1000, { 997, 998, 999 }, Block::Down },
    { "IndentScattered", 20, 0, { 1, 4, 5, 9 }, Block::Indent },
    { "IndentTheWholeList", 12, 1, Range(0, 12), Block::Indent },
    { "OutdentOnlyTheIndented", 20, 5, { 3, 4, 5, 9, 14 }, Block::Outdent },
    { "IndentAtTheLimit", 1000, 1, { 0, 998, 999 }, Block::Indent },
};

// The case's name becomes part of the test's name, so it must be unique and made of characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(MenuBlock, BlockTest, ::testing::ValuesIn(BlockCases),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MenuBlock, ADroppedBlockLandsTogetherInItsOrderWithTheMark)
{
    struct Case {
        std::vector<int> rows;
        int current, before;
        std::vector<int> order; // the items, by their first rows, after the drop
        int firstDropped;
    };
    // The row before is counted in the list as it was before the drop, so the block lands at
    // before less the chosen rows above it. Rows 1 and 3 dropped before 6 start at 6 - 2 = 4. In
    // the last case the target 3 lies inside the block, with only row 2 above it, and the block
    // starts at 3 - 1 = 2: nothing moves.
    const Case cases[] = {
        { { 1, 3 }, 3, 6, { 0, 2, 4, 5, 1, 3, 6, 7 }, 4 },
        { { 5, 7 }, 5, 0, { 5, 7, 0, 1, 2, 3, 4, 6 }, 0 },
        { { 2, 3, 4 }, 2, 8, { 0, 1, 5, 6, 7, 2, 3, 4 }, 5 },
        { { 2, 3, 4 }, 4, 3, { 0, 1, 2, 3, 4, 5, 6, 7 }, 2 },
    };
    for (const Case& c : cases) {
        auto editor = MakeEditor();
        const std::vector<std::string> captions = Numbered(8);
        Load(*editor, captions, 4);
        editor->DragRows(c.current, c.rows, c.before);
        std::vector<std::string> expected;
        for (const int row : c.order)
            expected.push_back(captions[std::size_t(row)]);
        EXPECT_EQ(CaptionsOf(*editor), expected) << c.before;
        // Number 4 marks row 3. It is dragged along in three cases and only pushed aside in the
        // second; either way the mark must still be on the same item.
        EXPECT_EQ(
            editor->Items().Tables().Captions[std::size_t(editor->Items().Tables().SelectedNo - 1)],
            captions[3]);
        EXPECT_EQ(editor->View().selectedRows,
            Range(c.firstDropped, c.firstDropped + int(c.rows.size())));
        // The item that was current before the drag is still the one in the fields, whatever its
        // new row.
        EXPECT_EQ(editor->View().fields.caption, captions[std::size_t(c.current)]);
    }
}

// --- Sections ---------------------------------------------------------------------------

// 12 sections of 25 items: a heading, and four sub-sections of a sub-heading and five items.
std::vector<std::string> Sections()
{
    const std::string unit(zorvik::IndentUnit);
    std::vector<std::string> captions;
    // Heading s is on row 25 * s, and its sub-heading g on row 25 * s + 1 + 6 * g. Row 63 is thus
    // S2.2, whose section is rows 63 to 68. The rows in the tests below rest on this.
    for (int s = 0; s < 12; ++s) {
        const std::string heading = "S" + std::to_string(s);
        captions.push_back(heading);
        for (int g = 0; g < 4; ++g) {
            captions.push_back(unit + heading + "." + std::to_string(g));
            for (int i = 0; i < 5; ++i)
                captions.push_back(
                    unit + unit + heading + "." + std::to_string(g) + "." + std::to_string(i));
        }
    }
    return captions;
}

// The captions with the stretch [first, end) put before the row before.
std::vector<std::string> Moved(std::vector<std::string> captions, int first, int end, int before)
{
    // before is a row of the list as it was, and must be below first or at least end, as
    // std::rotate gets no valid range otherwise. Moved(menu, 25, 50, 110) puts the stretch on rows
    // 85 to 109.
    if (before < first)
        std::rotate(captions.begin() + before, captions.begin() + first, captions.begin() + end);
    else
        std::rotate(captions.begin() + first, captions.begin() + end, captions.begin() + before);
    return captions;
}

TEST(MenuBlock, SectionsMoveWholePastTheirNeighboursOfTheSameDepth)
{
    const std::vector<std::string> menu = Sections();
    // The cases below name rows by number, so a change in the shape of Sections() should stop the
    // test here.
    ASSERT_EQ(menu.size(), 300u);
    struct Case {
        const char* name;
        bool down;
        int row;
        std::vector<std::string> expected; // the same as menu when nothing moves
        int newRow;
    };
    // A move down is written as the next section moving up: for row 75, rows 100 to 124 go before
    // 75, and the heading ends on row 100. Sub-sections change places only under their own
    // heading: S2's are on rows 51, 57, 63 and 69, so 51 has nowhere to go up and 69 nowhere to go
    // down.
    const Case cases[] = {
        { "SectionDown", true, 75, Moved(menu, 100, 125, 75), 100 },
        { "SectionUp", false, 75, Moved(menu, 75, 100, 50), 50 },
        { "LastSectionUp", false, 275, Moved(menu, 275, 300, 250), 250 },
        { "SubSectionUp", false, 63, Moved(menu, 63, 69, 57), 57 },
        { "SubSectionDown", true, 57, Moved(menu, 63, 69, 57), 63 },
        { "FirstSectionStaysUp", false, 0, menu, 0 },
        { "LastSectionStaysDown", true, 275, menu, 275 },
        { "FirstSubSectionStaysUnderItsHeading", false, 51, menu, 51 },
        { "LastSubSectionStaysUnderItsHeading", true, 69, menu, 69 },
        { "AnItemPastItsSibling", true, 52, Moved(menu, 53, 54, 52), 53 },
    };
    for (const Case& c : cases) {
        auto editor = MakeEditor();
        // The mark on an item inside the section moved, to be carried along.
        Load(*editor, menu, c.row + 2);
        const std::string before = editor->Items().Text();
        editor->ChooseRow(c.row);
        c.down ? editor->MoveSectionDown(c.row) : editor->MoveSectionUp(c.row);
        EXPECT_EQ(CaptionsOf(*editor), c.expected) << c.name;
        EXPECT_EQ(editor->View().currentRow, c.newRow) << c.name;
        // Number c.row + 2 is row c.row + 1. In AnItemPastItsSibling that is the sibling passed,
        // not the item moved, and the mark has to follow it as well.
        EXPECT_EQ(
            editor->Items().Tables().Captions[std::size_t(editor->Items().Tables().SelectedNo - 1)],
            menu[std::size_t(c.row + 1)])
            << c.name;
        if (c.expected != menu) {
            editor->Undo();
            EXPECT_EQ(editor->Items().Text(), before) << c.name;
        }
    }
}

// Moving far is one command: to the top, to the bottom, to a place; one item that heads a
// section brings its section. Each as one step.
TEST(MenuBlock, ItemsAndSectionsMoveToTheTopTheBottomOrAPlaceInOneStep)
{
    const std::vector<std::string> menu = Sections();
    std::vector<std::string> twoToTheEnd = menu;
    // Row 10 goes first, because erasing row 3 would shift it to 9. Both are then added in menu
    // order, although the case lists them as { 10, 3 }.
    twoToTheEnd.erase(twoToTheEnd.begin() + 10);
    twoToTheEnd.erase(twoToTheEnd.begin() + 3);
    twoToTheEnd.push_back(menu[3]);
    twoToTheEnd.push_back(menu[10]);
    // place is a row in the numbering before the move. 300, one past the last row, is the bottom,
    // and a larger number such as 1000 means the bottom too.
    const struct {
        const char* name;
        std::vector<int> rows;
        int place;
        std::vector<std::string> expected;
    } cases[] = {
        { "SectionToTheTop", { 75 }, 0, Moved(menu, 75, 100, 0) },
        { "SectionToTheBottom", { 75 }, 300, Moved(menu, 75, 100, 300) },
        { "SectionToAPlace", { 75 }, 25, Moved(menu, 75, 100, 25) },
        { "SubSectionToAPlaceInsideAnother", { 51 }, 2, Moved(menu, 51, 57, 2) },
        { "AnItemToTheTop", { 52 }, 0, Moved(menu, 52, 53, 0) },
        { "AnItemToTheBottom", { 52 }, 1000, Moved(menu, 52, 53, 300) },
        { "SeveralToTheBottomInTheirOrder", { 10, 3 }, 1000, twoToTheEnd },
        { "WhereItStands", { 75 }, 75, menu },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = MakeEditor();
        Load(*editor, menu, 0);
        const std::string before = editor->Items().Text();
        // The first listed row serves as the current one, which in the { 10, 3 } case is not the
        // topmost.
        editor->MoveRowsTo(c.rows.front(), c.rows, c.place);
        EXPECT_EQ(CaptionsOf(*editor), c.expected);
        if (c.expected != menu) {
            editor->Undo();
            EXPECT_EQ(editor->Items().Text(), before);
        }
    }
}

TEST(MenuBlock, ASectionIsDraggedAndIndentedWhole)
{
    const std::vector<std::string> menu = Sections();
    auto editor = MakeEditor();
    Load(*editor, menu, 1);
    // SectionEnd gives the row after the section's last one: heading 25 reaches to 50, sub-heading
    // 26 with its five items to 32, and an item with nothing under it only to the next row.
    EXPECT_EQ(editor->SectionEnd(25), 50);
    EXPECT_EQ(editor->SectionEnd(26), 32);
    EXPECT_EQ(editor->SectionEnd(27), 28);

    editor->DragSection(25, 110);
    EXPECT_EQ(CaptionsOf(*editor), Moved(menu, 25, 50, 110));
    // The 25 rows taken out lie above the target, so the heading lands on 110 - 25 = 85.
    EXPECT_EQ(editor->View().currentRow, 85);
    editor->Undo();
    // Dropped inside itself or right after itself: nothing moves, no step.
    for (const int before : { 25, 30, 50 }) {
        editor->DragSection(25, before);
        EXPECT_EQ(CaptionsOf(*editor), menu);
    }
    // The drag undone above can still be redone. A new step would have dropped it, so this shows
    // that the three idle drops recorded none.
    EXPECT_TRUE(editor->History().CanRedo());

    const std::string unit(zorvik::IndentUnit);
    editor->ChooseRow(26);
    editor->IndentSection(26);
    std::vector<std::string> indented = menu;
    for (int row = 26; row < 32; ++row)
        indented[std::size_t(row)] = unit + indented[std::size_t(row)];
    EXPECT_EQ(CaptionsOf(*editor), indented);
    EXPECT_EQ(editor->View().fields.caption, indented[26]);
    // The first outdent takes back the indent just made, the second removes one of the menu's own.
    // The sub-heading ends with no indent and its five items with one, so the section keeps its
    // inner shape.
    editor->OutdentSection(26);
    editor->OutdentSection(26);
    std::vector<std::string> outdented = menu;
    for (int row = 26; row < 32; ++row)
        outdented[std::size_t(row)].erase(0, unit.size());
    EXPECT_EQ(CaptionsOf(*editor), outdented);
    // A heading without an indent has none to lose: its section stays.
    editor->OutdentSection(25);
    EXPECT_EQ(CaptionsOf(*editor), outdented);
    // Three steps are to be taken back: one indent and two outdents. Had the idle outdent of row
    // 25 recorded a step, three would not reach the starting menu.
    editor->Undo();
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(CaptionsOf(*editor), menu);
}

// --- Clipboard --------------------------------------------------------------------------

TEST(MenuBlock, ClipboardTextIsTheMenusOwnLinesInUtf8)
{
    auto editor = MakeEditor();
    // The captions go in as Windows-1251 bytes and come out as UTF-8: the no-break space A0
    // becomes C2 A0. An apostrophe is written as \' because the line is a JavaScript string in
    // single quotes.
    Load(*editor, { "\xC3\xEB\xE0\xE2\xED\xE0\xFF", "\xA0\x20\xA0\x20It's", "C" }, 2);
    EXPECT_EQ(editor->CopyRows(1, { 0, 1 }),
        "document.writeln('<option value=\""
        "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xBD\xD0\xB0\xD1\x8F.htm\">"
        "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xBD\xD0\xB0\xD1\x8F</option>');\n"
        "document.writeln('<option selected value=\"\xC2\xA0 \xC2\xA0 It\\'s.htm\">"
        "\xC2\xA0 \xC2\xA0 It\\'s</option>');\n");
    // With no rows chosen, the current row alone is copied.
    EXPECT_EQ(editor->CopyRows(2, {}), "document.writeln('<option value=\"C.htm\">C</option>');\n");
}

TEST(MenuBlock, PastedTextGivesItemsByItsKind)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<std::string>> items; // caption, link, "*" when marked
    };
    // In script lines, lines without an item are passed over, and &quot; and \' are decoded while
    // &amp; stays as written. In other text only the first tab parts caption from link, so
    // "two.htm", a tab and "more" are one link; blank lines give no item, and a CR without LF does
    // not end a line.
    const Case cases[] = {
        { "ScriptLinesAmongOthers",
            "// menu\r\ndocument.writeln('<option value=\"a.htm\">A &amp; &quot;B&quot;</option>');"
            "\r\nfunction f() {}\r\ndocument.writeln('<option selected "
            "value=\"it\\'s.htm\">It\\'s</option>');\r\n",
            { { "A &amp; \"B\"", "a.htm", "" }, { "It's", "it's.htm", "*" } } },
        { "CaptionTabLink", "One\tone.htm\n\nTwo\ttwo.htm\tmore\n  \nThree\t\n",
            { { "One", "one.htm", "" }, { "Two", "two.htm\tmore", "" }, { "Three", "", "" } } },
        { "PlainLines", "One\r\n\xC2\xA0 \xC2\xA0 Two\r\nThree",
            { { "One", "", "" }, { "\xC2\xA0 \xC2\xA0 Two", "", "" }, { "Three", "", "" } } },
        // Text from another program is text: its markup shows as it reads, and a quote in a
        // link stays a quote for the save to write safely.
        { "TextIsNoMarkup", "<script>alert(1)</script>\nTom & \"Jerry\"\ta\"b.htm>\nCR\rinside",
            { { "&lt;script&gt;alert(1)&lt;/script&gt;", "", "" },
                { "Tom &amp; \"Jerry\"", "a\"b.htm>", "" }, { "CR\rinside", "", "" } } },
        { "Nothing", "\n \n", {} },
    };
    for (const Case& c : cases) {
        // Turned into plain strings so that a failed comparison prints readable items.
        std::vector<std::vector<std::string>> items;
        for (const zorvik::ClipItem& item : zorvik::ItemsFromText(c.text))
            items.push_back({ item.caption, item.link, item.selected ? "*" : "" });
        EXPECT_EQ(items, c.items) << c.name;
    }
}

TEST(MenuBlock, CopyAndPasteIntoAnEmptyMenuGiveTheSameBytes)
{
    for (const auto encoding : { zorvik::MenuEncoding::Windows1251, zorvik::MenuEncoding::Utf8 }) {
        auto from = MakeEditor();
        auto to = MakeEditor();
        Load(*from, Numbered(40), 7);
        Load(*to, {}, 0);
        from->Items().Convert(encoding);
        to->Items().Convert(encoding);
        // Quotes check that what copying escapes, pasting restores. The cup is typed only in the
        // UTF-8 round, as Windows-1251 has no such character.
        from->TypeCaption(
            3, encoding == zorvik::MenuEncoding::Utf8 ? "Чай ☕ «x» 'y'" : "Чай «x» 'y'");
        // The empty menu has no current row, hence -1.
        const MenuEditor::PasteResult pasted = to->Paste(-1, from->CopyRows(0, Range(0, 40)));
        EXPECT_EQ(pasted.pasted, 40);
        EXPECT_TRUE(pasted.refusal.empty());
        EXPECT_EQ(to->Items().Text(), from->Items().Text());
        EXPECT_EQ(to->View().selectedRows, Range(0, 40));
        // Forty pasted items are one step: a single Undo empties the menu again.
        to->Undo();
        EXPECT_EQ(to->Items().Count(), 0);
    }
}

TEST(MenuBlock, PasteGoesAfterTheCurrentRowAndLeavesTheMarkWhereItIs)
{
    auto editor = MakeEditor();
    Load(*editor, { "A", "B", "C" }, 3);
    const auto pasted = editor->Paste(0,
        "document.writeln('<option selected value=\"x.htm\">X</option>');\n"
        "document.writeln('<option value=\"y.htm\">Y</option>');\n");
    EXPECT_EQ(pasted.pasted, 2);
    EXPECT_EQ(CaptionsOf(*editor), (std::vector<std::string> { "A", "X", "Y", "B", "C" }));
    // C was number 3 and is pushed down by two. The pasted X comes with a mark of its own, which
    // gives way to the one the menu already has.
    EXPECT_EQ(editor->Items().Tables().SelectedNo, 5);
    // Links are indexed by item number, from 1, while captions are indexed by row, from 0:
    // Links[3] belongs to Captions[2], the pasted Y.
    EXPECT_EQ(editor->Items().Tables().Links[3], "y.htm");
    EXPECT_EQ(editor->View().currentRow, 1);
    EXPECT_EQ(editor->View().fields.caption, "X");
}

TEST(MenuBlock, APasteTheEncodingCannotHoldIsRefusedWhole)
{
    auto editor = MakeEditor();
    Load(*editor, { "A", "B" }, 1);
    const std::string before = editor->Items().Text();
    // Only the second item's link holds a character the menu's encoding lacks, yet One and Three
    // are not pasted either. The refusal names the character and counts the items of the pasted
    // text from 1.
    const auto pasted = editor->Paste(0, "One\nTwo\tcup-\xE2\x98\x95.htm\nThree\n");
    EXPECT_EQ(pasted.pasted, 0);
    EXPECT_NE(pasted.refusal.find("«☕» (U+2615)"), std::string::npos) << pasted.refusal;
    EXPECT_NE(pasted.refusal.find("элемент 2"), std::string::npos) << pasted.refusal;
    EXPECT_EQ(editor->Items().Text(), before);
    // A refused paste must leave no step, or the next Undo would seem to do nothing.
    EXPECT_FALSE(editor->History().CanUndo());
}

TEST(MenuBlock, CutIsOneStepAndPasteStopsAtTheLimit)
{
    auto editor = MakeEditor();
    Load(*editor, Numbered(300), 1);
    const std::string before = editor->Items().Text();
    const std::string cut = editor->CutRows(10, Range(10, 20));
    EXPECT_EQ(editor->Items().Count(), 290);
    editor->Undo();
    EXPECT_EQ(editor->Items().Text(), before);
    // After the Undo the same rows are back, so copying them shows that a cut hands out the same
    // text as a copy.
    EXPECT_EQ(cut, editor->CopyRows(10, Range(10, 20)));

    std::string thousand;
    for (int k = 0; k < 1000; ++k)
        thousand += "P" + std::to_string(k) + "\tp.htm\n";
    const auto pasted = editor->Paste(299, thousand);
    // 300 items leave room for 700 of the 1000. The first ones are taken, after row 299, so the
    // last row, 999, holds P699 and the other 300 are counted in leftOut.
    EXPECT_EQ(pasted.pasted, 700);
    EXPECT_EQ(pasted.leftOut, 300);
    EXPECT_EQ(editor->Items().Count(), zorvik::MaxItems);
    EXPECT_EQ(editor->Items().Tables().Captions[999], "P699");
    editor->Undo();
    EXPECT_EQ(editor->Items().Text(), before);
    // A full menu takes nothing, and says how much it left out.
    editor->Redo();
    // Redo has filled the menu to the limit again, so not even one item fits.
    const auto none = editor->Paste(5, "Q\n");
    EXPECT_EQ(none.pasted, 0);
    EXPECT_EQ(none.leftOut, 1);
}

} // namespace
