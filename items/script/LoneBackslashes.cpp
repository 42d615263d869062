#include "LoneBackslashes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

namespace zorvik {

namespace {

std::uint64_t HashOf(std::string_view text)
{
    return std::hash<std::string_view> {}(text);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool HexDigitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    if (text.size() < at + count)
        return false;
    return std::all_of(
        text.begin() + std::ptrdiff_t(at), text.begin() + std::ptrdiff_t(at + count), IsHexDigit);
}

} // namespace

std::optional<unsigned char> HexEscapeValue(std::string_view digits)
{
    if (digits.size() != 2)
        return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c >= '0' && c <= '9')
            value = value * 16 + (c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + (c - 'a' + 10);
        else
            return std::nullopt;
    }
    if (!WrittenAsHexEscape(static_cast<unsigned char>(value)))
        return std::nullopt;
    return static_cast<unsigned char>(value);
}

namespace {

// U+2028 or U+2029 in UTF-8 at text[at]: its last byte, else 0.
char LineSeparatorAt(std::string_view text, std::size_t at)
{
    if (text.size() - at < 3 || text[at] != '\xE2' || text[at + 1] != '\x80')
        return 0;
    return text[at + 2] == '\xA8' || text[at + 2] == '\xA9' ? text[at + 2] : 0;
}

// Whether a backslash at text[at] may be written alone: it must neither become one of the
// escapes the reader undoes (\' \\ \r \n and the \x of a control character) nor make an escape
// JavaScript refuses (\x without two hexadecimal digits, \u without four or without a braced code
// point), which stops the whole script.
bool AloneIsSafe(std::string_view text, std::size_t at, bool utf8)
{
    if (at + 1 >= text.size())
        return false;
    // A character the save writes as an escape of its own would take the backslash as its
    // own once read: "\" and "\x05" are not "\x05".
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next < 0x20 || next == 0x7F || (utf8 && LineSeparatorAt(text, at + 1) != 0))
        return false;
    switch (text[at + 1]) {
    case '\'':
    case '\\':
    case 'r':
    case 'n':
        return false;
    case 'x':
        return HexDigitsAt(text, at + 2, 2) && !HexEscapeValue(text.substr(at + 2, 2));
    case 'u': {
        if (HexDigitsAt(text, at + 2, 4))
            return true;
        if (at + 2 >= text.size() || text[at + 2] != '{')
            return false;
        std::uint32_t value = 0;
        std::size_t k = at + 3;
        for (; k < text.size() && IsHexDigit(text[k]); ++k) {
            const char c = text[k];
            value = value * 16 + std::uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            if (value > 0x10FFFF)
                return false;
        }
        return k > at + 3 && k < text.size() && text[k] == '}';
    }
    default:
        return true;
    }
}

} // namespace

template <class Texts>
auto LoneBackslashes::Place(Texts& texts, std::uint64_t hash, std::size_t size)
{
    return std::lower_bound(texts.begin(), texts.end(), std::pair(hash, size),
        [](const Text& t, const std::pair<std::uint64_t, std::size_t>& key) {
            return std::tie(t.hash, t.size) < std::tie(key.first, key.second);
        });
}

template <class Texts>
auto LoneBackslashes::Find(Texts& texts, std::uint64_t hash, std::size_t size)
{
    const auto at = Place(texts, hash, size);
    return at != texts.end() && at->hash == hash && at->size == size ? at : texts.end();
}

void LoneBackslashes::Add(Text text)
{
    const auto at = Place(m_texts, text.hash, text.size);
    if (at == m_texts.end() || at->hash != text.hash || at->size != text.size) {
        m_texts.insert(at, std::move(text));
        return;
    }
    if (at->mixed || text.mixed || at->alone != text.alone) {
        at->mixed = true;
        at->alone.clear();
    }
}

void LoneBackslashes::Note(std::string_view text, Ordinals alone)
{
    Add(Text { HashOf(text), text.size(), false, std::move(alone) });
}

const LoneBackslashes::Ordinals* LoneBackslashes::Of(std::string_view text) const
{
    // Most texts hold no backslash, and most menus none that stood alone.
    if (m_texts.empty() || text.find('\\') == std::string_view::npos)
        return nullptr;
    const auto at = Find(m_texts, HashOf(text), text.size());
    if (at == m_texts.end() || at->mixed || at->alone.empty())
        return nullptr;
    return &at->alone;
}

void LoneBackslashes::Carry(
    const LoneBackslashes& noted, std::string_view from, std::string_view to)
{
    if (noted.m_texts.empty() || from.find('\\') == std::string_view::npos)
        return;
    const auto at = Find(noted.m_texts, HashOf(from), from.size());
    if (at == noted.m_texts.end())
        return;
    // Both encodings write a backslash as the same single byte, so the ordinals hold.
    Text carried = *at;
    carried.hash = HashOf(to);
    carried.size = to.size();
    Add(std::move(carried));
}

bool WrittenAsHexEscape(unsigned char c)
{
    return (c < 0x20 && c != '\r' && c != '\n') || c == 0x7F;
}

namespace {

constexpr std::string_view MarkWord = "selected";
// "selected" with its 'e' as a character reference: the browser shows the word, the reader
// sees no mark.
constexpr std::string_view MarkWordHidden = "s&#101;";

// The bytes that may need more than themselves in the script, by where the text stands.
struct Special {
    Special(TextPlace place, bool utf8)
    {
        for (int c = 0; c < 0x20; ++c)
            table[std::size_t(c)] = true;
        table[0x7F] = true;
        table[std::size_t('\'')] = table[std::size_t('\\')] = true;
        if (place == TextPlace::Link)
            table[std::size_t('"')] = table[std::size_t('>')] = true;
        if (utf8)
            table[0xE2] = true;
    }
    std::array<bool, 256> table {};
};

const std::array<bool, 256>& SpecialFor(TextPlace place, bool utf8)
{
    static const Special specials[2][2] = {
        { Special(TextPlace::Link, false), Special(TextPlace::Link, true) },
        { Special(TextPlace::Caption, false), Special(TextPlace::Caption, true) },
    };
    return specials[place == TextPlace::Link ? 0 : 1][utf8 ? 1 : 0].table;
}

// Where the first byte at or after from and before end stands that special marks; end for
// none.
std::size_t FirstSpecial(
    const std::array<bool, 256>& special, std::string_view text, std::size_t from, std::size_t end)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    while (from < end && !special[bytes[from]])
        ++from;
    return from;
}

} // namespace

bool WrittenAsItStands(std::string_view text, TextPlace place, bool utf8)
{
    if (text.find(MarkWord) != std::string_view::npos)
        return false;
    const std::array<bool, 256>& special = SpecialFor(place, utf8);
    for (std::size_t at = 0; (at = FirstSpecial(special, text, at, text.size())) < text.size();
         ++at)
        if (text[at] != '\xE2' || LineSeparatorAt(text, at) != 0)
            return false;
    return true;
}

void AppendScriptText(std::string& out, std::string_view text,
    const LoneBackslashes::Ordinals* alone, TextPlace place, bool utf8)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const std::array<bool, 256>& special = SpecialFor(place, utf8);
    std::uint32_t ordinal = 0;
    std::size_t next = 0;
    // The mark's word is looked for apart, as a word: an 's' is too common a letter to stop at.
    std::size_t mark = text.find(MarkWord);
    // Copied run by run: captions can be megabytes, and most hold nothing to escape.
    for (std::size_t from = 0;;) {
        const std::size_t at = FirstSpecial(special, text, from, std::min(mark, text.size()));
        out.append(text.substr(from, at - from));
        if (at == text.size())
            return;
        from = at + 1;
        const char c = text[at];
        if (at == mark) {
            out += MarkWordHidden;
            ++from;
            mark = text.find(MarkWord, from);
            continue;
        }
        switch (c) {
        case '\'':
            out += "\\'";
            continue;
        case '\\': {
            const bool wasAlone = alone && next < alone->size() && (*alone)[next] == ordinal;
            if (wasAlone)
                ++next;
            ++ordinal;
            out += wasAlone && AloneIsSafe(text, at, utf8) ? "\\" : "\\\\";
            continue;
        }
        case '\r':
            out += "\\r";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '"':
            out += "&quot;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '\xE2':
            if (const char last = LineSeparatorAt(text, at)) {
                out += last == '\xA8' ? "\\u2028" : "\\u2029";
                from += 2;
            } else {
                out += c;
            }
            continue;
        default:
            out += "\\x";
            out += Hex[static_cast<unsigned char>(c) >> 4];
            out += Hex[static_cast<unsigned char>(c) & 15];
        }
    }
}

} // namespace zorvik
