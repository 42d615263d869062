// The main window's commands on sections and its clipboard.
#include "ErrorDisplay.h"
#include "ListBox.h"
#include "MenuEditor.h"
#include "Unit1.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <stdexcept>

namespace zorvik::ui {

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
        lbxList->addAction(action);
        return action;
    };
    mnuEdit->addSeparator();
    PopupMenu1->addSeparator();
    mniSectionUp
        = command(QStringLiteral("Переместить раздел выше"), Qt::ALT | Qt::SHIFT | Qt::Key_Up);
    mniSectionDown
        = command(QStringLiteral("Переместить раздел ниже"), Qt::ALT | Qt::SHIFT | Qt::Key_Down);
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
    const std::pair<QAction*, void (TForm1::*)()> handlers[] = {
        { mniSectionUp, &TForm1::mniSectionUpClick },
        { mniSectionDown, &TForm1::mniSectionDownClick },
        { mniSectionBkw, &TForm1::mniSectionBkwClick },
        { mniSectionFrw, &TForm1::mniSectionFrwClick },
        { mniCut, &TForm1::mniCutClick },
        { mniCopy, &TForm1::mniCopyClick },
        { mniPaste, &TForm1::mniPasteClick },
    };
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, [this, handler = handler] {
            ErrorDisplay::Guarded([this, handler] { (this->*handler)(); });
        });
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

void TForm1::mniCutClick()
{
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
    const int count = m_editor.Items().Count();
    const MenuEditor::PasteResult pasted
        = m_editor.Paste(lbxList->ItemIndex(), QGuiApplication::clipboard()->text().toStdString());
    if (!pasted.refusal.empty())
        throw std::runtime_error(pasted.refusal);
    Show(m_editor.View());
    if (m_editor.Items().Count() > count)
        FromArrayToLists();
    if (pasted.leftOut > 0)
        ErrorDisplay::ShowInformation(
            QStringLiteral("В меню не больше %1 элементов: вставлено %2, не вошло %3.")
                .arg(zorvik::MaxItems)
                .arg(pasted.pasted)
                .arg(pasted.leftOut));
}

} // namespace zorvik::ui
