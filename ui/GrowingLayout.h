#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QAbstractScrollArea;
class QWidget;

namespace zorvik::ui {

// Gives a window's controls the room the window has beyond the outer size their places were
// made for: each control moves right or down, or grows wider or taller, by as much as the
// window is wider or taller than that. At that size every control stands at its own place
// exactly, as long as the controls fit the scrolled area there. Where they do not (a frame or a
// menu bar taller than the places were made for, places widened past the window), the growing
// controls give up the missing room, each down to its smallest size; only then does the area
// scroll.
class GrowingLayout : public QObject {
public:
    enum Rule : unsigned {
        MoveRight = 1,
        MoveDown = 2,
        GrowWide = 4,
        GrowTall = 8,
        // Of the growing controls, those whose smallest size bounds how far all of them shrink;
        // the others shrink along, each no further than its own smallest size.
        Gives = 16,
    };

    // Follows window's size; the controls stand in area, and arranged runs after each
    // arrangement.
    GrowingLayout(QWidget* window, QAbstractScrollArea* area, std::function<void()> arranged);

    // The control's present geometry is its own place. A control that grows may shrink below
    // it, to smallest at the least; an empty size keeps it from shrinking.
    void Add(QWidget* control, unsigned rules, QSize smallest = {});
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
        QSize smallest;
    };
    QSize Shrinking(QSize grown) const;
    void PutBack();
    void TakePlaces();

    QWidget* m_window;
    QAbstractScrollArea* m_area;
    std::function<void()> m_arranged;
    std::vector<Control> m_controls;
    QSize m_designed;
    bool m_held = false;
};

} // namespace zorvik::ui
