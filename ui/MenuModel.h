#pragma once

#include "Menu.h"

#include <QAbstractListModel>

#include <string_view>

namespace zorvik::ui {

// The menu's captions as rows, one per item, for the item list and the sample drop-down
// alike: both show the one menu, and follow each of its changes. A caption is shown as
// ShownCaption cuts it. The model only shows; the menu is changed through zorvik::Menu.
//
// A view's internal drag (QAbstractItemView::InternalMove) moves a row through moveRows,
// which asks whoever edits the menu to make the move (MoveRequested) rather than making it
// itself: the editor decides, and the rows follow the menu's move as they follow any other.
class MenuModel : public QAbstractListModel, private zorvik::MenuListener {
    Q_OBJECT
public:
    // menu must outlive the model.
    explicit MenuModel(const zorvik::Menu& menu, QObject* parent = nullptr);
    ~MenuModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Rows can be dragged, and dropped between rows, to move them.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    // One row, in Qt's terms (destinationChild is the row it goes before, counted before it
    // leaves). True when the menu made the move while it was asked for.
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
        const QModelIndex& destinationParent, int destinationChild) override;

    // What a screen reader says for a row: the caption without the blank room of its indent,
    // and its level, 1 for an item without indent ("Новости, уровень 2").
    static QString AccessibleCaption(std::string_view caption, zorvik::MenuEncoding encoding);

signals:
    // The item at position from should stand at position to.
    void MoveRequested(int from, int to);

private:
    void MenuChanging(const zorvik::MenuChange& change) override;
    void MenuChanged(const zorvik::MenuChange& change) override;

    const zorvik::Menu& m_menu;
    int m_moves = 0;
};

} // namespace zorvik::ui
