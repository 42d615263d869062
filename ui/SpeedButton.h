#pragma once

#include <QIconEngine>
#include <QToolButton>

// A small square tool button for the item group: raised border, picture or short caption,
// never in the keyboard's way. It does not take the focus, so clicking it leaves the
// caret in the edit field the user was typing in.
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

// Paints a glyph as vectors at whatever size is asked for, so the pictures stay sharp on
// high-density screens: black on a transparent ground, grey when disabled.
class GlyphIconEngine : public QIconEngine {
public:
    explicit GlyphIconEngine(SpeedButton::Glyph glyph)
        : m_glyph(glyph)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph); }
    QString key() const override { return QStringLiteral("zorvik-glyph"); }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;

    // The glyph's outline in its 18 × 18 design square.
    static QPainterPath shape(SpeedButton::Glyph glyph);

    // The designed (logical) size of every picture.
    static constexpr int DesignSize = 18;

private:
    SpeedButton::Glyph m_glyph;
};
