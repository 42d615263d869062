#pragma once

#include "Menu.h"

#include <QAbstractListModel>

namespace zorvik::ui {

// The menu's captions as rows, one per item, for the item list and the sample drop-down
// alike: both show the one menu, and follow each of its changes. A caption is shown as
// ShownCaption cuts it. The model only shows; the menu is changed through zorvik::Menu.
class MenuModel : public QAbstractListModel, private zorvik::MenuListener {
    Q_OBJECT
public:
    // menu must outlive the model.
    explicit MenuModel(zorvik::Menu& menu, QObject* parent = nullptr);
    ~MenuModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void MenuChanging(const zorvik::MenuChange& change) override;
    void MenuChanged(const zorvik::MenuChange& change) override;

    zorvik::Menu& m_menu;
};

} // namespace zorvik::ui
