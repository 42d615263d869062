#pragma once

#include "ListBox.h"

#include <QFrame>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace zorvik::ui {

// The find line that opens over the bottom of the item list: the text looked for and how
// many rows hold it ("3 из 17"). Enter goes to the next row found, Shift+Enter to the one
// before, Escape closes the line; what the window does then is its own.
class FindBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int Height = 24;

    explicit FindBar(QWidget* parent);

    QLineEdit* ediFind;
    QLabel* lblFound;

    // at: which of the count rows found is the current row, from 1, or 0 when it is none of
    // them. Nothing is said while nothing is looked for.
    void ShowFound(int at, int count);

signals:
    void Next();
    void Previous();
    void Close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Draws the rows found on a ground of their own and in bold, at the list's one row height.
class FoundRowsDelegate : public FixedRowHeight {
public:
    FoundRowsDelegate(int height, QObject* parent);

    // rows in list order.
    void Mark(std::vector<int> rows);
    bool Marked(int row) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    std::vector<int> m_rows;
};

// Asks for a number from 1 to the item count: the item to go to, or the place to move to.
class ItemNumberDialog : public QObject {
public:
    // prompt holds %1 for the item count.
    explicit ItemNumberDialog(QWidget* parent, QString title = QStringLiteral("Перейти к пункту"),
        QString prompt = QStringLiteral("Номер пункта (от 1 до %1):"));

    // The number chosen, or nothing for a cancel; current is offered first.
    std::optional<int> Execute(int count, int current);

    // Lets a test stand in for the user: the next Execute shows nothing and takes this answer,
    // given the item count.
    using Answerer = std::function<std::optional<int>(int count)>;
    void AnswerNext(Answerer answer) { m_nextAnswer = std::move(answer); }

private:
    QWidget* m_parent;
    QString m_title, m_prompt;
    Answerer m_nextAnswer;
};

} // namespace zorvik::ui
