#include "KeptMenuChooser.h"

#include "PathText.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik::ui {

KeptMenuChooser::KeptMenuChooser(QWidget* parent)
    : QObject(parent)
    , m_parent(parent)
{
}

QString KeptMenuChooser::Describe(const zorvik::KeptMenu& menu)
{
    const QString when
        = QDateTime::fromSecsSinceEpoch(menu.when).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    const QString from
        = menu.origin.empty() ? QStringLiteral("новое меню") : PathForDisplay(menu.origin);
    return QStringLiteral("%1 — %2 — элементов: %3").arg(when, from).arg(menu.items);
}

std::optional<std::size_t> KeptMenuChooser::Execute(const std::vector<zorvik::KeptMenu>& menus)
{
    if (m_nextAnswer)
        return std::exchange(m_nextAnswer, {})(menus);
    if (menus.empty())
        return std::nullopt;
    QDialog dialog(m_parent);
    dialog.setWindowTitle(QStringLiteral("Восстановить несохранённое"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("Меню, закрытые без сохранения (новые сверху). Восстановленное меню "
                       "заменит открытое; это можно отменить."),
        &dialog));
    auto* list = new QListWidget(&dialog);
    for (const zorvik::KeptMenu& menu : menus)
        list->addItem(Describe(menu));
    list->setCurrentRow(0);
    list->setMinimumWidth(520);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Восстановить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return std::size_t(list->currentRow());
}

} // namespace zorvik::ui
