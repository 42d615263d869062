#include "ListBox.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>

namespace zorvik::ui {

ListBox::ListBox(int rowHeight, QWidget* parent)
    : QListView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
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
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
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
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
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
    const int before = ItemIndex();
    // With no row chosen the arrow keys start from the top, not from a row Qt still
    // remembers as current.
    if (before < 0)
        selectionModel()->clearCurrentIndex();
    QListView::keyPressEvent(event);
    if (ItemIndex() != before)
        emit Click();
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    const int before = ItemIndex();
    QListView::mousePressEvent(event);
    const bool onRow = indexAt(event->position().toPoint()).isValid();
    if (ItemIndex() != before || (onRow && event->button() == Qt::LeftButton))
        emit Click();
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Where rows are not dragged, a move with the button down carries the selection along.
    const int before = ItemIndex();
    QListView::mouseMoveEvent(event);
    if (ItemIndex() != before)
        emit Click();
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
