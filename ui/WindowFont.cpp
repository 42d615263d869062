#include "WindowFont.h"

#include <QStringList>

namespace zorvik::ui {

QFont WindowFont()
{
    // The face the layouts were drawn for, then faces of about its width that the
    // desktops here carry.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
        QStringLiteral("Liberation Sans") });
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

} // namespace zorvik::ui
