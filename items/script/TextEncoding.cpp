#include "TextEncoding.h"

#include "Win1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zorvik {

namespace {

// The same no-break space and space as IndentUnit, in UTF-8.
constexpr std::string_view Utf8IndentUnit = "\xC2\xA0\x20\xC2\xA0\x20";

} // namespace

std::string_view IndentUnitOf(MenuEncoding encoding)
{
    return encoding == MenuEncoding::Utf8 ? Utf8IndentUnit : IndentUnit;
}

std::string AddIndent(std::string_view caption, MenuEncoding encoding)
{
    std::string result(IndentUnitOf(encoding));
    result += caption;
    return result;
}

std::string RemoveIndent(std::string_view caption, MenuEncoding encoding)
{
    if (caption.starts_with(IndentUnitOf(encoding)))
        caption.remove_prefix(IndentUnitOf(encoding).size());
    return std::string(caption);
}

void Utf8Validator::FeedByte(unsigned char byte)
{
    if (m_owed > 0) {
        if (byte < m_lo || byte > m_hi) {
            m_valid = false;
            return;
        }
        --m_owed;
        m_lo = 0x80;
        m_hi = 0xBF;
        return;
    }
    if (byte < 0x80)
        return;
    m_nonAscii = true;
    const Utf8Lead lead = Utf8LeadOf(byte);
    if (lead.following < 0) {
        m_valid = false;
        return;
    }
    m_owed = lead.following;
    m_lo = lead.secondLo;
    m_hi = lead.secondHi;
}

void Utf8Validator::Feed(std::string_view bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (m_valid && p < end) {
        // Most of a menu is ASCII: eight bytes at a time while no sequence is under way.
        if (m_owed == 0) {
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, sizeof word);
                if (word & 0x8080808080808080ULL)
                    break;
                p += 8;
            }
            if (p == end)
                break;
        }
        FeedByte(static_cast<unsigned char>(*p++));
    }
}

void Utf8Validator::End()
{
    if (m_owed > 0)
        m_valid = false;
    m_owed = 0;
    m_lo = 0x80;
    m_hi = 0xBF;
}

bool IsValidUtf8(std::string_view text)
{
    Utf8Validator validator;
    validator.Feed(text);
    validator.End();
    return validator.Valid();
}

std::string MenuTextToUtf8(std::string_view text, MenuEncoding encoding)
{
    return encoding == MenuEncoding::Utf8 ? std::string(text) : Cp1251ToUtf8(text);
}

std::optional<char32_t> FirstCharacterOutsideCp1251(std::string_view utf8)
{
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // ASCII needs no look-up.
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            ++pos;
            continue;
        }
        // A broken sequence decodes to U+FFFD, which the code page does not hold either.
        if (const char32_t c = DecodeUtf8(utf8, pos); !InCp1251(c))
            return c;
    }
    return std::nullopt;
}

std::optional<std::string> MenuTextFromUtf8(std::string_view utf8, MenuEncoding encoding)
{
    if (encoding == MenuEncoding::Utf8) {
        if (!IsValidUtf8(utf8))
            return std::nullopt;
        return std::string(utf8);
    }
    if (FirstCharacterOutsideCp1251(utf8))
        return std::nullopt;
    return Utf8ToCp1251(utf8);
}

std::string DescribeCharacter(char32_t codePoint)
{
    std::string text = "«";
    AppendUtf8(text, codePoint);
    std::array<char, 16> number {};
    std::snprintf(number.data(), number.size(), "%04X", static_cast<unsigned>(codePoint));
    text += "» (U+";
    text += number.data();
    text += ')';
    return text;
}

namespace {

// The texts of the first count items through convert, and what the tables know of how their
// backslashes were written, under the texts' new bytes.
template <class Convert> void ConvertTexts(ItemTables& tables, int count, Convert convert)
{
    LoneBackslashes asRead;
    for (int n = 1; n <= count; ++n)
        for (std::string* text : { &tables.Captions[n - 1], &tables.Links[n] }) {
            std::string converted = convert(*text);
            asRead.Carry(tables.AsRead, *text, converted);
            *text = std::move(converted);
        }
    tables.AsRead = std::move(asRead);
}

} // namespace

std::optional<Unwritable> ConvertTables(
    ItemTables& tables, int count, MenuEncoding from, MenuEncoding to)
{
    count = std::clamp(count, 0, MaxItems);
    if (from == to)
        return std::nullopt;
    if (to == MenuEncoding::Utf8) {
        // Every byte of the code page has its character: nothing can fail half-way.
        ConvertTexts(tables, count, Cp1251ToUtf8);
        return std::nullopt;
    }
    // Looked over first, so that a refusal changes nothing.
    for (int n = 1; n <= count; ++n) {
        for (const std::string* text : { &tables.Captions[n - 1], &tables.Links[n] })
            if (const auto c = FirstCharacterOutsideCp1251(*text))
                return Unwritable { n, *c };
    }
    ConvertTexts(tables, count, Utf8ToCp1251);
    return std::nullopt;
}

} // namespace zorvik
