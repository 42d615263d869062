#include "NoteLabel.h"

#include <QEvent>

#include <cmath>

namespace zorvik::ui {

namespace {

qreal Luminance(const QColor& colour)
{
    const auto linear = [](qreal channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

QColor Mixed(const QColor& from, const QColor& to, qreal share)
{
    const auto mix = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return QColor(
        mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

} // namespace

NoteLabel::NoteLabel(QWidget* parent)
    : QLabel(parent)
{
}

qreal NoteLabel::Contrast(const QColor& a, const QColor& b)
{
    const qreal la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor NoteLabel::Readable(const QColor& meant, const QColor& ground)
{
    if (Contrast(meant, ground) >= MinimumContrast)
        return meant;
    // Towards whichever of black and white stands out more from the ground; one of them always
    // reaches the contrast asked for, so the loop ends there at the latest.
    const QColor away = Contrast(Qt::black, ground) > Contrast(Qt::white, ground)
        ? QColor(Qt::black)
        : QColor(Qt::white);
    constexpr int Steps = 40;
    for (int step = 1; step < Steps; ++step) {
        const QColor shade = Mixed(meant, away, qreal(step) / Steps);
        if (Contrast(shade, ground) >= MinimumContrast)
            return shade;
    }
    return away;
}

void NoteLabel::SetMeantColour(const QColor& colour)
{
    m_meant = colour;
    ShowColour();
}

void NoteLabel::ShowColour()
{
    const QColor shown = Readable(m_meant, palette().color(QPalette::Window));
    if (palette().color(QPalette::WindowText) == shown)
        return;
    QPalette own = palette();
    own.setColor(QPalette::WindowText, shown);
    setPalette(own);
}

void NoteLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The palette changed under the label (another theme): its ground may be another colour.
    if (event->type() == QEvent::PaletteChange)
        ShowColour();
}

} // namespace zorvik::ui
