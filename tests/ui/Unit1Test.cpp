/*
 * Drives the menu editor's main window the way a user would, with mouse clicks, keys, drags and
 * file dialogs, and checks the rows, the sample, the fields, the tables behind them and the saved
 * bytes. Most tests load captions into the menu, refresh the window, act on a control and compare
 * those views, because one edit has to reach all of them. Dialogs are answered in advance by
 * AnswerNext, or by a polling timer where a real one opens, since the call that shows a dialog
 * blocks until it closes. Messages land in a list that tests inspect instead of in boxes. Where a
 * key or a drag has to equal the buttons, a second window does the same steps with the buttons and
 * the two are compared. The remaining tests check the text rules of the error display and of the
 * dialog filters without a window.
 */
#include "Unit1.h"
#include "AnsiText.h"
#include "DirectoryListBox.h"
#include "ErrorDisplay.h"
#include "IoError.h"
#include "ItemTables.h"
#include "LinkPaths.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "MenuHistory.h"
#include "ModelTester.h"
#include "PathText.h"
#include "QtPrinters.h"
#include "SampleBox.h"
#include "ScriptSurvey.h"
#include "Settings.h"
#include "SpeedButton.h"
#include "Unit2.h"
#include "Version.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace zorvik::ui;
using namespace zorvik::ui::windowtest;
using namespace Qt::StringLiterals;

namespace {

using Button = SpeedButton* TForm1::*;
using Messages = std::vector<ErrorDisplay::Message>;

// What a row shows for an item added without a text of its own; in the saved file the same caption
// is zorvik::NewCaption, in the menu's code page.
const QString Placeholder = QStringLiteral("Новая строка");
// One indent step as the widgets show it: no-break space, space, twice.
const QString Indent = QStringLiteral("\u00A0 \u00A0 ");

// Russian words, as a real caption holds them, in the tables' code page.
std::string LongCaption(std::size_t bytes)
{
    // Eleven characters make eleven bytes here, one byte to a character, so cutting the result at
    // any byte cannot split a character.
    const std::string word = ToAnsi(QStringLiteral("Пункт меню "));
    std::string caption;
    // Whole words are added until the length is reached or passed, and the surplus is cut off: for
    // 25 bytes the loop stops at 33 and the resize leaves 25. A length of 0 skips the loop and
    // gives an empty caption.
    while (caption.size() < bytes)
        caption += word;
    caption.resize(bytes);
    return caption;
}

// What a command had set up in a file dialog when it was shown.
struct AskedDialog {
    // The values are copies, so a test can still compare them after the command has returned and
    // the dialog's fields have moved on.
    QString Title, Filter, InitialDir, FileName;
};

// Meant to be called from inside an AnswerNext handler, the moment at which the command has filled
// in the fields and the dialog has not yet given an answer.
AskedDialog Asked(const FileDialog& dialog)
{
    return { dialog.Title, dialog.Filter, dialog.InitialDir, dialog.FileName };
}

// Answers the file dialog that the next Execute shows, once it is up. The dialog comes up only
// after Execute has started its own event loop, so this polls for it; a dialog that never comes
// is a failure instead of a wait for ever, and another modal window in its place is closed. The
// poll belongs to context, so it ends with the test at the latest.
void WhenDialogUp(QObject* context, std::function<void(QFileDialog&)> answer)
{
    // With context as its parent the timer is deleted along with the window, even when no dialog
    // comes up and the test ends early.
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    // The ten seconds count from this call and not from Execute, so the command that shows the
    // dialog has to follow soon after.
    const QDeadlineTimer limit(10'000);
    // The lambda holds copies of the deadline and of the answer, because this function has long
    // returned when the timer fires. What the answer itself captured by reference must live until
    // the dialog has closed.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, limit, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        // Keeps polling only while nothing modal is up and time is left. Any modal window, or the
        // end of the time, goes on to the steps below, which run once.
        if (!modal && !limit.hasExpired())
            return;
        // The timer stops before the answer runs: an answer may wait in an event loop of its own,
        // and a timer still ticking there would give the answer a second time.
        poll->stop();
        // The timer is in the middle of emitting its signal, so it is deleted later from the event
        // loop and not on the spot.
        poll->deleteLater();
        // The cast gives null both for no window at all and for a modal window of another kind;
        // the message below tells the two apart by looking at modal again.
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << (modal ? "another modal window came up" : "no file dialog came up");
            if (modal)
                modal->close();
            return;
        }
        answer(*dialog);
        // An answer that neither accepted nor rejected would leave Execute waiting in its event
        // loop, and the test would hang; rejecting ends that wait after the failure is noted.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the answer left the dialog open";
            dialog->reject();
        }
    });
    poll->start();
}

// Each test runs in a fresh temporary folder, which is the folder the program starts in,
// with a fresh window on a fresh menu; messages are collected instead of shown.
class Unit1Test : public WindowTest {
protected:
    // Puts a list into the menu and shows it as opening a file would.
    void Load(const std::vector<QString>& captions, int selectedNo = 0)
    {
        // The mark's number counts from 1, so the default of 0 loads a menu in which no item is
        // pre-selected.
        LoadInto(*menu, *form, captions, selectedNo);
    }

    // Static, with the menu and the window passed in, so that the same steps can fill the
    // fixture's own window and the twin it is compared with.
    static void LoadInto(
        zorvik::Menu& into, TForm1& shownIn, const std::vector<QString>& captions, int selectedNo)
    {
        // Links come with the captions: later tests rely on an item "Bravo" getting the link
        // "bravo.htm" without setting it.
        PutItems(into, PagesOf(captions), selectedNo);
        // The items were written straight into the menu, so the window has to be told to refill
        // its lists before rows can be clicked or read.
        shownIn.FromArrayToLists();
    }

    // Numbered(3, "x") gives "x0", "x1", "x2": the text tells the place an item started at, which
    // makes a moved or lost item easy to spot. A count of 0 gives no captions.
    static std::vector<QString> Numbered(int count, const QString& prefix = QString())
    {
        std::vector<QString> captions;
        for (int i = 0; i < count; ++i)
            captions.push_back(prefix + QString::number(i));
        return captions;
    }

    // The caption of row i is the number i, so after an insertion or a move the text still names
    // the original row.
    void LoadNumbered(int count, int selectedNo = 0) { Load(Numbered(count), selectedNo); }

    // The script a menu saves, byte for byte.
    std::string Saved(const zorvik::Menu& saved) const
    {
        // Each call overwrites the same file and reads it back before returning, so two menus can
        // be saved and compared within one expression. The menu writes the file itself; no dialog
        // takes part.
        const QString path = startDir + QStringLiteral("/saved.js");
        saved.Write(QFile::encodeName(path).toStdString());
        return ReadFile(path);
    }

    // The namespace has to be named: this member hides the fixture's free function of the same
    // name, and an unqualified call would look only at the member.
    void ClickRow(int row) { windowtest::ClickRow(*form, row); }

    // Sends a real left click to the button the member pointer names in the current window. A
    // pointer to a member, unlike a pointer to a widget, can stand in the static case tables,
    // which are built before any window exists.
    void Press(Button button) { QTest::mouseClick(form.get()->*button, Qt::LeftButton); }

    // Qualified for the same reason as ClickRow: without the namespace the name would mean this
    // member itself.
    void ClickCheckBox() { windowtest::ClickCheckBox(*form); }

    // Made anew at each call, since a model index is good only until rows are added, moved or
    // removed.
    QModelIndex RowIndex(int row) const { return form->lbxList->model()->index(row, 0); }
    // The rectangle is in the coordinates of the list's viewport, so clicks at its centre have to
    // go to the viewport and not to the list widget.
    QRect RowRect(int row) const { return form->lbxList->visualRect(RowIndex(row)); }

    // The rows of the item list; the sample's entries are the same rows of the same model.
    std::vector<QString> Rows() const
    {
        // These are the texts as shown: a very long caption appears cut and character references
        // appear decoded, so checks of the stored bytes go to the tables or to a saved file.
        std::vector<QString> rows;
        for (int i = 0; i < form->lbxList->count(); ++i)
            rows.push_back(form->lbxList->ItemText(i));
        return rows;
    }

    // The tables count in two ways. Captions start at 0, like the rows, while Links and SelectedNo
    // start at 1: the item in row 1 has Captions[1] and Links[2], and carries the mark when
    // SelectedNo is 2. SelectedNo 0 means that no item is marked.
    const zorvik::ItemTables& Tables() const { return menu->Tables(); }

    // This is the text in the combo box's edit field, which can differ from the entry that the
    // combo box counts as current.
    QString Sample() const { return form->cbxList->currentText(); }
};

// --- Start -----------------------------------------------------------------------------

TEST_F(Unit1Test, StartsEmptyAtItsPlaceWithTheStartFolder)
{
    EXPECT_EQ(form->windowTitle(), u"Зорвик v"_s + QLatin1String(zorvik::Version));
    // The frame is measured with its border and title bar; the same width of 565 comes back in the
    // widening tests as the width that short captions leave alone.
    EXPECT_EQ(form->frameGeometry(), QRect(316, 218, 565, 471));
    EXPECT_EQ(form->Label5->text(), QString());
    EXPECT_EQ(form->ediCaption->text(), QString());
    EXPECT_EQ(form->ediLink->text(), QString());
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->lbxList->count(), 0);
    EXPECT_EQ(form->cbxList->count(), 0);
    EXPECT_EQ(Sample(), QString());
    // The label is hidden, yet it holds the folder the program started in; later tests check that
    // it keeps this value when the site folder is another one.
    EXPECT_EQ(form->lblCurDirPrg->text(), startDir);
    EXPECT_FALSE(form->lblCurDirPrg->isVisible());
    EXPECT_EQ(QString::fromStdString(form->dlbLocalHomeDir->Directory()), startDir);
    EXPECT_TRUE(messages.empty());
}

// Starts in the list and presses Tab until the focus is back there, then asks Qt's accessibility
// interface for the names a screen reader would be given.
TEST_F(Unit1Test, TabVisitsTheControlsInTheirOrderAndScreenReadersHearTheirNames)
{
    // The fields in their order, the buttons where they stand between them.
    form->lbxList->setFocus();
    // The list stands last because the walk starts from it: 14 presses visit 13 other controls and
    // have to close the ring.
    const std::vector<QWidget*> expected = { form->cbxList, form->ediCaption, form->ediLink,
        form->sbnSelect, form->sbnAddUp, form->sbnUp, form->sbnFrw, form->sbnDel, form->sbnBkw,
        form->CheckBox1, form->sbnAddDown, form->sbnDown, form->dlbLocalHomeDir, form->lbxList };
    for (QWidget* next : expected) {
        // The key goes to whichever widget has the focus now, as a keyboard does; sending it to
        // the expected widget would hide a wrong step before it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // The sample's edit field takes the focus on behalf of the combo box.
        if (focused == form->cbxList->lineEdit())
            focused = form->cbxList;
        EXPECT_EQ(focused, next) << next->metaObject()->className() << " "
                                 << next->accessibleName().toStdString();
    }

    // Only controls whose names are spelled out here are asked. The button is among them because
    // it shows no text of its own in this table's sense: the name has to come from the
    // accessibility interface.
    const std::pair<QWidget*, QString> names[] = {
        { form->lbxList, QStringLiteral("Элементы меню") },
        { form->cbxList, QStringLiteral("Образец") },
        { form->ediCaption, QStringLiteral("Название") },
        { form->ediLink, QStringLiteral("Ссылка") },
        { form->dlbLocalHomeDir, QStringLiteral("Локальный каталог сайта") },
        { form->sbnUp, QStringLiteral("Переместить выше") },
    };
    // A missing interface ends the test at once, since the lines after it use the pointer.
    for (const auto& [widget, name] : names) {
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->text(QAccessible::Name), name);
        EXPECT_TRUE(spoken->state().focusable) << name.toStdString();
    }
    // Held down, the move buttons go on moving.
    EXPECT_TRUE(form->sbnUp->autoRepeat());
    // Repeating is checked for both directions, so that a long way through the list takes one held
    // button either way.
    EXPECT_TRUE(form->sbnDown->autoRepeat());
}

// Runs the shortcuts against the window as a whole. The two dialogs are cancelled, so the list is
// still full when Ctrl+N comes and its emptying can be seen.
TEST_F(Unit1Test, MenuShortcutsRunTheirCommands)
{
    // Two items are loaded only to give Ctrl+N something to clear.
    Load({ u"A"_s, u"B"_s });
    bool openAsked = false;
    // The handler runs in place of the dialog; it notes that it was asked and returns an empty
    // optional, which counts as Cancel.
    form->OpenDialog1.AnswerNext([&](const FileDialog&) {
        openAsked = true;
        return std::optional<QString>();
    });
    // Sent to the window and not to a menu action, so the key has to find its command through the
    // shortcut the action carries.
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(openAsked);

    bool saveAsked = false;
    form->SaveDialog1.AnswerNext([&](const FileDialog&) {
        saveAsked = true;
        return std::optional<QString>();
    });
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saveAsked);

    // A new menu clears the tables as well as the rows, hence the look at the first caption
    // besides the count.
    QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(form->lbxList->count(), 0);
    EXPECT_EQ(Tables().Captions[0], "");

    // The About window opens beside the main window, which stays usable.
    TfrmAbout about;
    // The main window shows whatever form this pointer names, so it has to be set before the
    // command is triggered.
    form->frmAbout = &about;
    form->mniAbout->trigger();
    EXPECT_TRUE(about.isVisible());
    EXPECT_FALSE(about.isModal());
}

// --- Commands on the list --------------------------------------------------------------

struct CommandCase {
    // Also the last part of the test's name, so it must be unique in the table and hold nothing
    // but ASCII letters, digits and underscores.
    const char* name;
    std::vector<QString> rows;
    // Number of the marked item from 1; 0 loads the list without a mark.
    int selectedNo;
    int clickedRow; // -1: none chosen
    // Pressed in this order in one window, so a case can check how commands build on each other,
    // such as two indents followed by one outdent.
    std::vector<Button> presses;
    std::vector<QString> expectedRows;
    // The mark belongs to an item and not to a place. With B marked as number 2, a row added above
    // B makes the number 3; with C deleted as the marked last of three, the number falls to 2,
    // which is B.
    int expectedSelectedNo;
    // The row chosen afterwards, or -1. A deletion leaves no row chosen, whereas an insertion
    // above the chosen item moves its row down by one and keeps it chosen.
    int expectedCurrent;
    // The caption of the marked item, or an empty text when no item is marked; it follows the mark
    // and not the chosen row.
    QString expectedSample;
    // What the caption field shows in the end. It is the chosen item's caption, and after a
    // deletion still the deleted item's, because deleting does not clear the field.
    QString expectedCaptionField;
};

// GoogleTest finds this by argument-dependent lookup when it reports a case, so it has to stay in
// the namespace of the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds the parameter to the ordinary fixture, so each case gets a window, a menu and a folder of
// its own.
class CommandTest : public Unit1Test, public ::testing::WithParamInterface<CommandCase> { };

// One body for all the cases: load, choose a row if the case has one, press the buttons, then
// compare every view of the menu. Comparing them together shows a command that updated the tables
// and forgot the sample, or the other way round.
TEST_P(CommandTest, ChangesListTablesAndSampleTogether)
{
    const CommandCase& c = GetParam();
    Load(c.rows, c.selectedNo);
    // A negative row presses the buttons with nothing chosen, which is a case of its own: the
    // add-below button then inserts at the top, and the add-above button does nothing to a list
    // that has items.
    if (c.clickedRow >= 0)
        ClickRow(c.clickedRow);
    for (Button button : c.presses)
        Press(button);

    // Rows and tables are compared separately, since a command changes both and either could be
    // left behind.
    EXPECT_EQ(Rows(), c.expectedRows);
    EXPECT_EQ(Tables().SelectedNo, c.expectedSelectedNo);
    EXPECT_EQ(form->lbxList->ItemIndex(), c.expectedCurrent);
    EXPECT_EQ(Sample(), c.expectedSample);
    EXPECT_EQ(form->ediCaption->text(), c.expectedCaptionField);
    EXPECT_TRUE(messages.empty());
}

// Traced for the deletion that passes the mark on: A, B, C with mark 2 and row 1 chosen. Deleting
// B leaves A, C; the number stays 2, which now names C, so the sample reads C, while the caption
// field goes on showing B. Deleting the only item leaves nothing to mark, and the number becomes
// 0. The indent cases press sbnBkw to indent and sbnFrw to take an indent off; four plain spaces
// do not count as an indent, so the last case changes nothing.
const CommandCase CommandCases[] = {
    { "AddAboveKeepsTheChosenItemCurrent", { u"A"_s, u"B"_s, u"C"_s }, 0, 1, { &TForm1::sbnAddUp },
        { u"A"_s, Placeholder, u"B"_s, u"C"_s }, 0, 2, u""_s, u"B"_s },
    { "AddAboveMovesTheMarkWithItsItem", { u"A"_s, u"B"_s, u"C"_s }, 2, 1, { &TForm1::sbnAddUp },
        { u"A"_s, Placeholder, u"B"_s, u"C"_s }, 3, 2, u"B"_s, u"B"_s },
    { "AddBelowKeepsTheChosenItemCurrent", { u"A"_s, u"B"_s, u"C"_s }, 2, 1,
        { &TForm1::sbnAddDown }, { u"A"_s, u"B"_s, Placeholder, u"C"_s }, 2, 1, u"B"_s, u"B"_s },
    { "AddBelowWithoutChoiceAddsAtTheTop", { u"A"_s }, 1, -1, { &TForm1::sbnAddDown },
        { Placeholder, u"A"_s }, 2, -1, u"A"_s, u""_s },
    { "AddAboveWithoutChoiceDoesNothing", { u"A"_s }, 1, -1, { &TForm1::sbnAddUp }, { u"A"_s }, 1,
        -1, u"A"_s, u""_s },
    { "DeleteBeforeTheMarkKeepsItOnItsItem", { u"A"_s, u"B"_s, u"C"_s }, 2, 0, { &TForm1::sbnDel },
        { u"B"_s, u"C"_s }, 1, -1, u"B"_s, u"A"_s },
    { "DeleteTheMarkedItemPassesTheMarkOn", { u"A"_s, u"B"_s, u"C"_s }, 2, 1, { &TForm1::sbnDel },
        { u"A"_s, u"C"_s }, 2, -1, u"C"_s, u"B"_s },
    { "DeleteTheMarkedLastItemMarksTheOneBefore", { u"A"_s, u"B"_s, u"C"_s }, 3, 2,
        { &TForm1::sbnDel }, { u"A"_s, u"B"_s }, 2, -1, u"B"_s, u"C"_s },
    { "DeleteTheOnlyItemEmptiesTheSample", { u"A"_s }, 1, 0, { &TForm1::sbnDel }, {}, 0, -1, u""_s,
        u"A"_s },
    { "DeleteWithoutChoiceDoesNothing", { u"A"_s, u"B"_s }, 1, -1, { &TForm1::sbnDel },
        { u"A"_s, u"B"_s }, 1, -1, u"A"_s, u""_s },
    { "MoveUpCarriesTheMark", { u"A"_s, u"B"_s, u"C"_s }, 3, 2, { &TForm1::sbnUp },
        { u"A"_s, u"C"_s, u"B"_s }, 2, 1, u"C"_s, u"C"_s },
    { "MoveUpPastTheMarkedItem", { u"A"_s, u"B"_s, u"C"_s }, 2, 2, { &TForm1::sbnUp },
        { u"A"_s, u"C"_s, u"B"_s }, 3, 1, u"B"_s, u"C"_s },
    { "MoveUpFromTheTopDoesNothing", { u"A"_s, u"B"_s }, 0, 0, { &TForm1::sbnUp },
        { u"A"_s, u"B"_s }, 0, 0, u""_s, u"A"_s },
    { "MoveDownCarriesTheMark", { u"A"_s, u"B"_s, u"C"_s }, 1, 0, { &TForm1::sbnDown },
        { u"B"_s, u"A"_s, u"C"_s }, 2, 1, u"A"_s, u"A"_s },
    { "MoveDownFromTheBottomDoesNothing", { u"A"_s, u"B"_s }, 0, 1, { &TForm1::sbnDown },
        { u"A"_s, u"B"_s }, 0, 1, u""_s, u"B"_s },
    { "IndentTwiceThenOnceBack", { u"A"_s, u"B"_s }, 2, 1,
        { &TForm1::sbnBkw, &TForm1::sbnBkw, &TForm1::sbnFrw }, { u"A"_s, Indent + u"B"_s }, 2, 1,
        Indent + u"B"_s, Indent + u"B"_s },
    { "UnindentWithoutIndentDoesNothing", { u"A"_s, u"    B"_s }, 0, 1, { &TForm1::sbnFrw },
        { u"A"_s, u"    B"_s }, 0, 1, u""_s, u"    B"_s },
};

// The generator turns each case's name into the test's name, so a single case can be run by name
// and a failure says which one it was.
INSTANTIATE_TEST_SUITE_P(Unit1, CommandTest, ::testing::ValuesIn(CommandCases),
    [](const auto& test) { return std::string(test.param.name); });

// With an empty list the add button takes the new item from the caption and link fields instead of
// using the placeholder, and that item gets the mark at once.
TEST_F(Unit1Test, FirstItemOfAnEmptyListComesFromTheFieldsAndIsSaved)
{
    form->mnuNew->trigger();
    form->ediCaption->setFocus();
    // No row is chosen, so the typing stays in the fields and changes no table.
    TypeText(form->ediCaption, QStringLiteral("Главная"));
    form->ediLink->setFocus();
    TypeText(form->ediLink, QStringLiteral("index.htm"));
    Press(&TForm1::sbnAddUp);

    EXPECT_EQ(Rows(), std::vector<QString> { QStringLiteral("Главная") });
    // The first item of a menu is pre-selected without a click on the tick box, which is why the
    // sample shows it as well.
    EXPECT_EQ(Tables().SelectedNo, 1);
    EXPECT_EQ(Sample(), QStringLiteral("Главная"));
    // The item is there but not chosen; a user has to click it, or press an arrow key, before the
    // fields edit it.
    EXPECT_EQ(form->lbxList->ItemIndex(), -1);

    const QString path = startDir + QStringLiteral("/menu.js");
    form->SaveDialog1.AnswerNext(path);
    form->mnuSave->trigger();
    // The saved script holds one byte per letter in Windows-1251, seven for this word, and each
    // line ends in CR and LF whatever the platform.
    EXPECT_EQ(ReadFile(path),
        "document.writeln('<option selected value=\"index.htm\">\xC3\xEB\xE0\xE2\xED\xE0\xFF"
        "</option>');\r\n");
}

// Describes an insertion near the limit of 1000 items: how many rows there are, which one is
// current, the button, and the count expected after it.
struct FullListCase {
    const char* name;
    int rows;
    // Row from 0, or -1 for none; it is set from code, so the fields are not filled.
    int current;
    Button button;
    int expectedRows;
};

// Same purpose as the printer for the command cases: a failure names the case instead of dumping
// its bytes.
void PrintTo(const FullListCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the fixture as it is and adds the case as parameter.
class FullListTest : public Unit1Test, public ::testing::WithParamInterface<FullListCase> { };

// The limit is 1000 rows. An insertion past it has to be refused as a whole and not make room by
// dropping the last item.
TEST_P(FullListTest, InsertsOnlyWhileThereIsRoom)
{
    const FullListCase& c = GetParam();
    LoadNumbered(c.rows);
    // Chooses the row without running the click handler, which is enough for the buttons: they go
    // by the list's current row.
    form->lbxList->SetItemIndex(c.current);
    Press(c.button);
    EXPECT_EQ(form->lbxList->count(), c.expectedRows);
    // The last item was not pushed off the end of the tables.
    EXPECT_EQ(Tables().Captions[c.expectedRows - 1], std::to_string(c.rows - 1));
}

// For the first case, 999 rows numbered 0 to 998 get a row above the last: 1000 rows, and caption
// 998 moves from place 998 to 999. In the second the row would go below the last, at place 999,
// and nothing is added although the list is not full; caption 998 stays where it was. With 1000
// rows each way of adding leaves the count and the last caption, 999, alone.
const FullListCase FullListCases[] = {
    { "AboveTheLastOf999", 999, 998, &TForm1::sbnAddUp, 1000 },
    { "BelowTheLastOf999", 999, 998, &TForm1::sbnAddDown, 999 },
    { "AboveInto1000", 1000, 0, &TForm1::sbnAddUp, 1000 },
    { "BelowInto1000", 1000, 0, &TForm1::sbnAddDown, 1000 },
    { "BelowWithoutChoiceInto1000", 1000, -1, &TForm1::sbnAddDown, 1000 },
};

// Names the tests after their cases, as for the commands.
INSTANTIATE_TEST_SUITE_P(Unit1, FullListTest, ::testing::ValuesIn(FullListCases),
    [](const auto& test) { return std::string(test.param.name); });

// --- How the controls drive each other -------------------------------------------------

TEST_F(Unit1Test, ClickingARowFillsTheFieldsAndChecksTheLink)
{
    // The folder exists as well as the file in it, because the second item's link names the folder
    // itself.
    ASSERT_TRUE(QDir(startDir).mkpath(QStringLiteral("news")));
    ASSERT_NO_FATAL_FAILURE(WriteFile(startDir + QStringLiteral("/news/a.htm"), "x"));
    Load({ u"A"_s, u"B"_s }, 2);
    // The part after the hash is a place within the page, not a part of the file name, so the
    // check has to find news/a.htm.
    menu->SetLink(1, "news/a.htm#top");
    // A link to an existing folder names no file, so the note for this item says that none was
    // found.
    menu->SetLink(2, "news/");

    ClickRow(0);
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("A"));
    EXPECT_EQ(form->ediLink->text(), QStringLiteral("news/a.htm#top"));
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл существует"));
    // The note tells its result by colour as well as by text: blue for a file that exists.
    EXPECT_EQ(form->Label5->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // Typing a link is not checked at each key, only once the typing pauses.
    form->ediLink->setFocus();
    // The field's text goes into the table with the key, while the note below still describes the
    // link as it was before.
    TypeText(form->ediLink, QStringLiteral("x"));
    EXPECT_EQ(Tables().Links[1], "news/a.htm#topx");
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл существует"));

    // An arrow key chooses the next row just as a click does, and a fresh choice is checked at
    // once, with no pause to wait for.
    QTest::keyClick(form->lbxList, Qt::Key_Down);
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("B"));
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(Tables().SelectedNo, 2);
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл не найден!"));
    // Red as meant; shown as dark a red as the window's ground needs to read.
    EXPECT_EQ(form->Label5->MeantColour(), QColor(255, 0, 0));
}

// Once typing pauses the link is looked up again: the note never names a file the link no
// longer names; the pause does not split the typing's undo step.
TEST_F(Unit1Test, TheLinkIsCheckedAgainOnceTypingPauses)
{
    // Only p01.htm exists, so adding one letter to the link and taking it off again has to turn
    // the note over and back.
    ASSERT_NO_FATAL_FAILURE(WriteFile(startDir + QStringLiteral("/p01.htm"), "x"));
    Load({ u"A"_s }, 1);
    menu->SetLink(1, "p01.htm");
    ClickRow(0);
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл существует"));
    form->ediLink->setFocus();
    TypeText(form->ediLink, QStringLiteral("x"));
    // The key has started the pause timer; until it runs out the note keeps its old text.
    EXPECT_TRUE(form->m_linkPause.isActive());
    // The timer is stopped and its handler called directly, so the test does not depend on real
    // time; a timer left running could call the handler again later.
    form->m_linkPause.stop();
    form->ediLinkPaused();
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл не найден!"));
    QTest::keyClick(form->ediLink, Qt::Key_Backspace);
    form->m_linkPause.stop();
    form->ediLinkPaused();
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл существует"));
    // The link has gone from p01.htm to p01.htmx, back to p01.htm, and is now p01.htmyz.
    TypeText(form->ediLink, QStringLiteral("yz"));
    form->mniUndo->trigger();
    EXPECT_EQ(Tables().Links[1], "p01.htm") << "one step for all the typing";
}

// Keeps apart a text the program puts into a field and a text the user types: only the second may
// reach the menu.
TEST_F(Unit1Test, OnlyWhatTheUserTypesReachesTheMenu)
{
    Load({ u"A"_s, u"B"_s });
    ClickRow(1);
    // Changed behind the field's back, the menu shows whether a fill of the field wrote back.
    menu->SetCaption(1, "hidden");
    // QLineEdit reports setText as a change of text but not as an edit by the user, and the tables
    // have to stay untouched by it.
    form->ediCaption->setText(QStringLiteral("B"));
    form->ediLink->setText(QStringLiteral("elsewhere.htm"));
    // The caption changed directly in the menu is still there, so filling the field has not
    // written "B" over it.
    EXPECT_EQ(Tables().Captions[1], "hidden");
    EXPECT_EQ(Tables().Links[2], "b.htm");
    // This replaces the text through the keyboard, so now the caption is written and the row
    // follows.
    Retype(form->ediCaption, QStringLiteral("C"));
    EXPECT_EQ(Tables().Captions[1], "C");
    EXPECT_EQ(Rows(), (std::vector<QString> { u"A"_s, u"C"_s }));

    // Choosing a row from code does not fill the fields.
    form->lbxList->SetItemIndex(0);
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("C"));
}

// The sample shows the marked item's caption, so renaming that item has to change the sample
// letter by letter, and renaming another one must not touch it.
TEST_F(Unit1Test, RenamingThePreselectedItemRenamesTheSample)
{
    Load({ u"A"_s, u"B"_s }, 2);
    ClickRow(1);
    form->ediCaption->setFocus();
    // With the old text selected, the first typed letter replaces it.
    form->ediCaption->selectAll();
    TypeText(form->ediCaption, QStringLiteral("Ёж"));
    EXPECT_EQ(Sample(), QStringLiteral("Ёж"));
    EXPECT_EQ(Rows(), (std::vector<QString> { u"A"_s, QStringLiteral("Ёж") }));
    // Stored as two bytes, one for each letter, as Windows-1251 has them.
    EXPECT_EQ(Tables().Captions[1], "\xA8\xE6");

    // Renaming another item leaves the sample alone, even when it is the entry the combo
    // box itself counts as current.
    ClickRow(0);
    // Precondition of the next step: a Qt combo box copies a changed current entry into its edit
    // field by itself, so the current entry has to be the renamed row for the check to mean
    // anything.
    ASSERT_EQ(form->cbxList->currentIndex(), 0);
    Retype(form->ediCaption, QStringLiteral("Z"));
    EXPECT_EQ(Sample(), QStringLiteral("Ёж"));
}

// The box tells whether the chosen item is the marked one. A click on an unticked box moves the
// mark to the chosen item; a click on a ticked one is taken back, since some item has to stay
// marked.
TEST_F(Unit1Test, TheTickBoxMovesTheMarkButNeverTakesItOff)
{
    Load({ u"A"_s, u"B"_s, u"C"_s }, 2);
    ClickRow(1);
    ASSERT_TRUE(form->CheckBox1->isChecked());
    ClickCheckBox();
    EXPECT_TRUE(form->CheckBox1->isChecked());
    // Both sides are checked: the tick is back in the box, and the mark has not moved meanwhile.
    EXPECT_EQ(Tables().SelectedNo, 2);
    EXPECT_EQ(Sample(), QStringLiteral("B"));

    ClickRow(2);
    // Choosing C unticks the box from code. If that counted as a click, the mark would move or
    // vanish just by looking at another item.
    ASSERT_FALSE(form->CheckBox1->isChecked());
    EXPECT_EQ(Tables().SelectedNo, 2) << "a tick from code must not move the mark";
    ClickCheckBox();
    EXPECT_EQ(Tables().SelectedNo, 3);
    EXPECT_EQ(Sample(), QStringLiteral("C"));

    // With the chosen item deleted, a click on the box takes the mark off every item.
    Press(&TForm1::sbnDel);
    // C was number 3 and both marked and chosen. Its deletion leaves A and B, the mark falls to
    // the new last item, number 2, and no row is chosen any more.
    ASSERT_EQ(Tables().SelectedNo, 2);
    ASSERT_EQ(Sample(), QStringLiteral("B"));
    ClickCheckBox();
    EXPECT_TRUE(form->CheckBox1->isChecked());
    // Zero is the number for no marked item, so the sample is emptied along with it.
    EXPECT_EQ(Tables().SelectedNo, 0);
    EXPECT_EQ(Sample(), QString());
}

// A user's click and a tick set from code must be told apart by something other than whether the
// window is active.
TEST_F(Unit1Test, TheTickBoxTakesTheUsersClicksWhileAnotherWindowIsActive)
{
    // As while a dialog is up, or just after it closed until the window is active again.
    Load({ u"A"_s, u"B"_s, u"C"_s }, 2);
    // Lives to the end of the test, so the window under test stays inactive through all the steps.
    QWidget other;
    ASSERT_NO_FATAL_FAILURE(ShowActive(other));
    // Without this the test could pass for the wrong reason, with the window active after all.
    ASSERT_FALSE(form->isActiveWindow());

    ClickRow(2);
    ASSERT_FALSE(form->CheckBox1->isChecked());
    ClickCheckBox();
    EXPECT_EQ(Tables().SelectedNo, 3);
    EXPECT_EQ(Sample(), QStringLiteral("C"));

    ClickRow(0);
    // The space bar is the keyboard's way of ticking the box and has to move the mark as the mouse
    // does.
    QTest::keyClick(form->CheckBox1, Qt::Key_Space);
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(Tables().SelectedNo, 1);
    EXPECT_EQ(Sample(), QStringLiteral("A"));

    // The program's own ticks still move nothing.
    ClickRow(1);
    // Ticked and unticked from code on row 1, which is not marked: the mark stays on item 1
    // through both changes.
    form->CheckBox1->setChecked(true);
    form->CheckBox1->setChecked(false);
    ClickRow(0);
    EXPECT_EQ(Tables().SelectedNo, 1);
    EXPECT_EQ(Sample(), QStringLiteral("A"));
    // Checked again at the end, since a click in between could have activated the window.
    EXPECT_FALSE(form->isActiveWindow());
}

// Runs nearly all the window's commands in one session, with a tester attached to the model that
// the lists share, and saves in between so that the final state is also compared byte for byte.
TEST_F(Unit1Test, EveryCommandKeepsTheListsModelToQtsRules)
{
    // One model shows the menu in the item list and in the sample.
    ASSERT_EQ(form->cbxList->model(), form->lbxList->model());
    // Attached before the first command and alive until the test ends, so each change of the model
    // after this line is made under its eyes.
    const ModelTester tester(form->lbxList->model());

    const QString in = startDir + QStringLiteral("/in.js");
    WriteFile(in,
        ItemLine(false, "a.htm", "A") + ItemLine(true, "b.htm", "B")
            + ItemLine(false, "c.htm", "C"));
    form->OpenDialog1.AnswerNext(in);
    form->mnuOpen->trigger();
    ClickRow(1);
    form->ediCaption->setFocus();
    // Puts the cursor behind the last character without selecting anything, so that typing adds to
    // the caption.
    form->ediCaption->end(false);
    TypeText(form->ediCaption, QStringLiteral("!"));
    form->ediLink->setFocus();
    form->ediLink->end(false);
    TypeText(form->ediLink, QStringLiteral("#x"));
    // The first four cancel out in pairs: indent and outdent, up and down. The last two leave a
    // placeholder on either side of the chosen item, giving five rows.
    for (Button button : { &TForm1::sbnBkw, &TForm1::sbnFrw, &TForm1::sbnUp, &TForm1::sbnDown,
             &TForm1::sbnAddUp, &TForm1::sbnAddDown })
        Press(button);
    EXPECT_EQ(Rows(), (std::vector<QString> { u"A"_s, Placeholder, u"B!"_s, Placeholder, u"C"_s }));
    // The last row gets the mark, number 5; the deletion further down turns it into 4.
    ClickRow(4);
    ClickCheckBox();
    form->cbxList->setFocus();
    form->cbxList->lineEdit()->selectAll();
    // One letter typed into the sample completes to the first entry beginning with it, the
    // placeholder in row 1, and chooses that row in the list.
    TypeText(form->cbxList, QStringLiteral("н"));
    ASSERT_EQ(form->lbxList->ItemIndex(), 1);
    // Removes the upper placeholder, so the other one moves up to row 2, where the next click
    // finds it.
    Press(&TForm1::sbnDel);
    ClickRow(2);
    // The file does not have to exist: the picker takes the name, and the link becomes its path
    // below the site folder, x.htm.
    form->OpenDialog1.AnswerNext(startDir + QStringLiteral("/x.htm"));
    Press(&TForm1::sbnSelect);
    form->mniCheckLinks->trigger();

    const QString out = startDir + QStringLiteral("/out.js");
    form->SaveDialog1.AnswerNext(out);
    form->mnuSave->trigger();
    // What is left of five rows: A, the edited B!, the placeholder with its picked link, and C,
    // which carries the mark as the fourth item.
    EXPECT_EQ(ReadFile(out),
        ItemLine(false, "a.htm", "A") + ItemLine(false, "b.htm#x", "B!")
            + ItemLine(false, "x.htm", std::string(zorvik::NewCaption))
            + ItemLine(true, "c.htm", "C"));

    form->mnuNew->trigger();
    // No row is chosen after a new menu, so this stays in the field until the add button makes the
    // first item from it.
    Retype(form->ediCaption, QStringLiteral("Z"));
    Press(&TForm1::sbnAddUp);
    EXPECT_EQ(Rows(), std::vector<QString> { u"Z"_s });
    EXPECT_EQ(Sample(), QStringLiteral("Z"));
    form->close();
    EXPECT_TRUE(messages.empty());
}

// After a deletion the fields still show the deleted item while no row is chosen. What is typed
// there must not land on the item that moved up into its place.
TEST_F(Unit1Test, EditsAfterDeletingGoNowhere)
{
    Load({ u"A"_s, u"B"_s });
    ClickRow(0);
    Press(&TForm1::sbnDel);
    Retype(form->ediCaption, QStringLiteral("changed"));
    Retype(form->ediLink, QStringLiteral("changed"));
    EXPECT_EQ(Rows(), std::vector<QString> { u"B"_s });
    // B has moved up to number 1 and keeps its own link.
    EXPECT_EQ(Tables().Links[1], "b.htm");
    // The arrow keys choose again from the top.
    QTest::keyClick(form->lbxList, Qt::Key_Down);
    // With no row chosen, the first press of the arrow key chooses row 0 and does not skip to row
    // 1.
    EXPECT_EQ(form->lbxList->ItemIndex(), 0);
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("B"));
}

struct TypingStep {
    // Milliseconds that pass on the test's clock before the key.
    qint64 pause;
    QString key; // "\b" for Backspace
    // The row chosen once the key has been handled.
    int expectedRow;
};

// The list collects typed letters and chooses the first row that begins with them, whatever their
// case. A pause of 500 milliseconds starts the text anew; one of 499 does not.
TEST_F(Unit1Test, TypingInTheListPicksTheFirstRowBeginningWithTheTypedLetters)
{
    Load({ u"Alpha"_s, u"beta"_s, u"Bravo"_s, QStringLiteral("Ёлка"), u"Charlie"_s });
    // Time for the list is this variable and not the system's clock, so the limits can be checked
    // to the millisecond without waiting.
    qint64 now = 10'000;
    form->lbxList->SetClock([&now] { return now; });
    form->lbxList->setFocus();

    // Traced from the start: "B" finds beta in row 1, 499 ms later "Br" finds Bravo in row 2.
    // After the pause of 500 ms "c" stands alone and finds Charlie in row 4. Backspace takes off
    // the last letter and searches again, so "br" goes back to "b" and row 1, and an empty text
    // chooses row 0.
    const TypingStep steps[] = {
        { 0, u"B"_s, 1 }, { 499, u"r"_s, 2 },
        { 499, u"x"_s, 2 }, // nothing begins with "brx": the row stays
        { 500, u"c"_s, 4 }, // the pause started the typed text anew
        { 600, QStringLiteral("ё"), 3 }, { 100, u"\b"_s, 0 }, // nothing left typed: the first row
        { 100, u"b"_s, 1 }, { 100, u"r"_s, 2 }, { 100, u"\b"_s, 1 }, // back to "b"
    };
    for (const TypingStep& step : steps) {
        // The clock moves on before the key is sent, since the list compares the time of this key
        // with the time of the last.
        now += step.pause;
        if (step.key == QLatin1String("\b"))
            QTest::keyClick(form->lbxList, Qt::Key_Backspace);
        else
            TypeText(form->lbxList, step.key);
        EXPECT_EQ(form->lbxList->ItemIndex(), step.expectedRow) << qPrintable(step.key);
        // Each pick runs the click handler, which fills the fields.
        EXPECT_EQ(form->ediCaption->text(), Rows()[step.expectedRow]) << qPrintable(step.key);
    }
}

TEST_F(Unit1Test, TheUserCannotLeaveTheListWithoutAChosenRow)
{
    // Without a chosen row the fields would still show the item while edits went nowhere
    // and the tick box took the mark off every item.
    Load({ u"A"_s, u"B"_s, u"C"_s }, 2);
    // The geometry is taken before any action; no action adds or removes rows, so the point below
    // stays valid.
    const QRect last = RowRect(2);
    // One row's height below the last row: still inside the list, but on no row.
    const QPoint belowTheRows(last.center().x(), last.bottom() + last.height());
    // If the list were filled to its edge, the point would lie outside the viewport and the click
    // would test nothing.
    ASSERT_TRUE(form->lbxList->viewport()->rect().contains(belowTheRows));
    // Three gestures that take away the selection in an ordinary Qt list: a click on the empty
    // ground, Ctrl with a click on the chosen row, and Ctrl with the space bar.
    const std::function<void()> actions[] = {
        [&] { QTest::mouseClick(form->lbxList->viewport(), Qt::LeftButton, {}, belowTheRows); },
        [this] {
            QTest::mouseClick(form->lbxList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                RowRect(1).center());
        },
        [this] { QTest::keyClick(form->lbxList, Qt::Key_Space, Qt::ControlModifier); },
    };
    // Each gesture starts from a fresh choice of row 1 and is followed by typing, which shows that
    // the fields are still tied to that row.
    for (const auto& action : actions) {
        ClickRow(1);
        action();
        EXPECT_EQ(form->lbxList->ItemIndex(), 1);
        TypeText(form->ediCaption, QStringLiteral("z"));
        EXPECT_EQ(Rows()[1], QStringLiteral("Bz"));
        // Puts the caption back, so that the next gesture starts from the same rows.
        Retype(form->ediCaption, QStringLiteral("B"));
        EXPECT_EQ(Tables().SelectedNo, 2);
    }
}

// Typing in the sample or stepping through it has to do all that a click on the row does: choose
// the row, fill both fields, set the tick box and check the link. The mark stays where it is.
TEST_F(Unit1Test, TheSampleChoosesTheRowAsAClickOnItWould)
{
    // Only Beta's link has a file, so the note shows which of the items was looked up.
    ASSERT_NO_FATAL_FAILURE(WriteFile(startDir + QStringLiteral("/beta.htm"), "x"));
    Load({ u"Alpha"_s, u"Beta"_s, u"Bravo"_s }, 1);
    ClickRow(0);
    QLineEdit* sampleEdit = form->cbxList->lineEdit();
    form->cbxList->setFocus();
    sampleEdit->selectAll();
    // After "b" the completion offers Beta, after "br" it is Bravo, so the fields have to follow
    // the second key as well.
    TypeText(form->cbxList, QStringLiteral("br"));

    EXPECT_EQ(Sample(), QStringLiteral("Bravo"));
    EXPECT_EQ(sampleEdit->selectedText(), QStringLiteral("avo")) << "completion stays open";
    EXPECT_EQ(form->lbxList->ItemIndex(), 2);
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("Bravo"));
    EXPECT_EQ(form->ediLink->text(), QStringLiteral("bravo.htm"));
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл не найден!"));
    // Choosing through the sample is not the same as marking: the mark stays on Alpha although the
    // sample reads Bravo.
    EXPECT_EQ(Tables().SelectedNo, 1);

    // The next keys in the caption field edit the row the fields show, and no other.
    form->ediCaption->setFocus();
    // Takes off any selection, so that the typed text is added and does not replace the caption.
    form->ediCaption->end(false);
    TypeText(form->ediCaption, QStringLiteral(" Y"));
    EXPECT_EQ(Rows(), (std::vector<QString> { u"Alpha"_s, u"Beta"_s, u"Bravo Y"_s }));

    // Stepping through the entries with the arrow keys chooses each row the same way.
    QTest::keyClick(form->cbxList, Qt::Key_Up);
    EXPECT_EQ(form->lbxList->ItemIndex(), 1);
    EXPECT_EQ(Sample(), QStringLiteral("Beta"));
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("Beta"));
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл существует"));
    // One more step up reaches Alpha in row 0, the marked item, so the tick box is ticked again.
    QTest::keyClick(form->cbxList, Qt::Key_Up);
    EXPECT_EQ(form->ediLink->text(), QStringLiteral("alpha.htm"));
    EXPECT_TRUE(form->CheckBox1->isChecked());

    // Text that is no entry chooses nothing.
    sampleEdit->selectAll();
    TypeText(form->cbxList, QStringLiteral("zz"));
    // The last chosen row stays chosen, and the text without an entry neither renames it nor adds
    // a row.
    EXPECT_EQ(form->lbxList->ItemIndex(), 0);
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(Rows(), (std::vector<QString> { u"Alpha"_s, u"Beta"_s, u"Bravo Y"_s }));
}

// --- Keyboard, menus and dragging ----------------------------------------------------

// The user's choice of a row, as a click or an arrow key makes it; -1 chooses none.
void Choose(TForm1& window, int row)
{
    // Setting the row from code does not fill the fields, so for a real row the click handler is
    // called as well. For -1 there is nothing to fill in, and the fields stay as they are. This
    // works in a window that is not shown too, where a mouse click would need a place on the
    // screen.
    window.lbxList->SetItemIndex(row);
    if (row >= 0)
        window.lbxListClick();
}

// A second window on a menu of its own, never shown: the same steps done there with the
// buttons tell what a key, a menu or a drag in the window under test must do.
struct Twin {
    // The members depend on one another from top to bottom, and C++ initialises them in the order
    // of declaration: the editor comes first, as it owns the menu and the window is built on it.
    // They are destroyed in reverse, the window before the editor.
    zorvik::MenuEditor editor;
    // A reference into the editor, which also makes a Twin impossible to reassign.
    zorvik::Menu& menu = editor.Items();
    TForm1 form { editor };
};

// Base of the tests that do something in two ways: in the visible window by key or drag, and in
// the twin with the buttons.
class ItemCommandsTest : public Unit1Test {
protected:
    // Both windows alike: the saved bytes, the current row, the sample and the item fields.
    void ExpectLikeTwin()
    {
        // Comparing the saved bytes covers the captions, links, order and mark at once, without
        // naming the tables one by one.
        EXPECT_EQ(Saved(*menu), Saved(twin.menu));
        EXPECT_EQ(form->lbxList->ItemIndex(), twin.form.lbxList->ItemIndex());
        EXPECT_EQ(Sample(), twin.form.cbxList->currentText());
        EXPECT_EQ(form->ediCaption->text(), twin.form.ediCaption->text());
        EXPECT_EQ(form->ediLink->text(), twin.form.ediLink->text());
        EXPECT_EQ(form->CheckBox1->isChecked(), twin.form.CheckBox1->isChecked());
        EXPECT_TRUE(messages.empty());
    }

    // Built on a menu of its own, so loading or editing it leaves the fixture's menu alone; a test
    // has to load both before comparing them.
    Twin twin;
};

struct KeyCommand {
    const char* name;
    // Held as one combination and split into key and modifiers when it is sent.
    QKeyCombination key;
    // The button that is clicked in the twin as the measure for the key.
    Button button;
};

// The right arrow belongs to sbnBkw, which indents, and the left arrow to sbnFrw, which takes an
// indent off: the direction of the key is the direction the text moves.
const KeyCommand KeyCommands[] = {
    { "ShiftInsert", Qt::SHIFT | Qt::Key_Insert, &TForm1::sbnAddUp },
    { "Insert", QKeyCombination(Qt::Key_Insert), &TForm1::sbnAddDown },
    { "Delete", QKeyCombination(Qt::Key_Delete), &TForm1::sbnDel },
    { "AltUp", Qt::ALT | Qt::Key_Up, &TForm1::sbnUp },
    { "AltDown", Qt::ALT | Qt::Key_Down, &TForm1::sbnDown },
    { "AltRight", Qt::ALT | Qt::Key_Right, &TForm1::sbnBkw },
    { "AltLeft", Qt::ALT | Qt::Key_Left, &TForm1::sbnFrw },
};

struct CurrentRow {
    const char* name;
    // Number of items loaded before the key is sent.
    int rows;
    int current; // -1: none
};

// The edges of the list as well as its middle: nothing chosen, where most commands have nothing to
// act on, the first and last rows, where a move has nowhere to go, and a full list of 1000, in
// which an insertion is refused.
const CurrentRow CurrentRows[] = {
    { "NoRow", 5, -1 },
    { "First", 5, 0 },
    { "Middle", 5, 2 },
    { "Last", 5, 4 },
    { "Row998Of1000", 1000, 998 },
};

// The parameter is a pair of key and row, so the whole grid runs through one test body.
class KeyTest : public ItemCommandsTest,
                public ::testing::WithParamInterface<std::tuple<KeyCommand, CurrentRow>> { };

// Both windows get the same items, mark and row. Then one gets the key and the other the button,
// and they have to end up alike.
TEST_P(KeyTest, DoesWhatItsButtonDoes)
{
    const auto& [command, current] = GetParam();
    // Indented captions, so that outdenting has something to take off; the second item
    // carries the mark.
    const std::vector<QString> captions = Numbered(current.rows, Indent);
    // The mark sits on the second item, so keys used in the rows around it also show how the
    // number follows its item.
    Load(captions, 2);
    LoadInto(twin.menu, twin.form, captions, 2);
    Choose(*form, current.current);
    Choose(twin.form, current.current);

    // The keys are commands of the list and reach it only while it has the focus.
    form->lbxList->setFocus();
    QTest::keyClick(form->lbxList, command.key.key(), command.key.keyboardModifiers());
    (twin.form.*command.button)->click();

    ExpectLikeTwin();
    EXPECT_TRUE(form->lbxList->hasFocus()) << "the next key acts on the list too";
}

// All pairs are made: 7 keys with 5 rows give 35 tests.
INSTANTIATE_TEST_SUITE_P(Unit1, KeyTest,
    ::testing::Combine(::testing::ValuesIn(KeyCommands), ::testing::ValuesIn(CurrentRows)),
    [](const auto& test) {
        // Joins the two names, as in ShiftInsert_NoRow, which keeps each name in the grid unique.
        return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
    });

// Checks names, order and keys of the commands in both menus from one list, then opens the three
// top menus by their letters.
TEST_F(Unit1Test, TheEditMenuHoldsTheItemCommandsWithTheirKeys)
{
    // The order matters, because the comparison is made entry by entry.
    const std::vector<std::pair<QString, QKeySequence>> expected = {
        { QStringLiteral("Добавить выше"), QKeySequence(Qt::SHIFT | Qt::Key_Insert) },
        { QStringLiteral("Добавить ниже"), QKeySequence(Qt::Key_Insert) },
        { QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete) },
        { QStringLiteral("Переместить выше"), QKeySequence(Qt::ALT | Qt::Key_Up) },
        { QStringLiteral("Переместить ниже"), QKeySequence(Qt::ALT | Qt::Key_Down) },
        { QStringLiteral("Увеличить отступ"), QKeySequence(Qt::ALT | Qt::Key_Right) },
        { QStringLiteral("Уменьшить отступ"), QKeySequence(Qt::ALT | Qt::Key_Left) },
        { QStringLiteral("Переместить в начало"), QKeySequence(Qt::ALT | Qt::Key_Home) },
        { QStringLiteral("Переместить в конец"), QKeySequence(Qt::ALT | Qt::Key_End) },
        { QStringLiteral("Переместить на место..."),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G) },
        { QStringLiteral("Переместить раздел выше"),
            QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Up) },
        { QStringLiteral("Переместить раздел ниже"),
            QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Down) },
        { QStringLiteral("Увеличить отступ раздела"),
            QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Right) },
        { QStringLiteral("Уменьшить отступ раздела"),
            QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Left) },
        { QStringLiteral("Вырезать"), QKeySequence(Qt::CTRL | Qt::Key_X) },
        { QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C) },
        { QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V) },
    };
    // Separators are left out, so the groups may be divided differently without touching this
    // list.
    const auto commands = [](const QMenu* shown) {
        std::vector<std::pair<QString, QKeySequence>> items;
        for (const QAction* action : shown->actions())
            if (!action->isSeparator())
                items.emplace_back(action->text(), action->shortcut());
        return items;
    };
    // Undo and redo head the menu and finding ends it; the context menu holds all but undo and
    // redo.
    auto edit = expected;
    edit.insert(edit.begin(),
        { { QStringLiteral("Отменить"), QKeySequence(Qt::CTRL | Qt::Key_Z) },
            { QStringLiteral("Повторить"), QKeySequence(Qt::CTRL | Qt::Key_Y) } });
    edit.insert(edit.end(),
        { { QStringLiteral("Найти..."), QKeySequence(Qt::CTRL | Qt::Key_F) },
            { QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3) },
            { QStringLiteral("Найти назад"), QKeySequence(Qt::SHIFT | Qt::Key_F3) },
            { QStringLiteral("Перейти к пункту..."), QKeySequence(Qt::CTRL | Qt::Key_G) } });
    EXPECT_EQ(commands(form->mnuEdit), edit);
    // Skips the first two entries of the edit menu, undo and redo, and keeps all the rest, finding
    // included.
    const std::vector<std::pair<QString, QKeySequence>> context(edit.begin() + 2, edit.end());
    EXPECT_EQ(commands(form->PopupMenu1), context);

    // Alt with the marked letter opens a menu.
    const std::pair<QChar, QMenu*> accelerators[] = { { QChar(u'ф'), form->mnuFile },
        { QChar(u'п'), form->mnuEdit }, { QChar(u'с'), form->mnuService } };
    for (const auto& [letter, opened] : accelerators) {
        // Focus goes back to the list each time, since opening a menu takes it away.
        form->lbxList->setFocus();
        // Qt's key code for a letter outside Latin is the code of its capital, so the key is made
        // from the upper-case letter, while the text of the event carries the small one.
        QTest::sendKeyEvent(QTest::Click, form->lbxList, Qt::Key(letter.toUpper().unicode()),
            QString(letter), Qt::AltModifier);
        EXPECT_TRUE(opened->isVisible()) << opened->title().toStdString();
        // An open menu would receive the next Alt key itself, and the second letter would not
        // reach the menu bar.
        opened->hide();
    }
}

// The item keys are shortcuts of the list only. In the fields, the tick box, the folder list and
// the sample the same keys keep their usual meaning, or do nothing, and leave the items alone.
TEST_F(Unit1Test, TheItemKeysLeaveTheFieldsAndTheSampleTheirOwn)
{
    Load({ u"Alpha"_s, u"Beta"_s, u"Gamma"_s }, 1);
    ClickRow(1);
    // The expected state is kept once, because none of the keys sent in the loop may change it.
    const std::vector<QString> rows = Rows();
    struct Case {
        QWidget* target;
        QKeyCombination key;
    };
    // Pairs of a control and a key that would add, move, indent or delete an item if the list had
    // the focus.
    const Case cases[] = {
        { form->ediLink, QKeyCombination(Qt::Key_Insert) },
        { form->ediLink, Qt::ALT | Qt::Key_Up },
        { form->ediLink, Qt::SHIFT | Qt::Key_Insert },
        { form->CheckBox1, QKeyCombination(Qt::Key_Delete) },
        { form->dlbLocalHomeDir, Qt::ALT | Qt::Key_Right },
        { form->dlbLocalHomeDir, QKeyCombination(Qt::Key_Delete) },
    };
    for (const Case& c : cases) {
        // Names the control's class in a failure, as the loop's checks look the same for each
        // case.
        SCOPED_TRACE(c.target->metaObject()->className());
        c.target->setFocus();
        QTest::keyClick(c.target, c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(form->lbxList->ItemIndex(), 1);
    }

    // Delete in the caption field deletes a character.
    form->ediCaption->setFocus();
    // With the cursor in front of the text, Delete takes the first letter: "Beta" becomes "eta",
    // in the field and in the row.
    form->ediCaption->home(false);
    QTest::keyClick(form->ediCaption, Qt::Key_Delete);
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("eta"));
    EXPECT_EQ(Rows(), (std::vector<QString> { u"Alpha"_s, u"eta"_s, u"Gamma"_s }));

    // Alt+Down in the sample opens its list and moves no item.
    form->cbxList->setFocus();
    QTest::keyClick(form->cbxList, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(form->cbxList->view()->isVisible());
    // The popup takes keyboard and mouse while it is open, so it is closed before the test goes
    // on.
    form->cbxList->hidePopup();
    EXPECT_EQ(Rows(), (std::vector<QString> { u"Alpha"_s, u"eta"_s, u"Gamma"_s }));
    EXPECT_EQ(Tables().SelectedNo, 1);
}

// Three ways to open the context menu, by mouse and by keyboard, each of which has to act on the
// row it was opened for.
TEST_F(Unit1Test, TheListsContextMenuHoldsTheSameCommands)
{
    // The mouse case does not choose the row beforehand: the right click itself has to choose it.
    // The keyboard ways act on a row that is chosen already.
    const std::pair<const char*, std::function<void()>> gestures[] = {
        { "right click",
            [this] {
                // Through the window, where Qt makes a context menu of a right click.
                const QPoint at = form->lbxList->viewport()->mapTo(form.get(), RowRect(2).center());
                QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, at);
            } },
        { "menu key",
            [this] {
                ClickRow(2);
                QTest::keyClick(form->lbxList, Qt::Key_Menu);
            } },
        { "Shift+F10",
            [this] {
                ClickRow(2);
                QTest::keyClick(form->lbxList, Qt::Key_F10, Qt::ShiftModifier);
            } },
    };
    for (const auto& [name, open] : gestures) {
        SCOPED_TRACE(name);
        // Loaded anew for each gesture, since the command run at the end deletes C.
        Load({ u"A"_s, u"B"_s, u"C"_s, u"D"_s }, 1);
        open();
        ASSERT_TRUE(form->PopupMenu1->isVisible());
        EXPECT_EQ(form->lbxList->ItemIndex(), 2);
        EXPECT_EQ(form->ediCaption->text(), QStringLiteral("C"));
        // Near the row it is for.
        const QRect row(
            form->lbxList->viewport()->mapToGlobal(RowRect(2).topLeft()), RowRect(2).size());
        // The menu's top has to lie within one row's height of the row's middle, in screen
        // coordinates.
        EXPECT_LE(std::abs(form->PopupMenu1->pos().y() - row.center().y()), row.height());

        // A click at the action's place in the menu, as a user makes it, which also closes the
        // menu.
        QTest::mouseClick(form->PopupMenu1, Qt::LeftButton, {},
            form->PopupMenu1->actionGeometry(form->mniDel).center());
        EXPECT_FALSE(form->PopupMenu1->isVisible());
        EXPECT_EQ(Rows(), (std::vector<QString> { u"A"_s, u"B"_s, u"D"_s }));
    }
}

// Builds a whole menu without the mouse. Each step relies on where the focus and the chosen row
// were left by the one before, so changing the order of steps changes what the later keys act on.
TEST_F(ItemCommandsTest, AMenuOf12ItemsIsBuiltReorderedIndentedAndSavedWithTheKeyboardAlone)
{
    // The rest of the test sends keys to the focused widget, so a wrong starting point would send
    // all of them astray.
    ASSERT_EQ(QApplication::focusWidget(), form->lbxList) << "the keyboard starts in the list";
    // The focused widget is looked up before each press, because a Tab in a series moves it. A
    // failed ASSERT leaves only this lambda, not the test.
    const auto key = [](QKeyCombination pressed, int times = 1) {
        for (int i = 0; i < times; ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            QTest::keyClick(focused, pressed.key(), pressed.keyboardModifiers());
        }
    };
    const auto type = [](const QString& text) { TypeText(QApplication::focusWidget(), text); };
    const QKeyCombination tab(Qt::Key_Tab), backTab(Qt::SHIFT | Qt::Key_Tab);
    const QKeyCombination down(Qt::Key_Down), up(Qt::Key_Up), space(Qt::Key_Space);
    const QKeyCombination selectAll(Qt::CTRL | Qt::Key_A);
    // From the list the caption field is two keys of Tab away, the link one more; three of
    // Shift+Tab lead back.
    const auto fillFields = [&](const QString& caption, const QString& link) {
        // The path follows the Tab order: list, sample, caption, link. Both fields are selected
        // before typing, so what they held is replaced.
        key(tab, 2);
        key(selectAll);
        type(caption);
        key(tab);
        key(selectAll);
        type(link);
        key(backTab, 3);
    };

    // The first item is made from the fields; then eleven more below it, each named.
    fillFields(QStringLiteral("Главная"), QStringLiteral("index.htm"));
    // The list is still empty, so Insert takes the item from the two fields, as the add button
    // does.
    key(QKeyCombination(Qt::Key_Insert));
    // The new item is not chosen by itself; the arrow key chooses row 0.
    key(down);
    // Adding below leaves the chosen row where it is, so eleven presses put eleven placeholders
    // into rows 1 to 11.
    key(QKeyCombination(Qt::Key_Insert), 11);
    for (int i = 1; i <= 11; ++i) {
        key(down);
        // Row i gets the caption with the number i and the link p followed by i, so the final
        // order can be read from the numbers.
        fillFields(QStringLiteral("Пункт %1").arg(i), QStringLiteral("p%1.htm").arg(i));
    }
    ASSERT_EQ(form->lbxList->count(), 12);
    ASSERT_EQ(QApplication::focusWidget(), form->lbxList);

    // The last item five places up, indented twice and back once, then one place down;
    // the item above it indented too.
    key(Qt::ALT | Qt::Key_Up, 5);
    // Item 11 has moved from row 11 to row 6, just above item 6; two indents and one step back
    // leave it one indent.
    key(Qt::ALT | Qt::Key_Right, 2);
    key(Qt::ALT | Qt::Key_Left);
    key(Qt::ALT | Qt::Key_Down);
    // After the step down item 11 is in row 7 and item 6 in row 6, so one arrow key up chooses
    // item 6 for the next indent.
    key(up);
    key(Qt::ALT | Qt::Key_Right);
    // An item added above and deleted again.
    key(Qt::SHIFT | Qt::Key_Insert);
    // The placeholder went into row 6 and pushed the chosen item 6 down to row 7; one key up
    // chooses the placeholder, which is then deleted.
    key(up);
    key(QKeyCombination(Qt::Key_Delete));
    // The third item pre-selected with the tick box and indented with its button, four and
    // five keys of Shift+Tab away from the list.
    key(down, 3);
    key(backTab, 4);
    ASSERT_EQ(QApplication::focusWidget(), form->CheckBox1);
    key(space);
    key(backTab);
    ASSERT_EQ(QApplication::focusWidget(), form->sbnBkw);
    key(space);

    const QString path = startDir + QStringLiteral("/menu.js");
    // The answer has to be in place before the key, because saving asks for the name at once.
    form->SaveDialog1.AnswerNext(path);
    key(Qt::CTRL | Qt::Key_S);

    // Turns the expected caption into the menu's one-byte code page before the line is built.
    const auto line = [](bool selected, const char* link, const QString& caption) {
        return ItemLine(selected, link, ToAnsi(caption));
    };
    const auto item = [](int i) { return QStringLiteral("Пункт %1").arg(i); };
    // Item 11 stands between 6 and 7, items 2, 6 and 11 have one indent, and the mark has gone
    // from the first item to the third.
    EXPECT_EQ(ReadFile(path),
        line(false, "index.htm", QStringLiteral("Главная")) + line(false, "p1.htm", item(1))
            + line(true, "p2.htm", Indent + item(2)) + line(false, "p3.htm", item(3))
            + line(false, "p4.htm", item(4)) + line(false, "p5.htm", item(5))
            + line(false, "p6.htm", Indent + item(6)) + line(false, "p11.htm", Indent + item(11))
            + line(false, "p7.htm", item(7)) + line(false, "p8.htm", item(8))
            + line(false, "p9.htm", item(9)) + line(false, "p10.htm", item(10)));
    EXPECT_TRUE(messages.empty());
}

struct DragCase {
    const char* name;
    // Places before and after the move, both counted as the rows stand when nothing is being
    // dragged.
    int from, to; // places from 0
    // Number of the marked item from 1, or 0 for none.
    int selectedNo;
};

// Uses the twin as measure, with the move buttons in place of the drag.
class DragTest : public ItemCommandsTest, public ::testing::WithParamInterface<DragCase> { };

// A drag is one change of the model, while the buttons take a step for each place; rows, mark,
// sample and fields must come out the same.
TEST_P(DragTest, OneDragMovesARowAsTheMoveButtonsStepByStepWould)
{
    const DragCase& c = GetParam();
    const std::vector<QString> captions = Numbered(300);
    Load(captions, c.selectedNo);
    LoadInto(twin.menu, twin.form, captions, c.selectedNo);
    // Only the twin's row is chosen beforehand. In the window under test the drag itself has to
    // choose the row that was moved.
    Choose(twin.form, c.from);
    SpeedButton* step = c.to < c.from ? twin.form.sbnUp : twin.form.sbnDown;
    // From place 249 to place 9 these are 240 clicks upwards.
    for (int i = 0; i < std::abs(c.to - c.from); ++i)
        step->click();

    // As the list view drops a row it dragged: Qt names the row it goes before.
    const ModelTester tester(form->lbxList->model());
    // The destination is counted before the row is taken out: to move row 3 down to place 4 it
    // goes before row 5, and to move row 249 up to place 9 it goes before row 9.
    EXPECT_TRUE(form->lbxList->model()->moveRow({}, c.from, {}, c.to > c.from ? c.to + 1 : c.to));
    ExpectLikeTwin();
    EXPECT_EQ(form->lbxList->ItemIndex(), c.to);
    // Captions are the original row numbers, so the field has to show the number the dragged row
    // started with.
    EXPECT_EQ(form->ediCaption->text(), QString::number(c.from));
}

// With the mark on item 100, in row 99, a row dragged from below it to above pushes the item down
// and its number becomes 101; a row dragged the other way makes it 99. With mark 250 the dragged
// row 249 is the marked item itself and takes the mark along to number 10.
const DragCase DragCases[] = {
    { "Place250To10", 249, 9, 0 },
    { "Place250To10PastTheMark", 249, 9, 100 },
    { "Place250To10WithTheMark", 249, 9, 250 },
    { "Place10To250PastTheMark", 9, 249, 100 },
    { "OnePlaceDown", 3, 4, 4 },
};

// Names the tests after their cases, as in the other suites.
INSTANTIATE_TEST_SUITE_P(Unit1, DragTest, ::testing::ValuesIn(DragCases),
    [](const auto& test) { return std::string(test.param.name); });

// The list accepts moves of its own rows only, so an event carrying a row's data but no list as
// its source has to leave the menu alone.
TEST_F(Unit1Test, RowsAreDraggedWithinTheListAndDropsFromElsewhereChangeNothing)
{
    Load({ u"A"_s, u"B"_s, u"C"_s }, 1);
    EXPECT_TRUE(form->lbxList->dragEnabled());
    EXPECT_EQ(form->lbxList->dragDropMode(), QAbstractItemView::InternalMove);

    // What a drag of a row carries, dropped where no drag from the list belongs: on the
    // window around the list, and into the list from another program (no source).
    std::unique_ptr<QMimeData> row(form->lbxList->model()->mimeData({ RowIndex(2) }));
    ASSERT_TRUE(row);
    const QPointF onRowA = RowRect(0).center();
    // An event made by hand and not by a running drag has no source widget, which is just how a
    // drag from another program looks.
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, row.get(), Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent onWindow(QPointF(5, 5), Qt::MoveAction, row.get(), Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &onWindow);
    // Dropped on the middle of row A, a place where a row of the list itself could be dropped.
    QDropEvent intoList(onRowA, Qt::MoveAction, row.get(), Qt::LeftButton, {});
    QApplication::sendEvent(form->lbxList->viewport(), &intoList);
    // Lets queued work run first, so that a change made a moment after the drop would be seen by
    // the checks.
    QCoreApplication::processEvents();

    EXPECT_EQ(Rows(), (std::vector<QString> { u"A"_s, u"B"_s, u"C"_s }));
    EXPECT_EQ(Tables().SelectedNo, 1);
    EXPECT_TRUE(messages.empty());
}

// --- Files -----------------------------------------------------------------------------

TEST_F(Unit1Test, OpensAFileThroughTheDialog)
{
    const QString path = startDir + QStringLiteral("/menu.js");
    // The first caption is the same Windows-1251 word as in the save test above; the second begins
    // with one indent, which in this code page is A0, 20, A0, 20.
    ASSERT_NO_FATAL_FAILURE(WriteFile(path,
        "document.writeln('<option value=\"index.htm\">\xC3\xEB\xE0\xE2\xED\xE0\xFF</option>');\r\n"
        "document.writeln('<option selected "
        "value=\"news.htm\">\xA0\x20\xA0\x20News</option>');\r\n"));
    // Gives the fields something to show, so that it can be checked that opening another file does
    // not refill them.
    Load({ u"old"_s }, 1);
    ClickRow(0);

    // Stays empty if the command never asked for a file, which the check after the command turns
    // into a clear failure.
    std::optional<AskedDialog> asked;
    form->OpenDialog1.AnswerNext([&](const FileDialog& dialog) {
        asked = Asked(dialog);
        return std::optional<QString>(path);
    });
    form->mnuOpen->trigger();

    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->Title, QStringLiteral("Выбор файла сохранения меню (выпадающего списка)"));
    EXPECT_EQ(asked->Filter, QStringLiteral("Java Script (*.js)|*.js|Все файлы (*.*)|*.*"));
    // With nothing opened yet, the dialog starts in the site folder, here still the start folder,
    // and offers no name.
    EXPECT_EQ(asked->InitialDir, startDir);
    EXPECT_EQ(asked->FileName, QString());

    EXPECT_EQ(Rows(), (std::vector<QString> { QStringLiteral("Главная"), Indent + u"News"_s }));
    EXPECT_EQ(Sample(), Indent + u"News"_s);
    // Opening a file chooses no row, even though the file has a marked item; the mark shows in the
    // sample alone.
    EXPECT_EQ(form->lbxList->ItemIndex(), -1);
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("old")) << "fields stay as they were";
    EXPECT_TRUE(messages.empty());
}

// Reads and writes a menu without touching it. Letters outside ASCII in links and captions, an
// empty link, quotes in a caption and the mark all have to come back as they were.
TEST_F(Unit1Test, SavesWhatItOpenedByteForByte)
{
    const std::string bytes = "document.writeln('<option value=\"a.htm\">\xC0</option>');\r\n"
                              "document.writeln('<option selected "
                              "value=\"\xE1/\xE2.htm\">\xA0\x20\xA0\x20\xC1</option>');\r\n"
                              "document.writeln('<option value=\"\">\"quoted\"</option>');\r\n";
    const QString in = startDir + QStringLiteral("/in.js");
    // The name has no extension, and the file has to be written under just that name with nothing
    // added.
    const QString out = startDir + QStringLiteral("/out");
    ASSERT_NO_FATAL_FAILURE(WriteFile(in, bytes));
    form->OpenDialog1.AnswerNext(in);
    form->mnuOpen->trigger();
    ASSERT_EQ(form->lbxList->count(), 3);

    form->SaveDialog1.AnswerNext(out);
    form->mnuSave->trigger();
    EXPECT_EQ(ReadFile(out), bytes);

    // The save dialog opens next time with the name confirmed last.
    std::optional<QString> offered;
    form->SaveDialog1.AnswerNext([&](const FileDialog& dialog) {
        offered = dialog.FileName;
        return std::optional<QString>();
    });
    form->mnuSave->trigger();
    EXPECT_EQ(offered, out);
    EXPECT_TRUE(messages.empty());
}

// A name that is no UTF-8 reaches the dialogs as the command line passes it; the file read and
// the file written are those very bytes, not a look-alike.
TEST_F(Unit1Test, OpensAndSavesUnderANameThatIsNoUtf8)
{
    const std::string bytes = ItemLine(true, "a.htm", "A");
    // A lone E0 before a full stop is not valid UTF-8. The text form of a path has to carry such
    // bytes through the dialog and give them back unchanged.
    const std::string in = TextToPath(startDir) + "/in\xE0.js";
    const std::string out = TextToPath(startDir) + "/out\xE1.js";
    // Written through a plain stream, which takes the name as bytes and does no conversion of its
    // own.
    std::ofstream(in, std::ios::binary) << bytes;
    form->OpenDialog1.AnswerNext(PathToText(in));
    form->mnuOpen->trigger();
    ASSERT_EQ(form->lbxList->count(), 1);

    form->SaveDialog1.AnswerNext(PathToText(out));
    form->mnuSave->trigger();
    // Read back by the same bytes for the same reason; a converted name would open another file or
    // none.
    std::ifstream saved(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), bytes);
    EXPECT_TRUE(messages.empty());
}

// The file is read before the old menu is replaced, so a failure must leave the rows, the mark and
// the sample as they were.
TEST_F(Unit1Test, AFailedOpenShowsTheErrorAndKeepsTheList)
{
    Load({ u"A"_s, u"B"_s }, 2);
    const QString missing = startDir + QStringLiteral("/missing.js");
    form->OpenDialog1.AnswerNext(missing);
    form->mnuOpen->trigger();

    // Ends the test if there is no message, since the lines below look at the first one.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Error);
    // The title comes from the name of the running program, which here is the test's own.
    EXPECT_EQ(messages[0].title, QStringLiteral("test_unit1"));
    EXPECT_EQ(messages[0].text, QStringLiteral("File not found."));
    // The path is kept apart from the sentence, in the message's second text.
    EXPECT_EQ(messages[0].informativeText, missing);
    EXPECT_EQ(Rows(), (std::vector<QString> { u"A"_s, u"B"_s }));
    EXPECT_EQ(Tables().SelectedNo, 2);
    EXPECT_EQ(Sample(), QStringLiteral("B"));
}

// Cancels a read from inside its progress dialog and checks that the menu is the old one, then
// opens the same file without cancelling.
TEST_F(Unit1Test, CancellingTheReadKeepsTheList)
{
    Load({ u"A"_s, u"B"_s }, 2);
    const QString path = startDir + QStringLiteral("/menu.js");
    WriteFile(path, ItemLine(false, "x.htm", "X"));
    // Makes the dialog come up at once; a file this small would be read before a later dialog
    // could show.
    form->ReadProgressDelay = 0;
    QString label, button;
    // Runs inside the read, when the dialog first lets events through.
    QTimer::singleShot(0, form.get(), [&] {
        // The dialog is found as the active modal window, because the command that owns it is
        // still running and does not hand it out.
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // Leaves the lambda only. The texts then stay empty, and the comparisons after the read
        // fail.
        ASSERT_TRUE(dialog);
        label = dialog->labelText();
        auto* cancel = dialog->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        button = cancel->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    form->OpenDialog1.AnswerNext(path);
    form->mnuOpen->trigger();

    EXPECT_EQ(label, QStringLiteral("Чтение файла «menu.js»…"));
    EXPECT_EQ(button, QStringLiteral("Отмена"));
    EXPECT_EQ(Rows(), (std::vector<QString> { u"A"_s, u"B"_s }));
    EXPECT_EQ(Tables().SelectedNo, 2);
    // A progress dialog left open would block the window for the user although the command had
    // ended.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(messages.empty());

    // Not cancelled, the same file opens.
    QApplication::processEvents();
    form->OpenDialog1.AnswerNext(path);
    form->mnuOpen->trigger();
    EXPECT_EQ(Rows(), (std::vector<QString> { u"X"_s }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Unit1Test, AFileOfMoreThan1000ItemsShowsTheFirst1000AndSaysSo)
{
    std::string bytes;
    // Numbered from 0 to 1002, so the last item that fits has the caption 999 and the three after
    // it are left out.
    for (int i = 0; i < 1003; ++i)
        bytes += "document.writeln('<option value=\"x\">" + std::to_string(i) + "</option>');\r\n";
    const QString path = startDir + QStringLiteral("/big.js");
    ASSERT_NO_FATAL_FAILURE(WriteFile(path, bytes));
    form->OpenDialog1.AnswerNext(path);
    form->mnuOpen->trigger();

    EXPECT_EQ(form->lbxList->count(), 1000);
    EXPECT_EQ(form->lbxList->ItemText(999), QStringLiteral("999"));
    ASSERT_EQ(messages.size(), 1u);
    // The cut is told as information and not as an error, as the open itself succeeded.
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Information);
    EXPECT_EQ(messages[0].text,
        QStringLiteral("В файле больше 1000 элементов: показаны первые 1000, не вошло 3."));
}

// Goes through the three commands that ask for a file and cancels each, then checks the rows, the
// link, the folder and the messages.
TEST_F(Unit1Test, CancelledDialogsChangeNothing)
{
    Load({ u"A"_s }, 1);
    ClickRow(0);
    form->OpenDialog1.AnswerNext(std::nullopt);
    form->mnuOpen->trigger();
    // An answer serves one dialog only, so it is given again for the picker, which shares
    // OpenDialog1 with the open command.
    form->OpenDialog1.AnswerNext(std::nullopt);
    form->sbnSelect->click();
    form->SaveDialog1.AnswerNext(std::nullopt);
    form->mnuSave->trigger();
    EXPECT_EQ(Rows(), std::vector<QString> { u"A"_s });
    EXPECT_EQ(form->ediLink->text(), QStringLiteral("a.htm"));
    // The folder is fresh for each test, so any file in it would have been written by the
    // cancelled save.
    EXPECT_TRUE(QDir(startDir).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.empty());
}

// The picker starts from the link the item has and turns the chosen file into a path relative to
// the site folder.
TEST_F(Unit1Test, ThePickerMakesALinkBelowTheSiteFolder)
{
    ASSERT_TRUE(QDir(startDir).mkpath(QStringLiteral("site/img")));
    ASSERT_NO_FATAL_FAILURE(WriteFile(startDir + QStringLiteral("/site/img/a.gif"), "GIF"));
    // The site folder is one level below the start folder, so a link made relative to the wrong
    // one would begin with site/.
    form->SetSiteFolder((startDir + QStringLiteral("/site")).toStdString());
    Load({ u"A"_s });
    menu->SetLink(1, "img/old.gif");
    ClickRow(0);
    // Shows that the note really changes later: the item starts with a link that has no file.
    ASSERT_EQ(form->Label5->text(), QStringLiteral("Файл не найден!"));

    std::optional<AskedDialog> asked;
    form->OpenDialog1.AnswerNext([&](const FileDialog& dialog) {
        asked = Asked(dialog);
        return std::optional<QString>(startDir + QStringLiteral("/site/img/a.gif"));
    });
    QTest::mouseClick(form->sbnSelect, Qt::LeftButton);

    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->Title, QStringLiteral("Выбор файла для гиперссылки"));
    EXPECT_EQ(asked->Filter, QStringLiteral("Все файлы (*.*)|*.*"));
    EXPECT_EQ(asked->InitialDir, startDir + QStringLiteral("/site"));
    // The name offered is the site folder joined with the item's present link, even though that
    // file does not exist.
    EXPECT_EQ(asked->FileName, startDir + QStringLiteral("/site/img/old.gif"));
    EXPECT_EQ(form->ediLink->text(), QStringLiteral("img/a.gif"));
    // From the chosen path the site folder and the slash after it are taken off, which leaves
    // img/a.gif; the table gets the same text as the field.
    EXPECT_EQ(Tables().Links[1], "img/a.gif");
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл существует"));

    // A file outside the site folder cannot be linked to: the link stays.
    form->OpenDialog1.AnswerNext(startDir + QStringLiteral("/elsewhere.htm"));
    QTest::mouseClick(form->sbnSelect, Qt::LeftButton);
    // The field could only name the file with a path that leaves the site, so the old link is kept
    // and the user is told.
    EXPECT_EQ(Tables().Links[1], "img/a.gif");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
        QStringLiteral("Файл лежит вне локального каталога сайта: ссылка не изменена."));
}

// --- Widening --------------------------------------------------------------------------

TEST_F(Unit1Test, ALongCaptionWidensTheWindowByItsConstants)
{
    // The longest caption decides, wherever it stands in the list; here it is the second one with
    // 60 characters.
    Load({ QString(10, u'a'), QString(60, u'b'), QString(50, u'c') });
    // Up from the 565 that the window starts with.
    EXPECT_EQ(form->OuterWidth(), 580);
    // The controls keep the constants' distances; the list gives up the room the item group
    // needs, so that the group stays in the window with no scroll bar.
    QApplication::processEvents();
    const int list = form->lbxList->width();
    EXPECT_LT(list, 360);
    // The distances are tied to the list's width, so they hold for whatever width the fonts of the
    // machine lead to.
    EXPECT_EQ(form->GroupBox2->x(), 8 + list + 10);
    EXPECT_EQ(form->GroupBox1->width(), list + 195);
    EXPECT_EQ(form->cbxList->width(), list + 179);
    EXPECT_FALSE(form->ClientArea->horizontalScrollBar()->isVisible());
    // The right edge of the item group lies within the visible part, which is why no scroll bar is
    // needed.
    EXPECT_LE(form->GroupBox2->geometry().right(), form->ClientArea->viewport()->width());

    // A new list never narrows it back.
    form->mnuNew->trigger();
    Load({ u"short"_s });
    // Width only grows: after a wide menu, a short one keeps the wide layout, both in the list and
    // in the window.
    EXPECT_EQ(form->lbxList->width(), list);
    EXPECT_EQ(form->OuterWidth(), 580);
}

// Captions of 44 characters still fit the window as it starts, in Latin and in Cyrillic letters
// alike, so no width or place changes.
TEST_F(Unit1Test, CaptionsOf44CharactersLeaveTheLayout)
{
    Load({ QString(44, u'x'), QString(44, QChar(0x0416)) });
    EXPECT_EQ(form->lbxList->width(), 265);
    EXPECT_EQ(form->GroupBox2->x(), 284);
    EXPECT_EQ(form->OuterWidth(), 565);
}

// --- Long captions ---------------------------------------------------------------------

TEST_F(Unit1Test, AHugeCaptionIsShownCutAndSavedWholeAfterEditingTheItem)
{
    // Five times 2 to the power of 20, which is 5242880 bytes: far more than a field or a row
    // could reasonably show.
    const std::string huge = LongCaption(5 << 20);
    const QString in = startDir + QStringLiteral("/in.js");
    WriteFile(in,
        ItemLine(false, "a.htm", "A") + ItemLine(true, "b.htm", huge)
            + ItemLine(false, "c.htm", "C"));
    form->OpenDialog1.AnswerNext(in);
    form->mnuOpen->trigger();
    ASSERT_EQ(form->lbxList->count(), 3);

    // The cut is made in bytes, which in this code page are characters, and an ellipsis is put
    // behind it. List, combo entry and sample have to agree on it.
    const QString shown = FromAnsi(huge.substr(0, ShownCaptionLimit)) + QChar(0x2026);
    EXPECT_EQ(form->lbxList->ItemText(1), shown);
    EXPECT_EQ(form->cbxList->itemText(1), shown);
    EXPECT_EQ(Sample(), shown);
    EXPECT_EQ(form->OuterWidth(), form->ScreenWidth()) << "widened as far as the screen goes";

    // The field shows the caption's beginning and takes no typing.
    ClickRow(1);
    // If the field could be edited, its shortened text would be written back and the rest of the
    // caption would be lost.
    EXPECT_TRUE(form->ediCaption->isReadOnly());
    EXPECT_EQ(form->ediCaption->text(), shown);
    // The field's label changes too, so the user can see that this caption is not like the others.
    EXPECT_NE(form->Label3->text(), QStringLiteral("Название"));
    form->ediCaption->setFocus();
    TypeText(form->ediCaption, QStringLiteral("x"));
    // Compared with == inside EXPECT_TRUE: on a failure EXPECT_EQ would print both texts of five
    // megabytes.
    EXPECT_TRUE(Tables().Captions[1] == huge);

    // The item's link, its indent and the mark change; the caption stays whole.
    form->ediLink->selectAll();
    TypeText(form->ediLink, QStringLiteral("new.htm"));
    // The indent is put in front of the stored caption and not of the shown one, so this also
    // works on a caption that cannot be typed into.
    Press(&TForm1::sbnBkw);
    ClickRow(0);
    ClickCheckBox();
    const QString out = startDir + QStringLiteral("/out.js");
    form->SaveDialog1.AnswerNext(out);
    form->mnuSave->trigger();
    // The mark has moved to A, and the huge item has a new link and one indent before its
    // unshortened text.
    const std::string expected = ItemLine(true, "a.htm", "A")
        + ItemLine(false, "new.htm", std::string(zorvik::IndentUnit) + huge)
        + ItemLine(false, "c.htm", "C");
    EXPECT_TRUE(ReadFile(out) == expected) << "the caption was not saved whole";

    // An ordinary item makes the field editable again.
    ClickRow(2);
    EXPECT_FALSE(form->ediCaption->isReadOnly());
    EXPECT_EQ(form->Label3->text(), QStringLiteral("Название"));
    // The cursor goes to the end, so that the typed character is added to the caption.
    form->ediCaption->end(false);
    TypeText(form->ediCaption, QStringLiteral("!"));
    EXPECT_EQ(Tables().Captions[2], "C!");

    // The first item of an emptied list comes from the field, whole as well.
    Press(&TForm1::sbnDel);
    // C is gone already; now A goes and the huge item last, so the field is left showing the huge
    // one when the list is empty.
    ClickRow(0);
    Press(&TForm1::sbnDel);
    ClickRow(0);
    Press(&TForm1::sbnDel);
    ASSERT_EQ(form->lbxList->count(), 0);
    Press(&TForm1::sbnAddUp);
    // The new item gets the whole caption with its indent, although the field shows only the
    // beginning.
    EXPECT_TRUE(Tables().Captions[0] == std::string(zorvik::IndentUnit) + huge);
    EXPECT_TRUE(messages.empty());
}

// There are two limits: a caption slightly longer than a row shows is cut in the row but still
// stands whole in the field and can be edited there.
TEST_F(Unit1Test, ACaptionCutInTheRowsIsStillEditedWhole)
{
    // Three characters over the row's limit, so the cut takes off exactly "end".
    const QString caption = QString(qsizetype(ShownCaptionLimit), u'x') + QStringLiteral("end");
    Load({ u"A"_s, caption });
    EXPECT_EQ(Rows()[1], QString(qsizetype(ShownCaptionLimit), u'x') + QChar(0x2026));
    ClickRow(1);
    EXPECT_FALSE(form->ediCaption->isReadOnly());
    EXPECT_EQ(form->ediCaption->text(), caption);
    form->ediCaption->end(false);
    TypeText(form->ediCaption, QStringLiteral("!"));
    EXPECT_EQ(Tables().Captions[1], ToAnsi(caption + u"!"_s));
}

// --- Settings --------------------------------------------------------------------------

// --- Encodings ---------------------------------------------------------------------------

class EncodingTest : public Unit1Test {
protected:
    // Writes the bytes as a file and opens it through the window. A failed ASSERT returns from
    // this helper only, so callers wrap the call to stop their test as well.
    void Open(const std::string& bytes)
    {
        const QString path = startDir + QStringLiteral("/menu.js");
        ASSERT_NO_FATAL_FAILURE(WriteFile(path, bytes));
        form->OpenDialog1.AnswerNext(path);
        form->mnuOpen->trigger();
    }

    // Goes through the save command and its dialog and not straight to the menu, so the encoding
    // chosen in the window takes part.
    std::string SaveThroughWindow()
    {
        const QString path = startDir + QStringLiteral("/out.js");
        form->SaveDialog1.AnswerNext(path);
        form->mnuSave->trigger();
        return ReadFile(path);
    }

    // Reads the encoding from the two menu entries. The question mark stands for both or neither
    // being ticked, so entries that do not exclude each other fail any comparison.
    QString Encoding() const
    {
        return form->mnuUtf8->isChecked() && !form->mnuWindows1251->isChecked() ? u"UTF-8"_s
            : form->mnuWindows1251->isChecked() && !form->mnuUtf8->isChecked()  ? u"Windows-1251"_s
                                                                                : u"?"_s;
    }
};

// The three bytes that mark a file as UTF-8; the reader may find them or not, and the writer has
// to do as the file did.
const std::string Bom = "\xEF\xBB\xBF";

// A UTF-8 menu is shown, edited, indented and saved in UTF-8, its mark kept or not as read.
class Utf8MenuTest : public EncodingTest, public ::testing::WithParamInterface<bool> { };

// The captions mix Russian, Chinese and a symbol, which no single one-byte code page holds, so a
// detour through Windows-1251 anywhere would lose text.
TEST_P(Utf8MenuTest, IsEditedAndSavedInUtf8)
{
    // The same content is opened once with the mark and once without, and the saved file is
    // expected to begin the same way.
    const std::string mark = GetParam() ? Bom : std::string();
    ASSERT_NO_FATAL_FAILURE(
        Open(mark + ItemLine(false, "\xD1\x87\xD0\xB0\xD0\xB9.htm", "\xD0\xA7\xD0\xB0\xD0\xB9")
            + ItemLine(true, "\xE7\x9B\xAE.htm", "\xE7\x9B\xAE\xE5\xBD\x95")));
    EXPECT_EQ(Encoding(), u"UTF-8"_s);
    EXPECT_EQ(Rows(), (std::vector<QString> { u"Чай"_s, u"目录"_s }));
    EXPECT_EQ(Sample(), u"目录"_s);

    ClickRow(0);
    EXPECT_EQ(form->ediLink->text(), u"чай.htm"_s);
    TypeText(form->ediCaption, u" ☕"_s);
    TypeText(form->ediLink, u"#≥"_s);
    // In UTF-8 each no-break space takes two bytes, C2 and A0, so the indent of this menu is six
    // bytes long and not four.
    Press(&TForm1::sbnBkw);
    EXPECT_EQ(Rows()[0], Indent + u"Чай ☕"_s);
    EXPECT_EQ(SaveThroughWindow(),
        mark
            + ItemLine(false, "\xD1\x87\xD0\xB0\xD0\xB9.htm#\xE2\x89\xA5",
                "\xC2\xA0 \xC2\xA0 \xD0\xA7\xD0\xB0\xD0\xB9 \xE2\x98\x95")
            + ItemLine(true, "\xE7\x9B\xAE.htm", "\xE7\x9B\xAE\xE5\xBD\x95"));
    EXPECT_TRUE(messages.empty());

    form->mnuNew->trigger();
    EXPECT_EQ(Encoding(), u"Windows-1251"_s) << "a new menu";
    // Undoing the new menu brings back the encoding together with the items; otherwise the old
    // captions would be read in the wrong one.
    form->mniUndo->trigger();
    EXPECT_EQ(Encoding(), u"UTF-8"_s);
    EXPECT_EQ(Rows().size(), 2u);
}

// Runs the test for true and false and names the two after the presence of the mark.
INSTANTIATE_TEST_SUITE_P(Unit1, Utf8MenuTest, ::testing::Bool(),
    [](const auto& test) { return std::string(test.param ? "WithMark" : "WithoutMark"); });

// What Windows-1251 cannot hold stays in the field and is named; once the menu is UTF-8 it
// is taken, and undo takes the switch back.
TEST_F(EncodingTest, ACharacterOutsideTheCodePageIsNamedAndTakenOnlyInUtf8)
{
    Load({ u"Кофе"_s, u"B"_s }, 1);
    // The whole menu as bytes, to show later that refused typing has changed nothing and that undo
    // comes back to the same state.
    const std::string before = Saved(*menu);
    ClickRow(0);
    // The exclamation mark alone would fit the code page, but the text is taken or refused as a
    // whole, so the caption stays as it was.
    TypeText(form->ediCaption, u"☕!"_s);
    EXPECT_EQ(Saved(*menu), before);
    EXPECT_EQ(Rows()[0], u"Кофе"_s);
    EXPECT_EQ(form->ediCaption->text(), u"Кофе☕!"_s) << "the field keeps the user's text";
    for (const QString& told : { form->Label5->toolTip(), form->ediCaption->toolTip() }) {
        EXPECT_TRUE(told.contains(u"«☕» (U+2615)"_s)) << told.toStdString();
        EXPECT_TRUE(told.contains(u"UTF-8"_s)) << told.toStdString();
    }
    // The label shows the warning's beginning, within its width; the tooltip has it whole.
    EXPECT_TRUE(form->Label5->text().startsWith(u"Знак «☕»"_s))
        << form->Label5->text().toStdString();
    // Measured with the label's own font, so the check holds on machines with other fonts.
    EXPECT_LE(
        form->Label5->fontMetrics().horizontalAdvance(form->Label5->text()), form->Label5->width());
    EXPECT_TRUE(messages.empty()) << "no box per keystroke";
    TypeText(form->ediLink, u"≥"_s);
    // The link keeps its four Cyrillic letters in one byte each, without the refused sign.
    EXPECT_EQ(Tables().Links[1], "\xEA\xEE\xF4\xE5.htm");
    EXPECT_TRUE(form->ediLink->toolTip().contains(u"U+2265"_s));

    // The switch converts the stored texts and also takes in what the two fields have been holding
    // back.
    form->mnuUtf8->trigger();
    EXPECT_EQ(Encoding(), u"UTF-8"_s);
    EXPECT_EQ(Rows()[0], u"Кофе☕!"_s);
    // The same link in UTF-8: two bytes for each Cyrillic letter, and three for the sign that is
    // now accepted.
    EXPECT_EQ(Tables().Links[1], "\xD0\xBA\xD0\xBE\xD1\x84\xD0\xB5.htm\xE2\x89\xA5");
    EXPECT_EQ(form->ediCaption->toolTip(), QString());
    EXPECT_FALSE(form->Label5->text().contains(u"U+"_s));
    TypeText(form->ediCaption, u"☕"_s);
    EXPECT_EQ(Tables().Captions[0], "\xD0\x9A\xD0\xBE\xD1\x84\xD0\xB5\xE2\x98\x95!\xE2\x98\x95");

    // The first undo takes off the last typed cup; the second takes back the switch, and with it
    // the texts that came in with it.
    form->mniUndo->trigger();
    form->mniUndo->trigger();
    EXPECT_EQ(Encoding(), u"Windows-1251"_s);
    EXPECT_EQ(Saved(*menu), before);
    form->mniRedo->trigger();
    EXPECT_EQ(Encoding(), u"UTF-8"_s);
    // Redo repeats the switch alone, so the caption has the first cup and not the one typed
    // afterwards.
    EXPECT_EQ(Rows()[0], u"Кофе☕!"_s);
    EXPECT_TRUE(messages.empty());
}

// A switch that would lose characters is refused as a whole: an error is shown, and neither the
// bytes, the encoding nor the undo history changes.
TEST_F(EncodingTest, SwitchingToWindows1251IsRefusedForTextItCannotHold)
{
    // The first caption is a Cyrillic letter that Windows-1251 has, the other two hold signs that
    // it does not.
    ASSERT_NO_FATAL_FAILURE(Open(ItemLine(false, "a.htm", "\xD0\x90")
        + ItemLine(false, "b.htm", "Tea \xE2\x98\x95") + ItemLine(false, "c.htm", "\xE2\x89\xA5")));
    const std::string before = Saved(*menu);
    const std::size_t steps = form->History().UndoSteps();
    form->mnuWindows1251->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Error);
    // The message has to name the encoding, an item's caption and the character at fault with its
    // code, so the user can find the place.
    for (const QString& part : { u"Windows-1251"_s, u" 2 "_s, u"Tea ☕"_s, u"U+2615"_s })
        EXPECT_TRUE(messages[0].text.contains(part)) << messages[0].text.toStdString();
    EXPECT_EQ(Encoding(), u"UTF-8"_s);
    EXPECT_EQ(Saved(*menu), before);
    // A refused command leaves no step behind; one would make the next undo seem to do nothing.
    EXPECT_EQ(form->History().UndoSteps(), steps);

    // Once it can, the menu is written in Windows-1251.
    menu->SetCaption(1, "Tea");
    menu->SetCaption(2, "C");
    form->mnuWindows1251->trigger();
    EXPECT_EQ(Encoding(), u"Windows-1251"_s);
    EXPECT_EQ(SaveThroughWindow(),
        ItemLine(false, "a.htm", "\xC0") + ItemLine(false, "b.htm", "Tea")
            + ItemLine(false, "c.htm", "C"));
}

// The rows and the sample show references as a page does; the field and the file keep them.
TEST_F(EncodingTest, CharacterReferencesAreShownDecodedAndSavedAsWritten)
{
    // Named references, a decimal one, a hexadecimal one and one that is not known. The last has
    // to stay as it stands in the rows too.
    const std::string bytes = ItemLine(true, "a.htm", "&nbsp;&nbsp;Tom &amp; &laquo;Jerry&raquo;")
        + ItemLine(false, "b.htm", "&#8212; &#x41;&unknown;");
    ASSERT_NO_FATAL_FAILURE(Open(bytes));
    EXPECT_EQ(Rows(), (std::vector<QString> { u"\u00A0\u00A0Tom & «Jerry»"_s, u"— A&unknown;"_s }));
    EXPECT_EQ(Sample(), Rows()[0]);
    ClickRow(0);
    // The field shows the source text, because that is what the user edits and what goes back into
    // the file.
    EXPECT_EQ(form->ediCaption->text(), u"&nbsp;&nbsp;Tom &amp; &laquo;Jerry&raquo;"_s);
    // The row shows the finished reference as one character, while the file keeps all eight that
    // were typed.
    TypeText(form->ediCaption, u"&hellip;"_s);
    EXPECT_EQ(Rows()[0], u"\u00A0\u00A0Tom & «Jerry»…"_s);
    EXPECT_EQ(Sample(), Rows()[0]);
    EXPECT_EQ(SaveThroughWindow(),
        ItemLine(true, "a.htm", "&nbsp;&nbsp;Tom &amp; &laquo;Jerry&raquo;&hellip;")
            + ItemLine(false, "b.htm", "&#8212; &#x41;&unknown;"));
}

TEST_F(EncodingTest, LinesThatAreNoItemsAreToldOnceAfterTheOpen)
{
    // Four lines are no plain item lines to look at: the comment, the function and an empty one
    // stand between two items. The empty line is not counted, which makes two skipped lines.
    ASSERT_NO_FATAL_FAILURE(Open("// menu\r\n" + ItemLine(false, "a.htm", "A")
        + "function go() {}\r\n\r\n" + ItemLine(false, "b.htm", "B")));
    EXPECT_EQ(Rows().size(), 2u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Information);
    EXPECT_EQ(messages[0].text.toStdString(), zorvik::SkippedLinesNote(2));
}

TEST_F(EncodingTest, ItemsAfterTheFirstOfALineAreToldAfterTheOpen)
{
    // Lines that end in CR alone are one line, of which only the first item is read.
    std::string bytes = ItemLine(false, "a.htm", "A") + ItemLine(false, "b.htm", "B");
    // Without the line feeds the CR characters stay as they are within one long line.
    std::erase(bytes, '\n');
    ASSERT_NO_FATAL_FAILURE(Open(bytes));
    EXPECT_EQ(Rows().size(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Information);
    zorvik::ScriptReadResult read;
    // Builds the expected text with the program's own function: one item was left out after the
    // first.
    read.furtherItems = 1;
    EXPECT_EQ(messages[0].text.toStdString(), zorvik::FurtherItemsNote(read));
}

TEST_F(Unit1Test, ClosingWritesTheSiteFolderIntoTheStartFolder)
{
    ASSERT_TRUE(QDir(startDir).mkpath(QStringLiteral("site/sub")));
    // A folder two levels down, so that a setting cut to its first part would be noticed.
    form->SetSiteFolder((startDir + QStringLiteral("/site/sub")).toStdString());
    // Shown and kept as the site folder, while the process stays where it started.
    ASSERT_EQ(QDir::currentPath(), startDir);
    form->close();
    // Written into the start folder as one line with the full path, ending in CR and LF.
    EXPECT_EQ(ReadFile(startDir + QStringLiteral("/Options.ini")),
        "LocalHomeDir=" + startDir.toStdString() + "/site/sub\r\n");
    EXPECT_TRUE(messages.empty());

    // The next start goes back to that folder.
    ASSERT_TRUE(QDir::setCurrent(startDir));
    // Builds a new window in the same folder, which reads the file that the closed one wrote.
    ASSERT_NO_FATAL_FAILURE(CreateForm());
    EXPECT_EQ(QString::fromStdString(form->dlbLocalHomeDir->Directory()),
        startDir + QStringLiteral("/site/sub"));
    EXPECT_EQ(form->lblCurDirPrg->text(), startDir);
}

TEST_F(Unit1Test, SettingsErrorsAreShownAndTheWindowGoesOn)
{
    // The setting names a folder that does not exist; the window comes up all the same and falls
    // back to the start folder.
    ASSERT_NO_FATAL_FAILURE(
        WriteFile(startDir + QStringLiteral("/Options.ini"), "LocalHomeDir=nowhere\r\n"));
    ASSERT_NO_FATAL_FAILURE(CreateForm());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("File not found."));
    EXPECT_EQ(form->lblCurDirPrg->text(), startDir);
    EXPECT_EQ(QString::fromStdString(form->dlbLocalHomeDir->Directory()), startDir);

    // A settings file that cannot be written is reported and the window still closes.
    ASSERT_TRUE(QFile::remove(startDir + QStringLiteral("/Options.ini")));
    // A folder with the file's name makes the write fail for any user, while permissions would not
    // stop root.
    ASSERT_TRUE(QDir(startDir).mkdir(QStringLiteral("Options.ini")));
    // Emptied so that the count below is about the close alone.
    messages.clear();
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Error);
}

// Another program, run by another user where the tests run as root, that holds an exclusive
// lock on a file until it is told to let go, as `flock FILE sleep 30` does.
class LockHolder {
public:
    // Forks a child that takes the lock, and returns only when the child has reported it or has
    // ended. Two pipes connect them: one byte on the first says that the lock is held, and closing
    // the second tells the child to finish. If a pipe or the fork fails, no lock is held and Holds
    // says so.
    explicit LockHolder(const std::string& file)
    {
        // A process of root can reach files whatever their permissions, so the child gives up
        // these rights to act as a different user.
        const bool root = ::geteuid() == 0;
        // The test's own folder, private until now, lets the other user reach the file.
        if (root)
            ::chmod(file.substr(0, file.rfind('/')).c_str(), 0755);
        // The child writes to this pipe and the parent reads from it; m_release runs the other
        // way.
        int locked[2];
        if (::pipe(locked) != 0 || ::pipe(m_release) != 0)
            return;
        // Both processes now have both ends of both pipes. Each has to close the ends it does not
        // use, or a read would wait for a writer that is only the reader itself.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_release[1]);
            char byte = 0;
            // The group is changed first, since after the change of user the process would no
            // longer have the right to do it. On a failure the child ends without writing its
            // byte. It leaves by _exit, so it does not run the exit handlers or flush the buffers
            // it inherited from the test.
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(1);
            // The file is opened after the change of user, so the lock really belongs to a process
            // of that user. Reading rights are enough for flock.
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            // The byte goes out only after the lock has been granted, which is what makes it a
            // proof. The child then waits in a read until the parent closes its end, and the lock
            // goes with the process.
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(locked[1], &byte, 1) != 1)
                ::_exit(1);
            ::_exit(::read(m_release[0], &byte, 1) >= 0 ? 0 : 1);
        }
        ::close(locked[1]);
        ::close(m_release[0]);
        char byte = 0;
        // Waits for the byte. A child that failed closes the pipe by ending, the read returns 0,
        // and the result is false instead of a wait without end; that works because the parent has
        // closed its own writing end first.
        m_holds = m_pid > 0 && ::read(locked[0], &byte, 1) == 1;
        ::close(locked[0]);
    }
    // Ends the child even when a failed ASSERT leaves the test early, so no locked file or waiting
    // process is left behind.
    ~LockHolder() { LetGo(); }
    // A copy would close the same pipe and wait for the same child a second time.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Tells what was found in the constructor; it is not looked up again.
    bool Holds() const { return m_holds; }
    // Ends the other program; true when it held the lock to the end.
    bool LetGo()
    {
        // No child was started, or it has been waited for already, so there is nothing to close or
        // to wait for.
        if (m_pid <= 0)
            return false;
        ::close(m_release[1]);
        int status = -1;
        // The number is set to -1 along with the wait, so the call in the destructor after an
        // explicit one returns at once. Waiting also removes the ended child from the process
        // table.
        const bool ended = ::waitpid(std::exchange(m_pid, -1), &status, 0) > 0;
        // Zero means that the child ended normally with code 0, which it does only after it has
        // had the lock and has been released.
        return ended && status == 0;
    }

private:
    pid_t m_pid = -1;
    // First the end the child reads, then the end the parent keeps open for as long as the lock is
    // to last.
    int m_release[2] = { -1, -1 };
    bool m_holds = false;
};

// Another program keeps a lock on the menu file: the save gives up after about a second with
// a message naming the file, which stays as it was.
TEST_F(Unit1Test, ALockKeptOnTheFileFailsTheSaveAsBusy)
{
    // The locked file and the menu to be saved have different contents, so a write that got
    // through would show.
    const QString path = startDir + QStringLiteral("/menu.js");
    const std::string before = "document.writeln('<option value=\"a.htm\">A</option>');\r\n";
    std::ofstream(TextToPath(path), std::ios::binary) << before;
    LockHolder holder(TextToPath(path));
    // Without a lock the save would simply succeed, and the failure would point at the wrong
    // place.
    ASSERT_TRUE(holder.Holds()) << "the other program took no lock";
    LoadNumbered(3);
    form->SaveDialog1.AnswerNext(path);
    form->mnuSave->trigger();
    // True only if the other program was still there and ended in order, so the lock has lasted
    // through the whole save.
    EXPECT_TRUE(holder.LetGo());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Файл занят другой программой."));
    EXPECT_EQ(messages[0].informativeText, path);
    // A save that emptied the file before asking for the lock would have destroyed it by now.
    EXPECT_EQ(ReadFile(path), before);
}

// Another program keeps a lock on Options.ini, as `flock Options.ini sleep 20` run by another
// user does: the close waits no longer than a save does, asks nothing, leaves the file as it
// was and says on standard error that the settings were not saved.
TEST_F(Unit1Test, ALockKeptOnTheSettingsDoesNotHoldUpTheClose)
{
    const std::string ini = TextToPath(startDir) + "/Options.ini";
    // The setting that the close would write is the same folder, so the comparison of the file is
    // backed up by the text on standard error.
    const std::string before = "LocalHomeDir=" + TextToPath(startDir) + "\r\n";
    std::ofstream(ini, std::ios::binary) << before;
    LockHolder holder(ini);
    ASSERT_TRUE(holder.Holds()) << "the other program took no lock";

    // Standard error goes to a file while the window closes.
    const std::string said = TextToPath(startDir) + "/said";
    // Pushes out what earlier code has left in the buffer, so that it does not end up in the file.
    std::fflush(stderr);
    // Keeps a second handle on the real standard error, which is needed to put it back after the
    // close.
    const int savedError = ::dup(2);
    const int sink = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(sink, 2);
    // Only kept here and checked later: a failure reported now would be written to the redirected
    // stream.
    const bool closed = form->close();
    // Anything the close has left in the buffer must go to the file before the stream is put back.
    std::fflush(stderr);
    ::dup2(savedError, 2);
    ::close(savedError);
    ::close(sink);
    EXPECT_TRUE(holder.LetGo());

    EXPECT_TRUE(closed);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ReadFile(startDir + QStringLiteral("/Options.ini")), before);
    std::ifstream in(said, std::ios::binary);
    // The extra parentheses around the first argument keep the line from being read as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Exactly one line with the reason and the file, and nothing else from the close.
    EXPECT_EQ(text, "Файл занят другой программой: " + ini + "\n");
}

TEST_F(Unit1Test, SettingsThatEndEarlyAreToldOnce)
{
    // The byte 1A ends the text, so the second setting after it is not read and the first, the
    // current folder, stays in force.
    ASSERT_NO_FATAL_FAILURE(WriteFile(
        startDir + QStringLiteral("/Options.ini"), "LocalHomeDir=.\r\n\x1ALocalHomeDir=x\r\n"));
    ASSERT_NO_FATAL_FAILURE(CreateForm());
    // Once and as information: the file could be read up to the mark, so it is no error.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Information);
    EXPECT_TRUE(messages[0].text.startsWith(startDir + QStringLiteral("/Options.ini: ")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("знак конца текста (1A)")));
    EXPECT_EQ(QString::fromStdString(form->dlbLocalHomeDir->Directory()), startDir);
}

TEST_F(Unit1Test, AFolderThatCannotBeOpenedIsReported)
{
    // The folder is made before the list is filled and removed afterwards, so the list still
    // offers a folder that is gone.
    ASSERT_TRUE(QDir(startDir).mkdir(QStringLiteral("gone")));
    form->SetSiteFolder(startDir.toStdString());
    const QList<QListWidgetItem*> rows
        = form->dlbLocalHomeDir->findItems(QStringLiteral("gone"), Qt::MatchEndsWith);
    // Just one row may match, because the double click below goes to the first.
    ASSERT_EQ(rows.size(), 1);
    ASSERT_TRUE(QDir(startDir).rmdir(QStringLiteral("gone")));

    QTest::mouseDClick(form->dlbLocalHomeDir->viewport(), Qt::LeftButton, {},
        form->dlbLocalHomeDir->visualItemRect(rows[0]).center());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("File not found."));
    // The failed step must leave the list in the folder it showed before.
    EXPECT_EQ(QString::fromStdString(form->dlbLocalHomeDir->Directory()), startDir);
}

// --- Error display ---------------------------------------------------------------------

TEST(ErrorDisplayTest, AddsAFullStopOnlyAfterACharacterThatSortsAfterIt)
{
    const std::pair<QString, QString> cases[] = {
        { u"File not found"_s, u"File not found."_s },
        { u"I/O error 23"_s, u"I/O error 23."_s },
        { u"Done."_s, u"Done."_s },
        { u"Bad value (x)"_s, u"Bad value (x)"_s },
        { u"Ends with a comma,"_s, u"Ends with a comma,"_s },
        { u"Wait/"_s, u"Wait/."_s },
        { QStringLiteral("Нет файла"), QStringLiteral("Нет файла.") },
        { u""_s, u""_s },
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorDisplay::WithFullStop(message), shown) << qPrintable(message);
}

TEST(ErrorDisplayTest, LongTextsAreShortenedInTheirMiddle)
{
    const QString face = QStringLiteral("\U0001F600");
    // Six characters for "abcdefg" are two from the front, the ellipsis and three from the end.
    // Each face takes two code units, so six of them make 12; limited to 9 the result has 2 + 1 +
    // 4 = 7, since a cut through a pair gives up its other half too.
    const std::tuple<QString, qsizetype, QString> cases[] = {
        { u"abcdef"_s, 6, u"abcdef"_s },
        { u"abcdefg"_s, 6, QStringLiteral("ab…efg") },
        // Never half of a character that takes two.
        { face.repeated(6), 9, face + QStringLiteral("…") + face + face },
    };
    for (const auto& [text, length, shown] : cases)
        EXPECT_EQ(ErrorDisplay::ShortenedInTheMiddle(text, length), shown) << qPrintable(text);

    // A path of ten megabytes reaches the box as its beginning and its file name.
    Messages messages;
    // From here on messages go into the vector instead of a box, which would wait for a user.
    ErrorDisplay::SetSink([&](const ErrorDisplay::Message& m) { messages.push_back(m); });
    // Ten times 2 to the power of 20 letters between a known beginning and a known end.
    const std::string path = "/site" + std::string(10 << 20, 'd') + "/menu.js";
    // Code 2 gives the sentence about a file not found, and the path goes into the second text,
    // with a limit of its own.
    ErrorDisplay::Guarded([&] { throw zorvik::IoError(2, path); });
    // An exception without a path has its message in the main text, which is shortened to another
    // limit; the full stop counts within it.
    ErrorDisplay::Guarded([&] { throw std::runtime_error(path); });
    // Takes the sink away again before the vector it refers to goes out of scope.
    ErrorDisplay::SetSink({});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("File not found."));
    EXPECT_EQ(messages[0].informativeText.size(), ErrorDisplay::MaxShownPath);
    EXPECT_TRUE(messages[0].informativeText.startsWith(QStringLiteral("/siteddd")));
    EXPECT_TRUE(messages[0].informativeText.endsWith(QStringLiteral("ddd/menu.js")));
    EXPECT_EQ(messages[1].text.size(), ErrorDisplay::MaxShownText);
    EXPECT_TRUE(messages[1].text.endsWith(QStringLiteral("/menu.js.")));
}

// The name is cut at its first dot, so zOrVik.tar.gz loses both endings. The first character keeps
// its case and the ones after it become small, in Cyrillic as well.
TEST(ErrorDisplayTest, TitleIsTheExecutableNameUpToItsFirstDot)
{
    const std::pair<QString, QString> cases[] = {
        { u"zorvik"_s, u"zorvik"_s },
        { u"ZORVIK.EXE"_s, u"Zorvik"_s },
        { u"zOrVik.tar.gz"_s, u"zorvik"_s },
        { QStringLiteral("ЗОРВИК"), QStringLiteral("Зорвик") },
    };
    for (const auto& [file, title] : cases)
        EXPECT_EQ(ErrorDisplay::ApplicationTitle(file), title) << qPrintable(file);
}

TEST(ErrorDisplayTest, AGuardedHandlerEndsAtItsExceptionAndTheProgramGoesOn)
{
    Messages messages;
    ErrorDisplay::SetSink([&](const ErrorDisplay::Message& m) { messages.push_back(m); });
    // Would become true only if the handler went on after the throw.
    bool after = false;
    ErrorDisplay::Guarded([&] {
        // Code 5 stands for refused access, as the expected sentence below shows; the path travels
        // with the exception.
        throw zorvik::IoError(5, "/x/y");
        after = true;
    });
    // Runs after a handler that failed, which shows that one exception does not stop the next
    // command from being guarded.
    ErrorDisplay::Guarded([] { throw std::runtime_error("I/O error 1234"); });
    ErrorDisplay::SetSink({});

    EXPECT_FALSE(after);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("File access denied."));
    EXPECT_EQ(messages[0].informativeText, QStringLiteral("/x/y"));
    EXPECT_EQ(messages[1].text, QStringLiteral("I/O error 1234."));
    // An ordinary exception carries no path, so the second text stays empty.
    EXPECT_EQ(messages[1].informativeText, QString());
}

// Opens the actual Qt dialog instead of an answer prepared in advance, to check how the four
// fields are carried into it and how the name comes back.
TEST_F(Unit1Test, TheRealDialogOpensAsSetUpAndAcceptsANewName)
{
    ASSERT_TRUE(QDir(startDir).mkdir(QStringLiteral("sub")));
    const struct {
        QString fileName;
        QString folder;
    } cases[] = {
        { startDir + QStringLiteral("/sub/new.js"), startDir + QStringLiteral("/sub") },
        // A link into a folder that does not exist yet keeps its folder.
        { startDir + QStringLiteral("/nodir/a.htm"), startDir },
    };
    for (const auto& c : cases) {
        // Set again for each case, because Execute writes its result into FileName.
        form->OpenDialog1.Title = QStringLiteral("Title");
        form->OpenDialog1.Filter = QStringLiteral("Java Script (*.js)|*.js|Все файлы (*.*)|*.*");
        form->OpenDialog1.InitialDir = startDir;
        form->OpenDialog1.FileName = c.fileName;

        QString title, folder;
        QStringList selected;
        // Has to come before Execute, which does not return until the dialog is closed; the timer
        // then runs in the dialog's event loop.
        WhenDialogUp(form.get(), [&](QFileDialog& dialog) {
            title = dialog.windowTitle();
            folder = dialog.directory().absolutePath();
            selected = dialog.selectedFiles();
            // QFileDialog makes accept protected while QDialog has it public, so the call goes
            // through the base class; being virtual, it still runs the file dialog's own version.
            static_cast<QDialog&>(dialog).accept();
        });
        ASSERT_TRUE(form->OpenDialog1.Execute()) << c.fileName.toStdString();
        EXPECT_EQ(title, QStringLiteral("Title"));
        // In the second case the folder nodir does not exist, so the dialog shows the start folder
        // while the name keeps its full path.
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(selected, QStringList { c.fileName });
        EXPECT_EQ(form->OpenDialog1.FileName, c.fileName);
    }
}

// The save dialog starts with the menu's own file, wherever the site folder, which is the
// process's current folder, went since: Ctrl+S and Enter save it back, and nowhere else.
TEST_F(Unit1Test, CtrlSAndEnterSaveTheMenuBackToItsOwnFile)
{
    ASSERT_TRUE(QDir(startDir).mkdir(QStringLiteral("site")));
    const QString path = startDir + QStringLiteral("/menu.js");
    ASSERT_NO_FATAL_FAILURE(WriteFile(path, ItemLine(true, "a.htm", "A")));
    // A relative name, valid as long as the start folder is the one it is counted from; the save
    // later has to remember where that was.
    ASSERT_TRUE(form->OpenScriptPath("menu.js"));
    form->SetSiteFolder(TextToPath(startDir + QStringLiteral("/site")));
    ClickRow(0);
    form->ediCaption->setFocus();
    Retype(form->ediCaption, QStringLiteral("B"));

    // Presses Enter in whatever has the focus inside the dialog, and in the dialog itself if
    // nothing has. The name is not touched, so the file written is the one offered.
    WhenDialogUp(form.get(), [](QFileDialog& dialog) {
        QWidget* focused = dialog.focusWidget();
        QTest::keyClick(focused ? focused : &dialog, Qt::Key_Return);
    });
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(path), ItemLine(true, "a.htm", "B"));
    // A name kept in relative form would have been counted from the new folder, and the file would
    // have turned up here.
    EXPECT_FALSE(QFile::exists(startDir + QStringLiteral("/site/menu.js")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Unit1Test, ADroppedFileIsOpened)
{
    const QString path = startDir + QStringLiteral("/dropped.js");
    WriteFile(path, "document.writeln('<option value=\"a.htm\">A</option>');\r\n");
    Load({ u"old"_s });
    // Dropped onto a control that takes no drops itself, as a user would.
    QWidget* target = form->lbxList->viewport();
    // Any place inside the list will do, since dropping a file does not depend on the row below
    // the pointer.
    const QPoint at(10, 10);

    // A window holds one menu, and a web address is no file to read.
    const QList<QUrl> refused[] = {
        { QUrl::fromLocalFile(path), QUrl::fromLocalFile(path) },
        { QUrl(QStringLiteral("https://example.org/menu.js")) },
    };
    for (const QList<QUrl>& urls : refused) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        // Sent to the viewport, which the pointer would be over. The refusal is made already on
        // entering, so no drop follows.
        QApplication::sendEvent(target, &enter);
        EXPECT_FALSE(enter.isAccepted()) << urls.size();
    }

    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(path) });
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    // Without acceptance on entering, Qt would not deliver a drop to the window, so going on would
    // prove nothing.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Lets events run until the new row is there or the waiting time is over, so the file need not
    // have been read by the time the drop event returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows() == std::vector<QString> { u"A"_s }; }));
    EXPECT_TRUE(messages.empty());
}

// --- Qt's own texts --------------------------------------------------------------------

bool IsRussian(const QString& text)
{
    // One letter between А and я is enough, so a text may contain file patterns or key names in
    // Latin. The letters Ё and ё lie outside this range and do not count by themselves.
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c >= QChar(0x0410) && c <= QChar(0x044F); });
}

TEST_F(Unit1Test, TheCaptionFieldsContextMenuIsRussian)
{
    // Qt hands the menu over to the caller, which therefore has to delete it.
    const std::unique_ptr<QMenu> contextMenu(form->ediCaption->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : contextMenu->actions())
        if (!action->isSeparator())
            texts << action->text();
    // An empty menu would pass the loop below without a single check.
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts)
        EXPECT_TRUE(IsRussian(text)) << text.toStdString();
}

// Collects all texts and column widths while the dialog is open and checks them after it has
// closed, as its widgets are gone by then.
TEST_F(Unit1Test, TheOpenDialogIsRussianAndItsColumnsFitTheirTexts)
{
    // Gives the listing a row with a name, a size, a type and a date, so that each column has
    // something to fit.
    WriteFile(startDir + QStringLiteral("/menu.js"), std::string(277, 'x'));
    QStringList texts;
    // Measured in pixels: first what the column has, then what its contents ask for.
    std::vector<std::pair<int, int>> columns; // the width and the width needed of each
    WhenDialogUp(form.get(), [&](QFileDialog& dialog) {
        auto* view = dialog.findChild<QTreeView*>();
        auto* box = dialog.findChild<QDialogButtonBox*>();
        // The folder is listed by a thread of its own, as soon as a busy machine lets it; the
        // test's time limit, not this wait, stands for a listing that never comes.
        if (view && box
            && QTest::qWaitFor(
                [&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 3'600'000)) {
            for (const QAbstractButton* button : box->buttons())
                texts << button->text();
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            // The wanted width is asked for through the base class, because QTreeView declares its
            // own version protected.
            for (int c = 0; c < view->header()->count(); ++c)
                columns.emplace_back(view->header()->sectionSize(c),
                    static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c));
        }
        // Comes after the block and not inside it, so the dialog is closed even if a part of it
        // was not found.
        dialog.reject();
    });
    form->mnuOpen->trigger();

    // Fails if nothing was collected, which is the case when the view or the buttons were not
    // found.
    ASSERT_GE(texts.size(), 4);
    for (const QString& text : texts)
        EXPECT_TRUE(IsRussian(text)) << text.toStdString();
    ASSERT_EQ(columns.size(), 4u);
    for (const auto& [width, needed] : columns)
        EXPECT_GE(width, needed);
}

// Reads the types from the dialog's own drop-down list, where the pattern Qt adds behind a
// description is no longer visible.
TEST_F(Unit1Test, TheSaveDialogOffersTheScriptFilter)
{
    // What the user reads in the dialog's list of file types.
    QStringList types;
    WhenDialogUp(form.get(), [&](QFileDialog& dialog) {
        // The list is found by the object name that Qt's own file dialog gives it; if there is
        // none, the collected types stay empty and the comparison fails.
        if (const auto* list = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < list->count(); ++i)
                types << list->itemText(i);
        dialog.reject();
    });
    // A rejected dialog makes Execute return false.
    EXPECT_FALSE(form->SaveDialog1.Execute());
    EXPECT_EQ(types,
        (QStringList { QStringLiteral("Java Script (*.js)"), QStringLiteral("Все файлы (*.*)") }));
}

// The filter text is a row of descriptions and patterns separated by bars, and each pair becomes
// one entry for Qt, with the pattern in brackets at the end.
TEST(FileDialogTest, FiltersKeepTheirDescriptionsAndMatchEveryFileForStarDotStar)
{
    // The description already has brackets of its own and keeps them, hence two pairs. The pattern
    // *.* becomes a single star, as it would otherwise ask for a dot in the name and leave out
    // files without an extension.
    EXPECT_EQ(
        FileDialog::NameFilters(QStringLiteral("Java Script (*.js)|*.js|Все файлы (*.*)|*.*")),
        (QStringList {
            QStringLiteral("Java Script (*.js) (*.js)"), QStringLiteral("Все файлы (*.*) (*)") }));
    // Several patterns for one description are separated by semicolons in the text and by spaces
    // in Qt's form.
    EXPECT_EQ(FileDialog::NameFilters(QStringLiteral("Pages|*.htm;*.html")),
        QStringList { QStringLiteral("Pages (*.htm *.html)") });
}

} // namespace
