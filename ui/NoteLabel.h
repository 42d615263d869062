#pragma once

#include <QColor>
#include <QLabel>

namespace zorvik::ui {

// The line under the link field, whose colour tells what the link names (blue: the file is
// there, red: it is not, grey: nothing to look for). The colour keeps its meaning on any
// palette: where the meant colour would not stand out from the label's ground by
// MinimumContrast, it is made darker on a light ground or lighter on a dark one, keeping its
// hue, and it is worked out again whenever the palette changes.
class NoteLabel : public QLabel {
public:
    // The contrast the web's guidelines ask of ordinary text.
    static constexpr qreal MinimumContrast = 4.5;

    explicit NoteLabel(QWidget* parent = nullptr);

    void SetMeantColour(const QColor& colour);
    QColor MeantColour() const { return m_meant; }

    // The contrast ratio of two colours, 1 to 21, as the web's guidelines measure it.
    static qreal Contrast(const QColor& a, const QColor& b);
    // meant as it reads on ground: itself when it does, otherwise the nearest shade of it that
    // does.
    static QColor Readable(const QColor& meant, const QColor& ground);

protected:
    void changeEvent(QEvent* event) override;

private:
    void ShowColour();

    QColor m_meant;
};

} // namespace zorvik::ui
