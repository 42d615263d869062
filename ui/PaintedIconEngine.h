#pragma once

#include <QIconEngine>

namespace zorvik::ui {

// A picture drawn as vectors at whatever size is asked for, so it stays sharp on
// high-density screens. A subclass draws in its own square design grid; the grid is
// centred in the place asked for and scaled to its shorter side.
class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(int designSize)
        : m_designSize(designSize)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) final;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) final;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;

protected:
    // Draws in design units with antialiasing on; the painter's state is restored after.
    virtual void draw(QPainter& painter, QIcon::Mode mode) const = 0;

private:
    int m_designSize;
};

} // namespace zorvik::ui
