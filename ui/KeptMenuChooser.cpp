/*
 * Turns kept menus into rows of text through Describe, lets ChooseOne put them to the user and
 * hands its answer back unchanged. The rows stand in the order of the vector given.
 */
#include "KeptMenuChooser.h"

#include "ChooseOne.h"
#include "PathText.h"

#include <QDateTime>
#include <QWidget>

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
    // The stored answer is taken out before it is called, so it serves one Execute only. It is
    // asked before the check for an empty list, so it may be given no menus.
    if (m_nextAnswer)
        return std::exchange(m_nextAnswer, {})(menus);
    if (menus.empty())
        return std::nullopt;
    QStringList rows;
    for (const zorvik::KeptMenu& menu : menus)
        rows.append(Describe(menu));
    return ChooseOne(m_parent, QStringLiteral("Восстановить несохранённое"),
        QStringLiteral("Меню, закрытые без сохранения (новые сверху). Восстановленное меню "
                       "заменит открытое; это можно отменить."),
        rows, QStringLiteral("Восстановить"));
}

} // namespace zorvik::ui
