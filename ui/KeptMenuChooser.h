#pragma once

#include "KeptMenus.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace zorvik::ui {

// Asks which of the kept menus to bring back, newest first, each told by when it was kept,
// the file it came from and how many items it holds.
class KeptMenuChooser : public QObject {
    Q_OBJECT
public:
    explicit KeptMenuChooser(QWidget* parent);

    // The index of the chosen menu, or nothing for a cancel (or no menus at all).
    std::optional<std::size_t> Execute(const std::vector<zorvik::KeptMenu>& menus);

    // A row of the list as the user reads it.
    static QString Describe(const zorvik::KeptMenu& menu);

    // Lets a test stand in for the user: the next Execute shows nothing and takes this answer.
    using Answerer
        = std::function<std::optional<std::size_t>(const std::vector<zorvik::KeptMenu>&)>;
    void AnswerNext(Answerer answer) { m_nextAnswer = std::move(answer); }

private:
    QWidget* m_parent;
    Answerer m_nextAnswer;
};

} // namespace zorvik::ui
