#pragma once

#include "Win1251.h"

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvik::ui {

// The tables and both files hold Windows-1251 bytes; the widgets hold Unicode. All text
// crosses between them here and nowhere else.
inline QString FromAnsi(std::string_view bytes)
{
    return QString::fromStdString(zorvik::Cp1251ToUtf8(bytes));
}

inline std::string ToAnsi(const QString& text)
{
    return zorvik::Utf8ToCp1251(text.toStdString());
}

// The lists and the sample show a caption at most this many characters long; a longer one
// is cut there and ends in an ellipsis. Laying text out takes time by its length: a caption
// of megabytes froze the window for minutes, and a thousand captions of this length already
// take most of a second to paint, while a row this long is some 12,000 pixels wide, more than
// any screen shows. The tables always keep the caption whole.
inline constexpr std::size_t ShownCaptionLimit = 2000;

// A caption of the tables as the lists and the sample show it. One byte is one character in
// the tables' code page, so the cut is made before the conversion.
inline QString ShownCaption(std::string_view caption)
{
    if (caption.size() <= ShownCaptionLimit)
        return FromAnsi(caption);
    return FromAnsi(caption.substr(0, ShownCaptionLimit)) + QChar(0x2026);
}

} // namespace zorvik::ui
