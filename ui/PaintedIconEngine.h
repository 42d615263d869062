#pragma once

#include <QIconEngine>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace zorvik::ui {

// A picture drawn as vectors at whatever size is asked for, so it stays sharp on
// high-density screens. A subclass draws in its own square design grid; the grid is
// centred in the place asked for and scaled to its shorter side.
//
// Its ink comes from the palette of the widget it is drawn for (the application's palette
// without one), read at every paint, so it reads on a dark theme as on a light one and
// follows a change of theme.
class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(int designSize, const QWidget* colours = nullptr)
        : m_designSize(designSize)
        , m_colours(colours)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) final;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) final;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;

protected:
    // Draws in design units with antialiasing on; the painter's state is restored after.
    virtual void draw(QPainter& painter, QIcon::Mode mode) const = 0;

    // The palette's colour for role in mode: as the palette greys a disabled control, and
    // the highlighted text's colour on a highlighted row.
    QColor Ink(QIcon::Mode mode, QPalette::ColorRole role) const;
    const QWidget* Colours() const { return m_colours; }

private:
    int m_designSize;
    QPointer<const QWidget> m_colours;
};

} // namespace zorvik::ui
