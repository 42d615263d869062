#include "SampleBox.h"

#include "ListBox.h"

#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QScopedValueRollback>

namespace zorvik::ui {

SampleBox::SampleBox(int rowHeight, QWidget* parent)
    : QComboBox(parent)
{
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

void SampleBox::SetText(const QString& text)
{
    const QScopedValueRollback byProgram(m_byProgram, true);
    setEditText(text);
}

void SampleBox::AddEntries(const QStringList& texts)
{
    const QScopedValueRollback byProgram(m_byProgram, true);
    addItems(texts);
}

void SampleBox::SetEntryText(int entry, const QString& text)
{
    const QScopedValueRollback byProgram(m_byProgram, true);
    const QString sample = currentText();
    setItemText(entry, text);
    setEditText(sample);
}

void SampleBox::RemoveEntry(int entry)
{
    const QScopedValueRollback byProgram(m_byProgram, true);
    const QString sample = currentText();
    removeItem(entry);
    setEditText(sample);
}

void SampleBox::Clear()
{
    const QScopedValueRollback byProgram(m_byProgram, true);
    clear();
    clearEditText();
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
