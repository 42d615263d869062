#pragma once

#include <QFont>

namespace zorvik::ui {

// The font of every window of the program. The layouts are in pixels, so the font is
// too: a point size would grow with the screen's resolution while the controls stay put.
QFont WindowFont();

} // namespace zorvik::ui
