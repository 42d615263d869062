#include "GrowingLayout.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace zorvik::ui {

namespace {

// The room kept free at the right and bottom of the controls, as at their places.
constexpr int Margin = 8;

QRect Placed(QRect place, unsigned rules, QSize delta, QSize smallest)
{
    using enum GrowingLayout::Rule;
    if (rules & MoveRight)
        place.translate(delta.width(), 0);
    if (rules & MoveDown)
        place.translate(0, delta.height());
    if (rules & GrowWide)
        place.setWidth(std::max(place.width() + delta.width(), smallest.width()));
    if (rules & GrowTall)
        place.setHeight(std::max(place.height() + delta.height(), smallest.height()));
    return place;
}

} // namespace

GrowingLayout::GrowingLayout(
    QWidget* window, QAbstractScrollArea* area, std::function<void()> arranged)
    : QObject(window)
    , m_window(window)
    , m_area(area)
    , m_arranged(std::move(arranged))
{
    window->installEventFilter(this);
    // The area's room changes without the window's size too: a menu bar that wraps, a frame
    // the window manager adds late.
    area->installEventFilter(this);
}

void GrowingLayout::Add(QWidget* control, unsigned rules, QSize smallest)
{
    const QRect place = control->geometry();
    m_controls.push_back({ control, rules, place, smallest.isEmpty() ? place.size() : smallest });
}

void GrowingLayout::SetDesignedSize(QSize outer)
{
    m_designed = outer;
    Arrange();
}

// How much the controls, grown by grown, must give up to fit the area: as much as is missing,
// or less where a growing control would pass its smallest size.
QSize GrowingLayout::Shrinking(QSize grown) const
{
    using enum Rule;
    QRect used;
    for (const Control& control : m_controls)
        if (!control.widget->isHidden())
            used |= Placed(control.place, control.rules, grown, {});
    const QSize room = m_area->maximumViewportSize();
    int dx = std::max(0, used.right() + 1 + Margin - room.width());
    int dy = std::max(0, used.bottom() + 1 + Margin - room.height());
    for (const Control& control : m_controls) {
        if (!(control.rules & Gives))
            continue;
        const QRect at = Placed(control.place, control.rules, grown, {});
        if (control.rules & GrowWide)
            dx = std::min(dx, std::max(0, at.width() - control.smallest.width()));
        if (control.rules & GrowTall)
            dy = std::min(dy, std::max(0, at.height() - control.smallest.height()));
    }
    return { dx, dy };
}

void GrowingLayout::Arrange()
{
    if (m_held)
        return;
    // The outer size, as the designed one is: what the frame takes stays out of the sum, and
    // a window without a frame yet counts its inner size.
    const QSize outer = m_window->frameGeometry().size();
    const QSize grown(std::max(0, outer.width() - m_designed.width()),
        std::max(0, outer.height() - m_designed.height()));
    const QSize delta = grown - Shrinking(grown);
    for (const Control& control : m_controls) {
        const QRect place = Placed(control.place, control.rules, delta, control.smallest);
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
    if ((watched == m_window || watched == m_area) && event->type() == QEvent::Resize)
        Arrange();
    return QObject::eventFilter(watched, event);
}

} // namespace zorvik::ui
