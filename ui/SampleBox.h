#pragma once

#include <QComboBox>

namespace zorvik::ui {

// The sample drop-down: the menu as a visitor of the site meets it, editable so that
// typing, completing or picking a caption chooses that item.
//
// Like ListBox it tells the user's changes apart from the program's: Change is emitted
// when the user types, completes or picks an entry (the one already shown too), never for
// what the program does through the functions below. These also keep Qt from copying an
// entry into the edit field when entries change.
class SampleBox : public QComboBox {
    Q_OBJECT
public:
    explicit SampleBox(int rowHeight, QWidget* parent = nullptr);

    // The text of the edit field.
    void SetText(const QString& text);
    void AddEntries(const QStringList& texts);
    void SetEntryText(int entry, const QString& text);
    void RemoveEntry(int entry);
    // Removes every entry and empties the edit field.
    void Clear();
    // Makes entry the current one, so that the arrow keys step on from it, and shows text
    // in the field. Where the user's completion left the completed part selected for the
    // next key to replace, it stays selected; otherwise the caret stays where it was.
    void FollowEntry(int entry, const QString& text);

signals:
    void Change();

private:
    bool m_byProgram = false;
};

} // namespace zorvik::ui
