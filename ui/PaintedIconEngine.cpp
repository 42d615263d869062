/*
 * Draws an icon by mapping a subclass's square grid onto the rectangle asked for. A pixmap goes
 * through the same paint, so both routes give one picture, and Ink looks the palette up at each
 * call instead of keeping colours.
 */
#include "PaintedIconEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace zorvik::ui {

void PaintedIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State)
{
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // In a 40 by 24 rectangle side is 24, so the origin moves 8 to the right; a grid of 16 is then
    // scaled by 1.5.
    painter->translate(
        rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
    painter->scale(side / m_designSize, side / m_designSize);
    draw(*painter, mode);
    painter->restore();
}

QPixmap PaintedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    QPixmap pixmap(size);
    // A new QPixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
}

QColor PaintedIconEngine::Ink(QIcon::Mode mode, QPalette::ColorRole role) const
{
    // The QPointer turns null when its widget is destroyed, and the application's palette takes
    // over.
    const QPalette palette = m_colours ? m_colours->palette() : QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, role);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active:
        break;
    }
    return palette.color(QPalette::Active, role);
}

QList<QSize> PaintedIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return { QSize(m_designSize, m_designSize) };
}

} // namespace zorvik::ui
