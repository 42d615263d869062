#include "SampleBox.h"

#include "ListBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QScopedValueRollback>

namespace zorvik::ui {

namespace {

// Qt's own interface for a combo box names it, on this platform, after the text it shows: a
// screen reader announced the sample as whatever caption it held. This one names it by its
// accessible name and gives the text as its value.
class SampleBoxAccessible : public QAccessibleWidget {
public:
    explicit SampleBoxAccessible(SampleBox* box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    SampleBox* Box() const { return static_cast<SampleBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Box()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.expandable = true;
        state.expanded = Box()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList { showMenuAction() } + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction())
            Box()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* SampleBoxInterface(const QString& className, QObject* object)
{
    if (className != QLatin1String(SampleBox::staticMetaObject.className()))
        return nullptr;
    return new SampleBoxAccessible(static_cast<SampleBox*>(object));
}

} // namespace

SampleBox::SampleBox(int rowHeight, QWidget* parent)
    : QComboBox(parent)
{
    static const bool accessible = [] {
        QAccessible::installFactory(&SampleBoxInterface);
        return true;
    }();
    Q_UNUSED(accessible);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new FixedRowHeight(rowHeight, this));
    // Every entry is one line of one height: the drop-down need not lay out each caption
    // to learn its size, which for a thousand long captions took seconds.
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
    auto* completer = new QCompleter(model(), this);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    setCompleter(completer);

    // Typing, completion and picking from the list all change the edit field's text;
    // picking the entry that is already shown changes nothing there, so activated is
    // listened to as well.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (!m_byProgram)
            emit Change();
    });
    connect(this, &QComboBox::activated, this, &SampleBox::Change);
}

void SampleBox::setModel(QAbstractItemModel* model)
{
    if (!model || model == this->model())
        return;
    // The model before no longer speaks for the entries; the combo box lets go of it too.
    disconnect(this->model(), nullptr, this, nullptr);
    // Slots run in the order they were connected: the holds before the combo box's own slots,
    // which setModel connects, and the releases after them.
    using M = QAbstractItemModel;
    const auto hold = [this] { HoldText(); };
    const auto release = [this] { ReleaseText(); };
    connect(model, &M::rowsAboutToBeInserted, this, hold);
    connect(model, &M::rowsAboutToBeRemoved, this, hold);
    connect(model, &M::rowsAboutToBeMoved, this, hold);
    connect(model, &M::modelAboutToBeReset, this, hold);
    connect(model, &M::layoutAboutToBeChanged, this, hold);
    // A change of data comes without a warning.
    connect(model, &M::dataChanged, this, hold);

    QComboBox::setModel(model);

    connect(model, &M::rowsInserted, this, release);
    connect(model, &M::rowsRemoved, this, release);
    connect(model, &M::rowsMoved, this, release);
    connect(model, &M::modelReset, this, release);
    connect(model, &M::layoutChanged, this, release);
    connect(model, &M::dataChanged, this, release);
}

void SampleBox::HoldText()
{
    if (m_holding)
        return;
    m_holding = true;
    m_heldByProgram = m_byProgram;
    m_byProgram = true;
    m_heldText = currentText();
}

void SampleBox::ReleaseText()
{
    if (!m_holding)
        return;
    if (currentText() != m_heldText)
        setEditText(m_heldText);
    m_holding = false;
    m_byProgram = m_heldByProgram;
    m_heldText.clear();
}

void SampleBox::SetText(const QString& text)
{
    const QScopedValueRollback byProgram(m_byProgram, true);
    setEditText(text);
}

void SampleBox::FollowEntry(int entry, const QString& text)
{
    QLineEdit* edit = lineEdit();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = int(edit->selectedText().size());
    const int cursor = edit->cursorPosition();
    {
        const QScopedValueRollback byProgram(m_byProgram, true);
        setCurrentIndex(entry);
        setEditText(text);
    }
    if (selectionStart >= 0)
        edit->setSelection(selectionStart + selectionLength, -selectionLength);
    else
        edit->setCursorPosition(cursor);
}

} // namespace zorvik::ui
