#include "SpeedButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

namespace zorvik::ui {

namespace {

// Strokes are turned into outlines so that every glyph is one filled path: the fill rule
// then keeps overlapping parts (the cross's centre) solid under antialiasing.
QPainterPath strokeOf(const QPainterPath& line, qreal width, Qt::PenCapStyle cap)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::MiterJoin);
    return stroker.createStroke(line).simplified();
}

QPainterPath triangleUp()
{
    QPainterPath path;
    path.moveTo(9.0, 5.0);
    path.lineTo(15.5, 12.5);
    path.lineTo(2.5, 12.5);
    path.closeSubpath();
    return path;
}

QPainterPath doubleChevronUp()
{
    QPainterPath lines;
    for (const qreal apex : { 3.5, 9.0 }) {
        lines.moveTo(4.0, apex + 5.0);
        lines.lineTo(9.0, apex);
        lines.lineTo(14.0, apex + 5.0);
    }
    return strokeOf(lines, 2.4, Qt::FlatCap);
}

QPainterPath cross()
{
    QPainterPath lines;
    lines.moveTo(4.5, 4.5);
    lines.lineTo(13.5, 13.5);
    lines.moveTo(13.5, 4.5);
    lines.lineTo(4.5, 13.5);
    return strokeOf(lines, 2.6, Qt::SquareCap);
}

QPainterPath turned(const QPainterPath& path, qreal degrees)
{
    const qreal centre = GlyphIconEngine::DesignSize / 2.0;
    QTransform turn;
    turn.translate(centre, centre);
    turn.rotate(degrees);
    turn.translate(-centre, -centre);
    return turn.map(path);
}

} // namespace

SpeedButton::SpeedButton(Glyph glyph, const QString& hint, QWidget* parent)
    : QToolButton(parent)
{
    // Tab reaches it and Space presses it; a click leaves the focus where it was, so the
    // user goes on typing in the field or pressing keys in the list.
    setFocusPolicy(Qt::TabFocus);
    setAutoRaise(false);
    setToolTip(hint);
    setAccessibleName(hint);
    setIconSize(QSize(GlyphIconEngine::DesignSize, GlyphIconEngine::DesignSize));
    if (glyph == Glyph::None) {
        setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setIcon(QIcon(new GlyphIconEngine(glyph, this)));
    }
}

QPainterPath GlyphIconEngine::shape(SpeedButton::Glyph glyph)
{
    using Glyph = SpeedButton::Glyph;
    switch (glyph) {
    case Glyph::None:
        return {};
    case Glyph::DoubleChevronUp:
        return doubleChevronUp();
    case Glyph::DoubleChevronDown:
        return turned(doubleChevronUp(), 180);
    case Glyph::TriangleUp:
        return triangleUp();
    case Glyph::TriangleRight:
        return turned(triangleUp(), 90);
    case Glyph::TriangleDown:
        return turned(triangleUp(), 180);
    case Glyph::TriangleLeft:
        return turned(triangleUp(), 270);
    case Glyph::Cross:
        return cross();
    }
    return {};
}

void GlyphIconEngine::draw(QPainter& painter, QIcon::Mode mode) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink(mode, QPalette::ButtonText));
    painter.drawPath(shape(m_glyph));
}

} // namespace zorvik::ui
