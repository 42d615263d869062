#pragma once

#include <QString>

// Texts and sizes that the main window's two source files share.
namespace zorvik::ui::unit1 {

inline constexpr int ListRowHeight = 13;
inline const QString CaptionTitle = QStringLiteral("Название");
inline const QString LongCaptionTitle = QStringLiteral("Название (длинное, только просмотр)");

} // namespace zorvik::ui::unit1
