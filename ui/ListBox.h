#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace zorvik::ui {

// Draws every row at one fixed height, whatever the font asks for.
class FixedRowHeight : public QStyledItemDelegate {
public:
    FixedRowHeight(int height, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_height(height)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return { QStyledItemDelegate::sizeHint(option, index).width(), m_height };
    }

private:
    int m_height;
};

// A list over a model's rows (their display texts) in which the user chooses one row or
// several (Shift and Ctrl with a click or an arrow key, Ctrl+A), and that tells user choices
// apart from changes made by code:
// Click is emitted when the user changes the current row or the chosen rows with the mouse or
// the keyboard, never when the program does. Typing letters picks the first row that begins with
// what was typed so far (letter case ignored, the blank room of an indent passed over); a pause
// of TypingPause or more starts the typed text anew.
// The keys of the actions added to the list (addAction) run them while the list has the
// focus; the menu key and Shift+F10 ask for its context menu (customContextMenuRequested, at
// the current row).
class ListBox : public QListView {
    Q_OBJECT
public:
    static constexpr qint64 TypingPause = 500; // ms

    explicit ListBox(int rowHeight, QWidget* parent = nullptr);

    // The number of rows, and the text of one.
    int count() const;
    QString ItemText(int row) const;
    // The current row when it is chosen (otherwise the first chosen row), or -1.
    int ItemIndex() const;
    // Selects row (or nothing for -1) without emitting Click.
    void SetItemIndex(int row);
    // Leaves height pixels below the rows free for a control over the list; 0 gives them back.
    void KeepRoomBelow(int height) { setViewportMargins(0, 0, 0, height); }
    // The chosen rows, ascending.
    std::vector<int> SelectedRows() const;
    // Where rows dropped at a point of the viewport go: before the row under its upper half,
    // after the row under its lower half, at the end below the rows.
    int DropBefore(const QPoint& at) const;
    // The chosen rows of this list dropped at a point of the viewport: several move together;
    // one that heads a section brings its section, as in other menu editors, unless Shift is
    // held, which moves the item alone.
    void DropChosenRows(const QPoint& at, Qt::KeyboardModifiers modifiers);
    // Chooses rows with current the current row, without emitting Click; chosen as they are
    // already, nothing moves.
    void SetSelection(int current, const std::vector<int>& rows);

    // Milliseconds from any fixed start; tests give their own clock to step over pauses.
    using Clock = std::function<qint64()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }

signals:
    void Click();
    // The chosen rows of this list were dropped before the row before (count() for the end);
    // with section, the current row's section (a row that heads none is a section of one).
    void RowsDropped(int before, bool section);

protected:
    // The item fields edit the chosen row, so the user moves the choice but never takes
    // it away: a click below the rows, Ctrl+click or Ctrl+Space on the chosen row keep it.
    // Without a chosen row the fields would still show an item while edits went nowhere.
    // Only the program leaves the list without a chosen row.
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What the user has chosen, to tell whether an event changed it.
    struct Choice {
        int current;
        std::vector<int> rows;
        bool operator==(const Choice&) const = default;
    };
    Choice Chosen() const { return { ItemIndex(), SelectedRows() }; }
    void ClickIfChanged(const Choice& before);
    bool TriggerActionOf(const QKeyEvent* event);
    QPoint KeyboardMenuPoint() const;
    void Type(const QString& text);
    void Backspace();
    void StartTypingAnewAfterPause();
    void SelectByTyped();

    QElapsedTimer m_elapsed;
    Clock m_clock;
    QString m_typed;
    qint64 m_lastKey = -1;
};

} // namespace zorvik::ui
