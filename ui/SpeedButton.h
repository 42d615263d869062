#pragma once

#include "PaintedIconEngine.h"

#include <QPainterPath>
#include <QToolButton>

namespace zorvik::ui {

// A small square tool button for the item group: raised border, picture or short caption.
// Tab reaches it and Space presses it, but a click does not take the focus, so clicking it
// leaves the caret in the edit field the user was typing in.
class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    enum class Glyph {
        None,
        DoubleChevronUp,
        TriangleUp,
        TriangleLeft,
        Cross,
        TriangleRight,
        DoubleChevronDown,
        TriangleDown
    };

    // A button with Glyph::None shows its text (setText) instead of a picture.
    SpeedButton(Glyph glyph, const QString& hint, QWidget* parent = nullptr);
};

// A glyph in the button text's colour of the palette of colours (greyed as the palette greys
// it when disabled) on a transparent ground.
class GlyphIconEngine : public PaintedIconEngine {
public:
    explicit GlyphIconEngine(SpeedButton::Glyph glyph, const QWidget* colours = nullptr)
        : PaintedIconEngine(DesignSize, colours)
        , m_glyph(glyph)
    {
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph, Colours()); }
    QString key() const override { return QStringLiteral("zorvik-glyph"); }

    // The glyph's outline in its 18 × 18 design square.
    static QPainterPath shape(SpeedButton::Glyph glyph);

    // The designed (logical) size of every picture.
    static constexpr int DesignSize = 18;

protected:
    void draw(QPainter& painter, QIcon::Mode mode) const override;

private:
    SpeedButton::Glyph m_glyph;
};

} // namespace zorvik::ui
