#pragma once

#include <QObject>

class QWidget;

namespace zorvik::ui {

// Sizes a top-level window by its outer size, frame included, as the user sees and
// places it. Until the platform has put a frame around the window its size is not known,
// so the outer size is taken for the inner one; the first time the window is shown or
// moved with a frame, the window gives up the frame's room once.
class OuterSize : public QObject {
public:
    // Watches window, which owns the helper.
    explicit OuterSize(QWidget* window);

    int Width() const;
    void SetWidth(int width);
    void Resize(int width, int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AdoptFrame();

    QWidget* m_window;
    bool m_frameKnown = false;
};

} // namespace zorvik::ui
