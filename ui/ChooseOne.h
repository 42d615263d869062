#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

class QWidget;

namespace zorvik::ui {

// Asks the user to pick one of rows, the first chosen to begin with; a double click or Enter
// picks too. The index picked, or nothing for a cancel.
std::optional<std::size_t> ChooseOne(QWidget* parent, const QString& title, const QString& prompt,
    const QStringList& rows, const QString& acceptText);

} // namespace zorvik::ui
