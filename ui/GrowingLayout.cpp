#include "GrowingLayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace zorvik::ui {

GrowingLayout::GrowingLayout(QWidget* window, std::function<void()> arranged)
    : QObject(window)
    , m_window(window)
    , m_arranged(std::move(arranged))
{
    window->installEventFilter(this);
}

void GrowingLayout::Add(QWidget* control, unsigned rules)
{
    m_controls.push_back({ control, rules, control->geometry() });
}

void GrowingLayout::SetDesignedSize(QSize outer)
{
    m_designed = outer;
    Arrange();
}

void GrowingLayout::Arrange()
{
    if (m_held)
        return;
    // The outer size, as the designed one is: what the frame takes stays out of the sum, and
    // a window without a frame yet counts its inner size.
    const QSize outer = m_window->frameGeometry().size();
    const int dx = std::max(0, outer.width() - m_designed.width());
    const int dy = std::max(0, outer.height() - m_designed.height());
    for (const Control& control : m_controls) {
        QRect place = control.place;
        if (control.rules & MoveRight)
            place.translate(dx, 0);
        if (control.rules & MoveDown)
            place.translate(0, dy);
        if (control.rules & GrowWide)
            place.setWidth(place.width() + dx);
        if (control.rules & GrowTall)
            place.setHeight(place.height() + dy);
        if (control.widget->geometry() != place)
            control.widget->setGeometry(place);
    }
    if (m_arranged)
        m_arranged();
}

void GrowingLayout::PutBack()
{
    for (const Control& control : m_controls)
        control.widget->setGeometry(control.place);
}

void GrowingLayout::TakePlaces()
{
    for (Control& control : m_controls)
        control.place = control.widget->geometry();
}

bool GrowingLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        Arrange();
    return QObject::eventFilter(watched, event);
}

} // namespace zorvik::ui
