#include "ListBox.h"

#include <QAction>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace zorvik::ui {

ListBox::ListBox(int rowHeight, QWidget* parent)
    : QListView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedRowHeight(rowHeight, this));
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
}

int ListBox::count() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QString ListBox::ItemText(int row) const
{
    return model() ? model()->index(row, 0, rootIndex()).data().toString() : QString();
}

int ListBox::ItemIndex() const
{
    if (!selectionModel())
        return -1;
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        return current.row();
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> ListBox::SelectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ListBox::SetSelection(int current, const std::vector<int>& rows)
{
    if (!selectionModel() || Chosen() == Choice { current, rows })
        return;
    QItemSelection selection;
    // Runs of adjacent rows as one range each: a thousand single ranges are slow to select.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(
            model()->index(rows[i], 0, rootIndex()), model()->index(rows[j], 0, rootIndex()));
        i = j + 1;
    }
    const QModelIndex index = model()->index(current, 0, rootIndex());
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void ListBox::ClickIfChanged(const Choice& before)
{
    if (Chosen() != before)
        emit Click();
}

void ListBox::SetItemIndex(int row)
{
    if (!selectionModel())
        return;
    if (row < 0 || row >= count()) {
        // Clears the current index too, so the keyboard does not start from a row that
        // is no longer chosen.
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = model()->index(row, 0, rootIndex());
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    const auto flags = QListView::selectionCommand(index, event);
    const bool lastChosen = selectionModel() && selectionModel()->isSelected(index)
        && selectionModel()->selectedIndexes().size() == 1;
    if (lastChosen && (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::ClearAndSelect;
    return flags;
}

bool ListBox::TriggerActionOf(const QKeyEvent* event)
{
    const QKeySequence pressed(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    for (QAction* action : actions()) {
        if (action->isEnabled() && action->shortcut() == pressed) {
            action->trigger();
            return true;
        }
    }
    return false;
}

QPoint ListBox::KeyboardMenuPoint() const
{
    const QRect current = visualRect(currentIndex());
    if (current.isValid() && viewport()->rect().intersects(current))
        return current.center();
    return viewport()->rect().topLeft() + QPoint(1, 1);
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    // Qt runs the actions' keys as shortcuts while the window is active; one that reaches
    // the list all the same, its window not yet active again after a dialog, runs here.
    if (TriggerActionOf(event))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
        || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        // Where the platform turns the menu key into a context menu of its own, the menu
        // is already open and has the key instead of the list.
        emit customContextMenuRequested(KeyboardMenuPoint());
        return;
    }
    const bool commandKey
        = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Backspace && !commandKey) {
        Backspace();
        return;
    }
    const QString text = event->text();
    if (!commandKey && !text.isEmpty() && text.front().isPrint()) {
        Type(text);
        return;
    }
    const Choice before = Chosen();
    // With no row chosen the arrow keys start from the top, not from a row Qt still
    // remembers as current.
    if (before.current < 0)
        selectionModel()->clearCurrentIndex();
    QListView::keyPressEvent(event);
    ClickIfChanged(before);
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    const Choice before = Chosen();
    QListView::mousePressEvent(event);
    const bool onRow = indexAt(event->position().toPoint()).isValid();
    if (Chosen() != before || (onRow && event->button() == Qt::LeftButton))
        emit Click();
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Where rows are not dragged, a move with the button down carries the selection along.
    const Choice before = Chosen();
    QListView::mouseMoveEvent(event);
    ClickIfChanged(before);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // A press on one of several chosen rows keeps them all for a drag; the release without
    // one chooses that row alone.
    const Choice before = Chosen();
    QListView::mouseReleaseEvent(event);
    ClickIfChanged(before);
}

int ListBox::DropBefore(const QPoint& at) const
{
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return count();
    return at.y() < visualRect(index).center().y() ? index.row() : index.row() + 1;
}

void ListBox::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        QListView::dropEvent(event);
        return;
    }
    // The editor moves the rows itself: a copy, to the view, so that it takes none of them
    // out of the model once the drag is over.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    DropChosenRows(event->position().toPoint(), event->modifiers());
}

void ListBox::DropChosenRows(const QPoint& at, Qt::KeyboardModifiers modifiers)
{
    const bool one = SelectedRows().size() < 2;
    emit RowsDropped(DropBefore(at), one && !(modifiers & Qt::ShiftModifier));
}

void ListBox::StartTypingAnewAfterPause()
{
    const qint64 now = m_clock();
    if (m_lastKey < 0 || now - m_lastKey >= TypingPause)
        m_typed.clear();
    m_lastKey = now;
}

void ListBox::Type(const QString& text)
{
    StartTypingAnewAfterPause();
    m_typed += text;
    SelectByTyped();
}

void ListBox::Backspace()
{
    StartTypingAnewAfterPause();
    m_typed.chop(1);
    if (!m_typed.isEmpty()) {
        SelectByTyped();
        return;
    }
    if (count() > 0) {
        SetItemIndex(0);
        emit Click();
    }
}

void ListBox::SelectByTyped()
{
    for (int row = 0; row < count(); ++row) {
        // An indented caption begins with blank room, which nobody types.
        const QString text = ItemText(row);
        qsizetype start = 0;
        while (start < text.size() && (text[start] == u' ' || text[start] == QChar(0xA0)))
            ++start;
        if (QStringView(text).mid(start).startsWith(m_typed, Qt::CaseInsensitive)) {
            SetItemIndex(row);
            emit Click();
            return;
        }
    }
}

} // namespace zorvik::ui
