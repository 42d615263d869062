#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QWidget;

namespace zorvik::ui {

// Gives a window's controls the room the window has beyond the outer size their places were
// made for: each control moves right or down, or grows wider or taller, by as much as the
// window is wider or taller than that. At that size, or smaller (the window then scrolls), every
// control stands at its own place exactly.
class GrowingLayout : public QObject {
public:
    enum Rule : unsigned {
        MoveRight = 1,
        MoveDown = 2,
        GrowWide = 4,
        GrowTall = 8,
    };

    // Follows window's size; arranged runs after each arrangement.
    GrowingLayout(QWidget* window, std::function<void()> arranged);

    // The control's present geometry is its own place.
    void Add(QWidget* control, unsigned rules);
    // The outer size, frame included, that the controls' own places are made for.
    void SetDesignedSize(QSize outer);
    QSize DesignedSize() const { return m_designed; }

    // Runs change with every control at its own place and takes the places change leaves as
    // their own, then arranges them for the window's size again.
    template <class Change> void Rearrange(Change&& change)
    {
        m_held = true;
        PutBack();
        change();
        TakePlaces();
        m_held = false;
        Arrange();
    }

    void Arrange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        QWidget* widget;
        unsigned rules;
        QRect place;
    };
    void PutBack();
    void TakePlaces();

    QWidget* m_window;
    std::function<void()> m_arranged;
    std::vector<Control> m_controls;
    QSize m_designed;
    bool m_held = false;
};

} // namespace zorvik::ui
