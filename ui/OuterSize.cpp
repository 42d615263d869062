/*
 * Takes the frame's size as the difference between frameGeometry and geometry. Resize subtracts
 * that difference from the size asked for, while AdoptFrame, reached through the event filter,
 * corrects once a window that was sized before it had a frame.
 */
#include "OuterSize.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace zorvik::ui {

OuterSize::OuterSize(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

int OuterSize::Width() const
{
    return m_window->frameGeometry().width();
}

void OuterSize::SetWidth(int width)
{
    Resize(width, m_window->frameGeometry().height());
}

void OuterSize::Resize(int width, int height)
{
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    // With an outer width of 816 and an inner one of 800, asking for 1000 gives an inner width of
    // 984.
    m_window->resize(
        width - (outer.width() - inner.width()), height - (outer.height() - inner.height()));
}

bool OuterSize::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Move))
        AdoptFrame();
    return QObject::eventFilter(watched, event);
}

void OuterSize::AdoptFrame()
{
    const QWindow* handle = m_window->windowHandle();
    // Leaving early keeps m_frameKnown false, so the next Show or Move tries again.
    if (m_frameKnown || !handle || handle->frameMargins().isNull())
        return;
    m_frameKnown = true;
    const QMargins frame = handle->frameMargins();
    m_window->resize(m_window->width() - frame.left() - frame.right(),
        m_window->height() - frame.top() - frame.bottom());
}

} // namespace zorvik::ui
