/*
 * Supplies the widgets for finding rows and for choosing one by number. The bar does no searching:
 * it turns keys into signals and shows the counts passed to ShowFound, while the delegate tints
 * the rows passed to Mark. Neither knows of the other, so the code that searches has to keep both
 * up to date. The number dialog stands apart and holds its caller until it is answered.
 */
#include "FindBar.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace zorvik::ui {

FindBar::FindBar(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    ediFind = new QLineEdit(this);
    ediFind->setPlaceholderText(QStringLiteral("Найти"));
    ediFind->setAccessibleName(QStringLiteral("Найти в названиях и ссылках"));
    ediFind->setClearButtonEnabled(true);
    lblFound = new QLabel(this);
    // Room for the longest count, so that the line does not jump as it changes.
    lblFound->setMinimumWidth(
        lblFound->fontMetrics().horizontalAdvance(QStringLiteral("1000 из 1000")));
    lblFound->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 4, 1);
    layout->setSpacing(4);
    layout->addWidget(ediFind, 1);
    layout->addWidget(lblFound);
    ediFind->installEventFilter(this);
}

// The field's text is checked first, so an empty field clears the label whatever the count. With
// 17 rows found, at = 3 gives "3 из 17" and at = 0 gives "— из 17".
void FindBar::ShowFound(int at, int count)
{
    if (ediFind->text().isEmpty())
        lblFound->clear();
    else if (count == 0)
        lblFound->setText(QStringLiteral("не найдено"));
    else
        lblFound->setText(QStringLiteral("%1 из %2")
                              .arg(at > 0 ? QString::number(at) : QStringLiteral("—"))
                              .arg(count));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ediFind || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (key->modifiers() & Qt::ShiftModifier)
            emit Previous();
        else
            emit Next();
        // Returning true keeps the key from the line edit; the default branch returns false, so
        // that typing still reaches it.
        return true;
    case Qt::Key_Escape:
        emit Close();
        return true;
    default:
        return false;
    }
}

FoundRowsDelegate::FoundRowsDelegate(int height, QObject* parent)
    : FixedRowHeight(height, parent)
{
}

void FoundRowsDelegate::Mark(std::vector<int> rows)
{
    m_rows = std::move(rows);
}

// The binary search relies on rows being in ascending order, since Mark stores them unsorted as
// they come.
bool FoundRowsDelegate::Marked(int row) const
{
    return std::binary_search(m_rows.begin(), m_rows.end(), row);
}

void FoundRowsDelegate::initStyleOption(
    QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills the option first, so that the tint and the bold font are laid over its
    // values.
    FixedRowHeight::initStyleOption(option, index);
    if (!Marked(index.row()))
        return;
    // The selection's own colour, faint, so that the current row still stands out among them
    // on any palette; bold for those who cannot tell the tint.
    QColor ground = option->palette.color(QPalette::Highlight);
    ground.setAlpha(70);
    option->backgroundBrush = ground;
    option->font.setBold(true);
}

ItemNumberDialog::ItemNumberDialog(QWidget* parent, QString title, QString prompt)
    : QObject(parent)
    , m_parent(parent)
    , m_title(std::move(title))
    , m_prompt(std::move(prompt))
{
}

// Needs a count of at least 1, because std::clamp requires a lower bound no greater than the
// upper. With 17 items, a current of 0 offers 1 and a current of 20 offers 17.
std::optional<int> ItemNumberDialog::Execute(int count, int current)
{
    if (m_nextAnswer)
        return std::exchange(m_nextAnswer, {})(count);
    bool ok = false;
    const int number = QInputDialog::getInt(
        m_parent, m_title, m_prompt.arg(count), std::clamp(current, 1, count), 1, count, 1, &ok);
    // A cancelled getInt still returns a number, so only ok tells the two apart.
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace zorvik::ui
