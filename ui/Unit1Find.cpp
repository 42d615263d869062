// Finding items in the main window: the find line over the item list, the rows it marks,
// stepping from one found row to the next, and going to an item by its number.
#include "ErrorDisplay.h"
#include "FindBar.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "MenuModel.h"
#include "Unit1.h"
#include "Unit1Texts.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

namespace zorvik::ui {

using namespace unit1;

void TForm1::CreateFind()
{
    pnlFind = new FindBar(lbxList);
    pnlFind->hide();
    QAbstractItemDelegate* plain = lbxList->itemDelegate();
    m_foundRows = new FoundRowsDelegate(ListRowHeight, lbxList);
    lbxList->setItemDelegate(m_foundRows);
    delete plain;
    GoToDialog = new ItemNumberDialog(this);

    mnuEdit->addSeparator();
    const auto command = [this](const QString& text, QKeyCombination key) {
        QAction* action = mnuEdit->addAction(text);
        action->setShortcut(key);
        return action;
    };
    mniFind = command(QStringLiteral("Найти..."), Qt::CTRL | Qt::Key_F);
    mniFindNext = command(QStringLiteral("Найти далее"), QKeyCombination(Qt::Key_F3));
    mniFindPrevious = command(QStringLiteral("Найти назад"), Qt::SHIFT | Qt::Key_F3);
    mniGoTo = command(QStringLiteral("Перейти к пункту..."), Qt::CTRL | Qt::Key_G);
    // The list's context menu finds and goes to items as Правка does.
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({ mniFind, mniFindNext, mniFindPrevious, mniGoTo });

    const auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        ErrorDisplay::On(sender, signal, this, handler);
    };
    on(mniFind, &QAction::triggered, &TForm1::mniFindClick);
    on(mniFindNext, &QAction::triggered, &TForm1::mniFindNextClick);
    on(mniFindPrevious, &QAction::triggered, &TForm1::mniFindPreviousClick);
    on(mniGoTo, &QAction::triggered, &TForm1::mniGoToClick);
    on(pnlFind->ediFind, &QLineEdit::textEdited, &TForm1::ediFindChange);
    on(pnlFind, &FindBar::Next, &TForm1::mniFindNextClick);
    on(pnlFind, &FindBar::Previous, &TForm1::mniFindPreviousClick);
    on(pnlFind, &FindBar::Close, &TForm1::CloseFind);
    // The rows found follow the menu while the line is open, and the count the current row.
    using M = QAbstractItemModel;
    connect(m_model, &M::rowsInserted, this, [this] { UpdateFound(); });
    connect(m_model, &M::rowsRemoved, this, [this] { UpdateFound(); });
    connect(m_model, &M::dataChanged, this, [this] { UpdateFound(); });
    connect(m_model, &M::rowsMoved, this, [this] { UpdateFound(); });
    connect(m_model, &M::modelReset, this, [this] { UpdateFound(); });
    connect(lbxList->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this] { UpdateFound(); });
    lbxList->installEventFilter(this);
    // The vertical scroll bar comes and goes with the rows.
    connect(lbxList->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (pnlFind->isVisible())
            PlaceFindBar();
    });
}

void TForm1::PlaceFindBar()
{
    // In the room the list keeps free below its rows, beside and above its scroll bars.
    const QRect inside = lbxList->contentsRect();
    const QScrollBar* across = lbxList->horizontalScrollBar();
    const QScrollBar* down = lbxList->verticalScrollBar();
    const int below = across->isVisible() ? across->height() : 0;
    const int beside = down->isVisible() ? down->width() : 0;
    pnlFind->setGeometry(inside.left(), inside.bottom() + 1 - below - FindBar::Height,
        inside.width() - beside, FindBar::Height);
}

void TForm1::mniFindClick()
{
    if (!pnlFind->isVisible()) {
        lbxList->KeepRoomBelow(FindBar::Height);
        PlaceFindBar();
        pnlFind->show();
    }
    pnlFind->ediFind->setFocus(Qt::ShortcutFocusReason);
    pnlFind->ediFind->selectAll();
    UpdateFound();
}

void TForm1::ediFindChange()
{
    UpdateFound();
    // As the text grows the choice moves on to the first row that holds it, from the current
    // one on.
    const int current = lbxList->ItemIndex();
    if (m_found.empty() || std::binary_search(m_found.begin(), m_found.end(), current))
        return;
    Show(m_editor.ChooseRow(zorvik::NextMatch(m_found, current < 0 ? -1 : current - 1, true)));
}

void TForm1::mniFindNextClick()
{
    FindNext(true);
}

void TForm1::mniFindPreviousClick()
{
    FindNext(false);
}

void TForm1::FindNext(bool forwards)
{
    if (!pnlFind->isVisible() || pnlFind->ediFind->text().isEmpty()) {
        mniFindClick();
        return;
    }
    UpdateFound();
    const int row = zorvik::NextMatch(m_found, lbxList->ItemIndex(), forwards);
    if (row >= 0)
        Show(m_editor.ChooseRow(row));
}

void TForm1::CloseFind()
{
    pnlFind->hide();
    lbxList->KeepRoomBelow(0);
    UpdateFound();
    lbxList->setFocus(Qt::OtherFocusReason);
}

void TForm1::UpdateFound()
{
    const bool open = pnlFind->isVisible();
    if (!open && m_found.empty())
        return;
    m_found = open ? m_editor.Find(pnlFind->ediFind->text().toStdString()) : std::vector<int> {};
    m_foundRows->Mark(m_found);
    lbxList->viewport()->update();
    if (!open)
        return;
    const auto at = std::lower_bound(m_found.begin(), m_found.end(), lbxList->ItemIndex());
    const bool onFound = at != m_found.end() && *at == lbxList->ItemIndex();
    pnlFind->ShowFound(
        onFound ? int(std::distance(m_found.begin(), at)) + 1 : 0, int(m_found.size()));
}

void TForm1::mniGoToClick()
{
    const int count = m_editor.View().itemCount;
    if (count == 0)
        return;
    const std::optional<int> number = GoToDialog->Execute(count, lbxList->ItemIndex() + 1);
    if (!number || *number < 1 || *number > count)
        return;
    Show(m_editor.ChooseRow(*number - 1));
    lbxList->setFocus(Qt::OtherFocusReason);
}

} // namespace zorvik::ui
