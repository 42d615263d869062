// Several rows chosen in the item list, sections and the clipboard, through the window's keys,
// menus and drops.
#include "ErrorDisplay.h"
#include "FindBar.h"
#include "ListBox.h"
#include "MenuEditor.h"
#include "MenuHistory.h"
#include "QtPrinters.h"
#include "Unit1.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace zorvik::ui;
using namespace zorvik::ui::windowtest;
using namespace Qt::StringLiterals;

namespace {

// One level of depth in these tests: no-break space, space, no-break space, space. A caption with
// this put in front twice is two levels deep, and a row counts as part of the section headed by
// the nearest shallower row above it.
const QString Indent = QStringLiteral("\u00A0 \u00A0 ");

// One window over its own editor.
struct Window {
    // Declared before the form because the form is built on a reference to it. Members are
    // destroyed in reverse order, so the form goes first and never outlives its editor.
    zorvik::MenuEditor editor;
    TForm1 form { editor };

    // Replaces the items, then clears the history so that the loaded list is the earliest state
    // Undo can reach; the checks that nothing is left to undo depend on this. The lists on the
    // form are filled last, from the finished items. selectedNo counts from 1, so 5 marks the item
    // in row 4.
    void Load(const std::vector<QString>& captions, int selectedNo)
    {
        PutItems(editor.Items(), PagesOf(captions), selectedNo);
        editor.History().Clear();
        form.FromArrayToLists();
    }
    // Reads the list box and not the editor's tables, so a comparison with it also proves that the
    // window was redrawn after a command.
    std::vector<QString> Rows() const
    {
        std::vector<QString> rows;
        for (int row = 0; row < form.lbxList->count(); ++row)
            rows.push_back(form.lbxList->ItemText(row));
        return rows;
    }
    // Puts the focus on the list before the key is sent, because the same key can mean something
    // else in a text field: Ctrl+C copies items here, but selected text there.
    void Key(QKeyCombination key)
    {
        form.lbxList->setFocus();
        QTest::keyClick(form.lbxList, key.key(), key.keyboardModifiers());
    }
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        const QModelIndex index = form.lbxList->model()->index(row, 0);
        // The click goes to a point in the viewport's coordinates, so the row must be in view
        // first. Without scrolling, the middle of row 299 in a list of 300 would lie outside the
        // viewport and the click would miss it.
        form.lbxList->scrollTo(index);
        QTest::mouseClick(form.lbxList->viewport(), Qt::LeftButton, modifiers,
            form.lbxList->visualRect(index).center());
    }
};

// Gives each test a shown, active window in a temporary folder and collects the texts of messages
// instead of showing them. The current folder and the message sink belong to the whole process, so
// TearDown has to put both back for the tests that follow.
class BlockWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = QDir::currentPath();
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(QDir::setCurrent(QFileInfo(m_temp.path()).canonicalFilePath()));
        ErrorDisplay::SetSink(
            [this](const ErrorDisplay::Message& m) { messages.push_back(m.text); });
        window = std::make_unique<Window>();
        ASSERT_NO_FATAL_FAILURE(ShowActive(window->form));
    }

    // The window goes first, while the sink still collects whatever closing it may report. The
    // sink captures this fixture, so it must be removed before the fixture dies, and the old
    // folder is restored before m_temp deletes the temporary one.
    void TearDown() override
    {
        window.reset();
        ErrorDisplay::SetSink({});
        QDir::setCurrent(m_oldDir);
    }

    // Each caption is the number of the row it starts in, so a caption read later tells which row
    // it came from.
    static std::vector<QString> Numbered(int count)
    {
        std::vector<QString> captions;
        for (int k = 0; k < count; ++k)
            captions.push_back(QString::number(k));
        return captions;
    }

    // The end is not included: Range(2, 6) gives 2, 3, 4, 5. end must not be below first, or the
    // difference turns into a huge unsigned size.
    static std::vector<int> Range(int first, int end)
    {
        std::vector<int> rows(std::size_t(end - first));
        std::iota(rows.begin(), rows.end(), first);
        return rows;
    }

    QString m_oldDir;
    QTemporaryDir m_temp;
    std::vector<QString> messages;
    // Held by pointer so that SetUp can build it after the folder and the sink are in place, and
    // TearDown can destroy it before they are undone.
    std::unique_ptr<Window> window;
};

TEST_F(BlockWindowTest, ClicksAndKeysChooseSeveralRowsAndTheFieldsShowTheCurrentOne)
{
    Window& w = *window;
    w.Load(Numbered(10), 1);
    ListBox* list = w.form.lbxList;
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<int> rows;
        int current;
    };
    // Each step starts from what the one before it left, so the order matters. Ctrl+A, for
    // example, chooses all ten rows but leaves row 7 current, which is why Down then chooses row 8
    // alone.
    const Step steps[] = {
        { "click", [&] { w.ClickRow(2); }, { 2 }, 2 },
        { "Shift+click", [&] { w.ClickRow(5, Qt::ShiftModifier); }, Range(2, 6), 5 },
        { "Ctrl+click", [&] { w.ClickRow(8, Qt::ControlModifier); }, { 2, 3, 4, 5, 8 }, 8 },
        // Without its current row, the first chosen row is current.
        { "Ctrl+click again", [&] { w.ClickRow(8, Qt::ControlModifier); }, Range(2, 6), 2 },
        { "click", [&] { w.ClickRow(6); }, { 6 }, 6 },
        { "Shift+Down", [&] { w.Key(Qt::SHIFT | Qt::Key_Down); }, { 6, 7 }, 7 },
        { "Shift+Down", [&] { w.Key(Qt::SHIFT | Qt::Key_Down); }, { 6, 7, 8 }, 8 },
        { "Shift+Up", [&] { w.Key(Qt::SHIFT | Qt::Key_Up); }, { 6, 7 }, 7 },
        { "Ctrl+A", [&] { w.Key(Qt::CTRL | Qt::Key_A); }, Range(0, 10), 7 },
        { "Down", [&] { w.Key(QKeyCombination(Qt::Key_Down)); }, { 8 }, 8 },
        // The last chosen row stays chosen, as it does alone.
        { "Ctrl+click the only row", [&] { w.ClickRow(8, Qt::ControlModifier); }, { 8 }, 8 },
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(list->SelectedRows(), step.rows) << step.name;
        // The editor chose what the list shows, and the fields show the current item.
        EXPECT_EQ(w.editor.View().selectedRows, step.rows) << step.name;
        const int current = w.editor.View().currentRow;
        EXPECT_EQ(w.form.ediCaption->text(), QString::number(current)) << step.name;
        // With a single row chosen, the comparison of the rows has already settled which one it
        // is; only a larger choice needs its current row checked separately.
        if (step.rows.size() > 1) {
            EXPECT_EQ(current, step.current) << step.name;
        }
    }
    // Choosing rows is no edit: refilling the fields at every step must not leave anything to
    // undo.
    EXPECT_FALSE(w.editor.History().CanUndo());
    EXPECT_TRUE(messages.empty());
}

// Presses each key in the window and makes the matching editor call on a second, identical window,
// then compares the two. What the call itself does to the items is not checked here, only that the
// key does the same and can be undone in one step.
TEST_F(BlockWindowTest, EachItemKeyActsOnEveryChosenRowAsOneStep)
{
    struct Case {
        const char* name;
        QKeyCombination key;
        // The editor call the key must equal, given the current row and then all chosen rows.
        std::function<void(zorvik::MenuEditor&, int, std::vector<int>)> same;
    };
    const Case cases[] = {
        { "Delete", QKeyCombination(Qt::Key_Delete),
            [](auto& e, int c, auto rows) { e.DeleteRows(c, rows); } },
        { "AltUp", Qt::ALT | Qt::Key_Up, [](auto& e, int c, auto rows) { e.MoveRowsUp(c, rows); } },
        { "AltDown", Qt::ALT | Qt::Key_Down,
            [](auto& e, int c, auto rows) { e.MoveRowsDown(c, rows); } },
        { "AltRight", Qt::ALT | Qt::Key_Right,
            [](auto& e, int c, auto rows) { e.IndentRows(c, rows); } },
        { "AltLeft", Qt::ALT | Qt::Key_Left,
            [](auto& e, int c, auto rows) { e.OutdentRows(c, rows); } },
    };
    std::vector<QString> captions = Numbered(12);
    // Every row starts one level deep, so that Alt+Left has an indent to take away.
    for (QString& caption : captions)
        caption.prepend(Indent);
    // A run of rows and a separate one, so that a command that handled only the run, or only the
    // current row 9, would show up as a difference.
    const std::vector<int> chosen { 3, 4, 5, 9 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window& w = *window;
        // The same window serves all cases. Loading again clears the steps of the case before,
        // without which the final CanUndo check would say nothing about this key.
        w.Load(captions, 5);
        Window twin;
        twin.Load(captions, 5);
        w.ClickRow(3);
        w.ClickRow(5, Qt::ShiftModifier);
        w.ClickRow(9, Qt::ControlModifier);
        ASSERT_EQ(w.form.lbxList->SelectedRows(), chosen);
        const std::string before = w.editor.Items().Text();

        w.Key(c.key);
        // The twin is never shown and gets no clicks, so it is given the same choice directly. Its
        // list is read further down without an explicit refresh, so the form has to follow its
        // editor by itself.
        twin.editor.ChooseRows(9, chosen);
        c.same(twin.editor, 9, chosen);
        EXPECT_EQ(w.editor.Items().Text(), twin.editor.Items().Text());
        EXPECT_EQ(w.form.lbxList->SelectedRows(), twin.editor.View().selectedRows);
        EXPECT_EQ(w.Rows(), twin.Rows());
        EXPECT_TRUE(w.form.lbxList->hasFocus());

        // A single undo must bring back both the texts and the chosen rows, and leave the history
        // empty. If the key had acted on the four rows in separate steps, one of these checks
        // would fail.
        w.Key(Qt::CTRL | Qt::Key_Z);
        EXPECT_EQ(w.editor.Items().Text(), before);
        EXPECT_EQ(w.form.lbxList->SelectedRows(), chosen);
        EXPECT_FALSE(w.editor.History().CanUndo());
    }
    EXPECT_TRUE(messages.empty());
}

// Moving far: keys that window managers leave alone for the section moves, and the chosen
// item's section to the top, to the bottom and to a place.
TEST_F(BlockWindowTest, SectionsMoveFarOnKeysWindowManagersLeaveAlone)
{
    Window& w = *window;
    const std::vector<QString> menu { u"A"_s, Indent + u"a1"_s, u"B"_s, Indent + u"b1"_s, u"C"_s,
        u"D"_s };
    w.Load(menu, 0);
    // Builds the expected list from row numbers of the original menu: { 2, 3, 0, 1, 4, 5 } is B
    // with b1, then A with a1, then C and D.
    const auto rows = [&menu](std::initializer_list<int> order) {
        std::vector<QString> result;
        for (const int row : order)
            result.push_back(menu[std::size_t(row)]);
        return result;
    };
    w.ClickRow(2);
    w.Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Up);
    EXPECT_EQ(w.Rows(), rows({ 2, 3, 0, 1, 4, 5 }));
    w.Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Down);
    EXPECT_EQ(w.Rows(), menu);
    w.Key(Qt::ALT | Qt::Key_End);
    EXPECT_EQ(w.Rows(), rows({ 0, 1, 4, 5, 2, 3 }));
    EXPECT_EQ(w.form.ediCaption->text(), u"B"_s);
    w.Key(Qt::ALT | Qt::Key_Home);
    EXPECT_EQ(w.Rows(), rows({ 2, 3, 0, 1, 4, 5 }));
    // The answer must be in place before the key opens the dialog. It is offered the count of all
    // six items, and the place counts from 1: for 4, the section of B lands in row 3, behind A, a1
    // and C.
    w.form.MoveToDialog->AnswerNext([](int count) {
        EXPECT_EQ(count, 6);
        return std::optional<int>(4);
    });
    w.Key(Qt::CTRL | Qt::SHIFT | Qt::Key_G);
    EXPECT_EQ(w.Rows(), rows({ 0, 1, 4, 2, 3, 5 }));
    // Takes back only the move to a place, so the list returns to the order that Alt+Home left and
    // not to the original one.
    w.form.mniUndo->trigger();
    EXPECT_EQ(w.Rows(), rows({ 2, 3, 0, 1, 4, 5 }));
}

TEST_F(BlockWindowTest, SectionKeysAndADragOfASectionHeadMoveTheWholeSection)
{
    Window& w = *window;
    const std::vector<QString> menu { u"A"_s, Indent + u"a1"_s, Indent + u"a2"_s, u"B"_s,
        Indent + u"b1"_s, Indent + Indent + u"b11"_s, u"C"_s };
    // Number 5 marks b1 in row 4. When the section of B goes to the top, b1 comes to row 1 and the
    // number has to become 2.
    w.Load(menu, 5);
    const auto rows = [](std::initializer_list<int> order, const std::vector<QString>& from) {
        std::vector<QString> result;
        for (const int row : order)
            result.push_back(from[std::size_t(row)]);
        return result;
    };
    w.ClickRow(3);
    w.Key(Qt::ALT | Qt::SHIFT | Qt::Key_Up);
    EXPECT_EQ(w.Rows(), rows({ 3, 4, 5, 0, 1, 2, 6 }, menu));
    EXPECT_EQ(w.form.lbxList->ItemIndex(), 0);
    EXPECT_EQ(w.form.ediCaption->text(), u"B"_s);
    // The mark went with its item, b1.
    EXPECT_EQ(w.editor.Items().Tables().SelectedNo, 2);
    w.Key(Qt::ALT | Qt::SHIFT | Qt::Key_Down);
    EXPECT_EQ(w.Rows(), menu);
    w.Key(Qt::ALT | Qt::SHIFT | Qt::Key_Right);
    // The whole section sinks by one level, so the depths within it keep their differences: b11
    // goes from two indents to three.
    EXPECT_EQ(w.Rows(),
        (std::vector<QString> { u"A"_s, Indent + u"a1"_s, Indent + u"a2"_s, Indent + u"B"_s,
            Indent + Indent + u"b1"_s, Indent + Indent + Indent + u"b11"_s, u"C"_s }));
    w.Key(Qt::ALT | Qt::SHIFT | Qt::Key_Left);
    EXPECT_EQ(w.Rows(), menu);

    // Where a drop goes: before the row under the point's upper half, after it under the
    // lower half, at the end below the rows.
    ListBox* list = w.form.lbxList;
    const QRect row3 = list->visualRect(list->model()->index(3, 0));
    const QRect last = list->visualRect(list->model()->index(6, 0));
    // The result is the row to insert before, so the lower half of row 3 gives 4, and 7, the
    // number of rows, stands for the end of the list.
    EXPECT_EQ(list->DropBefore(row3.topLeft() + QPoint(2, 1)), 3);
    EXPECT_EQ(list->DropBefore(row3.bottomLeft() + QPoint(2, -1)), 4);
    EXPECT_EQ(list->DropBefore(last.bottomLeft() + QPoint(2, last.height())), 7);

    // Dropped at the end, B brings its section below C; with Shift it goes alone, and a row
    // that heads no section goes alone either way.
    const QPoint end = last.bottomLeft() + QPoint(2, last.height());
    const struct {
        int row;
        Qt::KeyboardModifiers modifiers;
        std::initializer_list<int> order;
    } drops[] = {
        { 3, Qt::NoModifier, { 0, 1, 2, 6, 3, 4, 5 } },
        { 3, Qt::ShiftModifier, { 0, 1, 2, 4, 5, 6, 3 } },
        { 1, Qt::NoModifier, { 0, 2, 3, 4, 5, 6, 1 } },
        { 1, Qt::ShiftModifier, { 0, 2, 3, 4, 5, 6, 1 } },
    };
    for (const auto& drop : drops) {
        // DropChosenRows moves whatever is chosen, so the row has to be clicked first. The undo at
        // the end of each round restores the order that the row numbers and the drop point, both
        // taken once, rely on.
        w.ClickRow(drop.row);
        list->DropChosenRows(end, drop.modifiers);
        EXPECT_EQ(w.Rows(), rows(drop.order, menu)) << drop.row << " " << drop.modifiers;
        EXPECT_EQ(w.form.ediCaption->text(), menu[std::size_t(drop.row)]);
        w.Key(Qt::CTRL | Qt::Key_Z);
        EXPECT_EQ(w.Rows(), menu);
    }
    // Chosen rows go together, with Shift or without.
    w.ClickRow(1);
    // b1 heads b11, yet b11 stays where it is: with several rows chosen only those rows move, and
    // they end up side by side in rows 5 and 6.
    w.ClickRow(4, Qt::ControlModifier);
    list->DropChosenRows(end, Qt::ShiftModifier);
    EXPECT_EQ(w.Rows(), rows({ 0, 2, 3, 5, 6, 1, 4 }, menu));
    EXPECT_EQ(w.form.lbxList->SelectedRows(), (std::vector<int> { 5, 6 }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(BlockWindowTest, ItemsGoBetweenTwoWindowsAndToPlainTextThroughTheClipboard)
{
    Window& from = *window;
    from.Load({ u"Главная"_s, Indent + u"Новости «сайта»"_s, u"Don't & more"_s, u"Цены"_s }, 2);
    // The apostrophes here and in a caption, and the ampersand, have a meaning of their own in
    // script or markup. The comparison after the paste shows that they survive the way through the
    // clipboard.
    from.editor.TypeLink(3, "price list.htm?a='1'");
    // The second window takes its commands from its menu: a key goes to the active window,
    // and which one that is is the window system's choice.
    Window to;
    to.form.show();

    from.Key(Qt::CTRL | Qt::Key_A);
    from.form.mniCopy->trigger();
    const QString copied = QApplication::clipboard()->text();
    // Four items make four lines, each closed by a line feed, so splitting leaves an empty fifth
    // part.
    EXPECT_EQ(copied.split(u'\n').size(), 5);
    EXPECT_TRUE(copied.startsWith(
        u"document.writeln('<option value=\"главная.htm\">Главная</option>');\n"_s));
    EXPECT_TRUE(copied.contains(u"<option selected value=\""_s));
    to.form.mniPaste->trigger();
    EXPECT_EQ(to.editor.Items().Text(), from.editor.Items().Text());
    EXPECT_EQ(to.form.lbxList->SelectedRows(), Range(0, 4));

    // Cut takes the chosen items out as one step; pasted after the current row they come back.
    from.ClickRow(1);
    from.ClickRow(2, Qt::ShiftModifier);
    from.form.mniCut->trigger();
    EXPECT_EQ(from.Rows(), (std::vector<QString> { u"Главная"_s, u"Цены"_s }));
    // After the cut, row 1 is "Цены", the last one, so the pasted items follow it in rows 2 and 3
    // instead of returning to their old places. The first of them becomes current.
    from.ClickRow(1);
    from.form.mniPaste->trigger();
    EXPECT_EQ(from.Rows(),
        (std::vector<QString> {
            u"Главная"_s, u"Цены"_s, Indent + u"Новости «сайта»"_s, u"Don't & more"_s }));
    EXPECT_EQ(from.form.ediCaption->text(), Indent + u"Новости «сайта»"_s);

    // Plain text from any editor: "caption TAB link" lines, or captions alone.
    QApplication::clipboard()->setText(u"Контакты\tcontacts.htm\r\nКарта\r\n"_s);
    to.ClickRow(0);
    to.form.mniPaste->trigger();
    EXPECT_EQ(to.Rows()[1], u"Контакты"_s);
    EXPECT_EQ(to.Rows()[2], u"Карта"_s);
    // Links count from 1 while rows count from 0, so Links[2] belongs to row 1. The line without a
    // TAB gives an item with an empty link.
    EXPECT_EQ(to.editor.Items().Tables().Links[2], "contacts.htm");
    EXPECT_EQ(to.editor.Items().Tables().Links[3], "");
    EXPECT_TRUE(messages.empty());
}

TEST_F(BlockWindowTest, TheTextFieldsKeepTheirOwnClipboardKeys)
{
    Window& w = *window;
    w.Load({ u"Главная"_s, u"Цены"_s, u"Карта"_s }, 1);
    w.Key(Qt::CTRL | Qt::Key_A);
    w.ClickRow(1);
    QLineEdit* caption = w.form.ediCaption;
    caption->setFocus();
    caption->selectAll();
    // The key is sent straight to the field, since Key would move the focus to the list. The
    // clipboard must then hold the bare caption, not the script line that copying the item would
    // give.
    QTest::keyClick(caption, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Цены"_s);
    // End drops the selection, so the paste adds to the caption instead of replacing it.
    QTest::keyClick(caption, Qt::Key_End);
    QTest::keyClick(caption, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.Rows(), (std::vector<QString> { u"Главная"_s, u"ЦеныЦены"_s, u"Карта"_s }));
    caption->selectAll();
    // Cutting all the text empties the caption but keeps the row; the item itself is not cut.
    QTest::keyClick(caption, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.Rows(), (std::vector<QString> { u"Главная"_s, QString(), u"Карта"_s }));
    EXPECT_EQ(QApplication::clipboard()->text(), u"ЦеныЦены"_s);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BlockWindowTest, APasteStopsAtTheLimitOrIsRefusedWithAMessage)
{
    Window& w = *window;
    w.Load(Numbered(300), 1);
    QString thousand;
    for (int k = 0; k < 1000; ++k)
        thousand += u"Пункт %1\tp.htm\n"_s.arg(k);
    QApplication::clipboard()->setText(thousand);
    // The paste goes in after the last row. With 300 of at most 1000 items present there is room
    // for 700, so 300 of the thousand lines are left out, and one undo removes all 700 again.
    w.ClickRow(299);
    w.Key(Qt::CTRL | Qt::Key_V);
    EXPECT_EQ(w.form.lbxList->count(), 1000);
    EXPECT_EQ(messages,
        (std::vector<QString> {
            u"В меню не больше 1000 элементов: вставлено 700, не вошло 300."_s }));
    w.Key(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(w.form.lbxList->count(), 300);

    messages.clear();
    const std::string before = w.editor.Items().Text();
    // A single character that the menu cannot take refuses the whole paste: the first line has
    // only Cyrillic letters, yet it is not inserted either. The message names the character and
    // its code.
    QApplication::clipboard()->setText(u"Чай\ntea.htm ☕\n"_s);
    w.Key(Qt::CTRL | Qt::Key_V);
    EXPECT_EQ(w.editor.Items().Text(), before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(u"«☕» (U+2615)"_s)) << messages[0].toStdString();
}

} // namespace
