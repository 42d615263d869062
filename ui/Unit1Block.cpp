// The main window's commands on sections and its clipboard.
#include "ErrorDisplay.h"
#include "FindBar.h"
#include "ListBox.h"
#include "MenuEditor.h"
#include "Notes.h"
#include "PathText.h"
#include "Unit1.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>

#include <optional>
#include <stdexcept>

namespace zorvik::ui {

// Builds the actions that move, indent, cut, copy and paste menu items and sections, connects
// them, and carries them out. The actions go into the Edit menu, the context menu and the item
// list, so those three must exist before this runs, and it must run before ConnectBlockCommands,
// which reads the action pointers. Handlers take the current row, and where needed the selected
// rows, from the list, let m_editor make the change and pass the resulting view to Show. Cut, copy
// and paste exchange items with the system clipboard as plain text.
void TForm1::CreateBlockCommands()
{
    // As the item commands: the keys act while the item list has the focus, and leave the
    // text fields their own Ctrl+X, Ctrl+C and Ctrl+V.
    const auto command = [this](const QString& text, QKeyCombination key) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        mnuEdit->addAction(action);
        PopupMenu1->addAction(action);
        // The list must hold the action itself: a WidgetShortcut answers only where a widget that
        // has the action has the focus. The window stays the owner, as adding an action to a
        // widget does not hand it over.
        lbxList->addAction(action);
        return action;
    };
    mnuEdit->addSeparator();
    PopupMenu1->addSeparator();
    mniMoveTop = command(QStringLiteral("Переместить в начало"), Qt::ALT | Qt::Key_Home);
    mniMoveBottom = command(QStringLiteral("Переместить в конец"), Qt::ALT | Qt::Key_End);
    mniMoveTo
        = command(QStringLiteral("Переместить на место..."), Qt::CTRL | Qt::SHIFT | Qt::Key_G);
    MoveToDialog = new ItemNumberDialog(
        this, QStringLiteral("Переместить на место"), QStringLiteral("Место (от 1 до %1):"));
    mniSectionUp
        = command(QStringLiteral("Переместить раздел выше"), Qt::ALT | Qt::SHIFT | Qt::Key_Up);
    mniSectionDown
        = command(QStringLiteral("Переместить раздел ниже"), Qt::ALT | Qt::SHIFT | Qt::Key_Down);
    // Window managers take Alt+Shift+arrows for themselves (openbox moves the window to another
    // desktop): the section moves are on keys they leave alone as well.
    mniSectionUp->setShortcuts({ QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Up),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up) });
    // setShortcuts replaces the key given by command, so Alt+Shift+Down is named again beside the
    // second one.
    mniSectionDown->setShortcuts({ QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Down),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down) });
    // Bkw is the deeper indent and Frw the shallower, as with the buttons for single items.
    mniSectionBkw
        = command(QStringLiteral("Увеличить отступ раздела"), Qt::ALT | Qt::SHIFT | Qt::Key_Right);
    mniSectionFrw
        = command(QStringLiteral("Уменьшить отступ раздела"), Qt::ALT | Qt::SHIFT | Qt::Key_Left);
    mnuEdit->addSeparator();
    PopupMenu1->addSeparator();
    mniCut = command(QStringLiteral("Вырезать"), Qt::CTRL | Qt::Key_X);
    mniCopy = command(QStringLiteral("Копировать"), Qt::CTRL | Qt::Key_C);
    mniPaste = command(QStringLiteral("Вставить"), Qt::CTRL | Qt::Key_V);
}

void TForm1::ConnectBlockCommands()
{
    // The table copies the pointers as they are now, so an action created later would not be
    // connected through it.
    const std::pair<QAction*, void (TForm1::*)()> handlers[] = {
        { mniSectionUp, &TForm1::mniSectionUpClick },
        { mniSectionDown, &TForm1::mniSectionDownClick },
        { mniSectionBkw, &TForm1::mniSectionBkwClick },
        { mniSectionFrw, &TForm1::mniSectionFrwClick },
        { mniMoveTop, &TForm1::mniMoveTopClick },
        { mniMoveBottom, &TForm1::mniMoveBottomClick },
        { mniMoveTo, &TForm1::mniMoveToClick },
        { mniCut, &TForm1::mniCutClick },
        { mniCopy, &TForm1::mniCopyClick },
        { mniPaste, &TForm1::mniPasteClick },
    };
    for (const auto& [action, handler] : handlers)
        ErrorDisplay::On(action, &QAction::triggered, this, handler);
    // This signal carries arguments, which the handlers in the table do not take, so a lambda
    // passes them on inside Guarded.
    connect(lbxList, &ListBox::RowsDropped, this, [this](int before, bool section) {
        ErrorDisplay::Guarded([this, before, section] { lbxListRowsDropped(before, section); });
    });
}

void TForm1::lbxListRowsDropped(int before, bool section)
{
    const int row = lbxList->ItemIndex();
    Show(section ? m_editor.DragSection(row, before)
                 : m_editor.DragRows(row, lbxList->SelectedRows(), before));
}

void TForm1::mniSectionUpClick()
{
    Show(m_editor.MoveSectionUp(lbxList->ItemIndex()));
}

void TForm1::mniSectionDownClick()
{
    Show(m_editor.MoveSectionDown(lbxList->ItemIndex()));
}

void TForm1::mniSectionBkwClick()
{
    Show(m_editor.IndentSection(lbxList->ItemIndex()));
}

void TForm1::mniSectionFrwClick()
{
    Show(m_editor.OutdentSection(lbxList->ItemIndex()));
}

void TForm1::mniMoveTopClick()
{
    Show(m_editor.MoveRowsTo(lbxList->ItemIndex(), lbxList->SelectedRows(), 0));
}

void TForm1::mniMoveBottomClick()
{
    // Places count from 0, and MaxItems stands for the end whatever the current number of items.
    Show(m_editor.MoveRowsTo(lbxList->ItemIndex(), lbxList->SelectedRows(), zorvik::MaxItems));
}

void TForm1::mniMoveToClick()
{
    const int count = m_editor.View().itemCount;
    if (count == 0 || lbxList->ItemIndex() < 0)
        return;
    // The list counts rows from 0 and the dialog from 1: with row 3 current it is given 4, and an
    // answer of 1 becomes place 0 below.
    const std::optional<int> place = MoveToDialog->Execute(count, lbxList->ItemIndex() + 1);
    if (!place || *place < 1 || *place > count)
        return;
    Show(m_editor.MoveRowsTo(lbxList->ItemIndex(), lbxList->SelectedRows(), *place - 1));
}

void TForm1::mniCutClick()
{
    // CutRows returns the text, not a view, so the list is refreshed from View() afterwards. An
    // empty text leaves the clipboard as it was.
    const std::string text = m_editor.CutRows(lbxList->ItemIndex(), lbxList->SelectedRows());
    if (!text.empty())
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    Show(m_editor.View());
}

void TForm1::mniCopyClick()
{
    const std::string text = m_editor.CopyRows(lbxList->ItemIndex(), lbxList->SelectedRows());
    if (!text.empty())
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void TForm1::mniPasteClick()
{
    // Taken as a number before Paste, to be compared with the count afterwards: 5 items before and
    // 8 after means that some were added.
    const int count = m_editor.View().itemCount;
    const MenuEditor::PasteResult pasted
        = m_editor.Paste(lbxList->ItemIndex(), QGuiApplication::clipboard()->text().toStdString());
    // A refused paste leaves here, before Show and the notice; the exception goes to ErrorDisplay,
    // through which this handler is connected.
    if (!pasted.refusal.empty())
        throw std::runtime_error(pasted.refusal);
    const zorvik::EditorView& view = m_editor.View();
    Show(view);
    if (view.itemCount > count)
        FromArrayToLists();
    // A paste that left items out still counts as done, so the notice comes last, once the window
    // shows what did go in.
    if (pasted.leftOut > 0)
        ErrorDisplay::ShowInformation(
            Utf8Text(zorvik::notes::PasteLeftOut(pasted.pasted, pasted.leftOut)));
}

} // namespace zorvik::ui
