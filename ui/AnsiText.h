#pragma once

#include "HtmlEntities.h"
#include "TextEncoding.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zorvik::ui {

// The tables and the files hold a menu's texts in its own encoding; the widgets hold Unicode.
// All text crosses between them here and nowhere else.
inline QString FromMenuText(std::string_view bytes, MenuEncoding encoding)
{
    return QString::fromStdString(zorvik::MenuTextToUtf8(bytes, encoding));
}

// Nothing when the encoding cannot hold one of the text's characters: a character is never
// turned into another on its way into the tables.
inline std::optional<std::string> ToMenuText(const QString& text, MenuEncoding encoding)
{
    return zorvik::MenuTextFromUtf8(text.toStdString(), encoding);
}

// Windows-1251 text, that of a new menu, to and from Unicode. ToAnsi is for text known to fit
// the code page, as the tests' own menus; any other text is a mistake of the caller and throws,
// where an empty caption would pass unnoticed.
inline QString FromAnsi(std::string_view bytes)
{
    return FromMenuText(bytes, MenuEncoding::Windows1251);
}

inline std::string ToAnsi(const QString& text)
{
    std::optional<std::string> bytes = ToMenuText(text, MenuEncoding::Windows1251);
    if (!bytes)
        throw std::invalid_argument("ToAnsi: text outside Windows-1251: " + text.toStdString());
    return std::move(*bytes);
}

// The lists and the sample show a caption at most this many characters long; a longer one
// is cut there and ends in an ellipsis. Laying text out takes time by its length: a caption
// of megabytes froze the window for minutes, and a thousand captions of this length already
// take most of a second to paint, while a row this long is some 12,000 pixels wide, more than
// any screen shows. The tables always keep the caption whole.
inline constexpr std::size_t ShownCaptionLimit = 2000;

// A caption of the tables as it stands in the file, cut as the lists cut it: the text of the
// caption field when the caption is too long to edit.
inline QString CutCaption(
    std::string_view caption, MenuEncoding encoding = MenuEncoding::Windows1251)
{
    // Only a head of the caption is converted: no character takes more than four bytes.
    const std::size_t head = ShownCaptionLimit * 4;
    QString text = FromMenuText(caption.substr(0, head), encoding);
    if (caption.size() <= head && std::size_t(text.size()) <= ShownCaptionLimit)
        return text;
    text.truncate(qsizetype(ShownCaptionLimit));
    return text + QChar(0x2026);
}

// A caption of the tables as the lists and the sample show it: as a page shows it, its
// character references (&nbsp; &laquo; &#8212; ...) decoded, cut as CutCaption cuts.
inline QString ShownCaption(
    std::string_view caption, MenuEncoding encoding = MenuEncoding::Windows1251)
{
    // A reference is at most some ten bytes long; a longer head keeps the shown text whole up
    // to the limit.
    const std::size_t head = ShownCaptionLimit * 12;
    const std::string decoded
        = zorvik::DecodeHtmlEntities(zorvik::MenuTextToUtf8(caption.substr(0, head), encoding));
    QString text = QString::fromStdString(decoded);
    if (caption.size() <= head && std::size_t(text.size()) <= ShownCaptionLimit)
        return text;
    text.truncate(qsizetype(ShownCaptionLimit));
    return text + QChar(0x2026);
}

} // namespace zorvik::ui
