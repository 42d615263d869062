#include "LoneBackslashes.h"

#include <algorithm>
#include <functional>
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

// Whether a backslash at text[at] may be written alone: it must neither become one of the two
// escapes the reader undoes nor make an escape JavaScript refuses (\x without two hexadecimal
// digits, \u without four or without a braced code point), which stops the whole script.
bool AloneIsSafe(std::string_view text, std::size_t at)
{
    if (at + 1 >= text.size())
        return false;
    switch (text[at + 1]) {
    case '\'':
    case '\\':
        return false;
    case 'x':
        return HexDigitsAt(text, at + 2, 2);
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

void AppendScriptText(
    std::string& out, std::string_view text, const LoneBackslashes::Ordinals* alone)
{
    std::uint32_t ordinal = 0;
    std::size_t next = 0;
    // Copied run by run: captions can be megabytes, and most hold nothing to escape.
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find_first_of("'\\", from);
        out.append(text.substr(from, at - from));
        if (at == std::string_view::npos)
            return;
        bool escape = true;
        if (text[at] == '\\') {
            const bool wasAlone = alone && next < alone->size() && (*alone)[next] == ordinal;
            if (wasAlone)
                ++next;
            ++ordinal;
            escape = !(wasAlone && AloneIsSafe(text, at));
        }
        if (escape)
            out.push_back('\\');
        out.push_back(text[at]);
        from = at + 1;
    }
}

} // namespace zorvik
