#pragma once

#include <QComboBox>

namespace zorvik::ui {

// The sample drop-down: the menu as a visitor of the site meets it, editable so that
// typing, completing or picking a caption chooses that item. Its entries are the rows of the
// model it is given; its edit field shows what the program puts there.
//
// Like ListBox it tells the user's changes apart from the program's: Change is emitted
// when the user types, completes or picks an entry (the one already shown too), never for
// what the program does through the functions below, nor when the model's rows change.
// Qt would copy an entry into the edit field when the entries change; the field keeps its
// text instead.
class SampleBox : public QComboBox {
    Q_OBJECT
public:
    explicit SampleBox(int rowHeight, QWidget* parent = nullptr);

    // The entries, and what completion searches.
    void setModel(QAbstractItemModel* model) override;

    // The text of the edit field.
    void SetText(const QString& text);
    // Makes entry the current one, so that the arrow keys step on from it, and shows text
    // in the field. Where the user's completion left the completed part selected for the
    // next key to replace, it stays selected; otherwise the caret stays where it was.
    void FollowEntry(int entry, const QString& text);

signals:
    void Change();

private:
    // Around every change of the model's rows: the field's text is kept before the combo box
    // hears of it, and put back after.
    void HoldText();
    void ReleaseText();

    bool m_byProgram = false;
    bool m_holding = false;
    bool m_heldByProgram = false;
    QString m_heldText;
};

} // namespace zorvik::ui
