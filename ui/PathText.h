#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zorvik::ui {

// A file's path is bytes, as the system gives them: UTF-8 most often, but not always. These
// two carry a path through a QString and back unchanged, where Qt's own conversion would put
// U+FFFD for a byte that is no UTF-8 and lose it. Valid UTF-8 becomes its characters; every
// other byte b becomes the lone surrogate U+DC00 + b, which no valid UTF-8 gives.
QString PathToText(std::string_view bytes);
std::string TextToPath(const QString& text);

// A path for people to read: valid UTF-8 as its characters, every other byte marked as \xNN
// (no font draws the stand-ins PathToText uses). For showing only; it does not go back.
QString PathForDisplay(std::string_view bytes);
// The core's UTF-8 texts (messages, notes) as a window shows them.
inline QString Utf8Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace zorvik::ui
