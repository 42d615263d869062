/*
 * Builds a modal dialog around a list and blocks in exec() until the user accepts or cancels, then
 * turns the outcome into an index. The widgets are children of a dialog on the stack, so they are
 * destroyed with it on return.
 */
#include "ChooseOne.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik::ui {

std::optional<std::size_t> ChooseOne(QWidget* parent, const QString& title, const QString& prompt,
    const QStringList& rows, const QString& acceptText)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(prompt, &dialog));
    auto* list = new QListWidget(&dialog);
    list->addItems(rows);
    list->setCurrentRow(0);
    list->setMinimumWidth(520);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(acceptText);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    // An empty list has no current row, so even accepting it gives nothing; an index that is
    // returned lies within rows.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return std::size_t(list->currentRow());
}

} // namespace zorvik::ui
