#pragma once

#include "Win1251.h"

#include <QString>

#include <string>
#include <string_view>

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
