#include "PathText.h"

#include "Win1251.h"

namespace zorvik::ui {

namespace {

constexpr char16_t ByteSurrogate = 0xDC00;
// What DecodeUtf8 gives for a broken sequence, and the same character written out whole.
constexpr char32_t Replacement = 0xFFFD;
constexpr std::string_view ReplacementUtf8 = "\xEF\xBF\xBD";

} // namespace

QString PathToText(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t next = pos;
        char32_t code = zorvik::DecodeUtf8(bytes, next);
        // U+FFFD can also stand in the path itself, correctly encoded; comparing the bytes at pos
        // keeps such a character whole.
        if (code == Replacement && bytes.substr(pos, ReplacementUtf8.size()) != ReplacementUtf8) {
            // A byte that starts no valid sequence stands for itself alone.
            code = ByteSurrogate + static_cast<unsigned char>(bytes[pos]);
            // The bytes after it are decoded afresh, since a valid character may start at the very
            // next one.
            next = pos + 1;
        }
        if (code >= 0x10000) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(static_cast<char16_t>(code));
        }
        pos = next;
    }
    return text;
}

QString PathForDisplay(std::string_view bytes)
{
    const QString text = PathToText(bytes);
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= ByteSurrogate + 0x80 && unit <= ByteSurrogate + 0xFF)
            shown += QStringLiteral("\\x")
                + QString::number(unsigned(unit - ByteSurrogate), 16).toUpper();
        else
            shown += c;
    }
    return shown;
}

std::string TextToPath(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            zorvik::AppendUtf8(bytes, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (unit >= ByteSurrogate + 0x80 && unit <= ByteSurrogate + 0xFF) {
            bytes += static_cast<char>(unit - ByteSurrogate);
        } else {
            zorvik::AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

} // namespace zorvik::ui
