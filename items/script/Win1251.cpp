/*
 * Converts text between Windows-1251 and UTF-8, with a Unicode code point as the middle step in
 * both directions. Towards UTF-8, each byte is looked up in one table and the code point is
 * encoded; the other way, a sequence is decoded and the same table is searched backwards. Because
 * both directions share that table, they cannot disagree about a character. Nothing is kept
 * between calls, so a sequence split between two calls is not joined here.
 */
#include "Win1251.h"

#include <array>
#include <cstddef>

namespace zorvik {

namespace {

// The upper half of the code page. The lower half is ASCII. 0x98 has no character in
// Windows-1251; it maps to U+0098 so that every byte survives a trip through Unicode.
constexpr std::array<char16_t, 128> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

bool InRange(unsigned char b, unsigned char lo, unsigned char hi)
{
    return b >= lo && b <= hi;
}

} // namespace

// Picks the shortest form by the size of cp, then spreads its bits six to a byte from the top:
// U+2116 becomes E2 84 96. The value is not checked, so callers must pass no surrogate and nothing
// above 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t DecodeUtf8(std::string_view text, std::size_t& pos)
{
    constexpr char32_t Bad = 0xFFFD;
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Requires pos < text.size(). The lead is consumed before it is judged, so each call advances
    // and a caller's loop ends even on broken input.
    const unsigned char lead = byteAt(pos++);
    if (lead < 0x80)
        return lead;

    const Utf8Lead kind = Utf8LeadOf(lead);
    if (kind.following < 0)
        return Bad;
    const int length = kind.following + 1;
    // Keeps the payload bits of the lead: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For D0 90 this gives 0x10, and the next byte makes it 0x410.
    char32_t cp = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (pos >= text.size())
            return Bad;
        const unsigned char b = byteAt(pos);
        // The narrower second-byte range rejects overlong forms, surrogates and values past
        // U+10FFFF, so cp needs no check at the end. A failing byte is left unconsumed: in E2 41
        // the 41 is read next as 'A'.
        const bool ok = i == 1 ? InRange(b, kind.secondLo, kind.secondHi) : InRange(b, 0x80, 0xBF);
        if (!ok)
            return Bad;
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
    }
    return cp;
}

char32_t Cp1251ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? byte : UpperHalf[byte - 0x80];
}

namespace {

// The byte for a code point, or -1 when the code page has none.
int Cp1251Byte(char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<int>(codePoint);
    // Cyrillic А to я, the bulk of any text here, sit in one run at C0 to FF.
    if (codePoint >= 0x0410 && codePoint <= 0x044F)
        return static_cast<int>(codePoint - 0x0410 + 0xC0);
    // The index is the byte's offset from 0x80: U+00A0 is found at 0x20 and gives A0.
    for (std::size_t i = 0; i < UpperHalf.size(); ++i) {
        if (UpperHalf[i] == codePoint)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

} // namespace

unsigned char UnicodeToCp1251(char32_t codePoint)
{
    const int byte = Cp1251Byte(codePoint);
    // A real '?' gives the same byte, so only InCp1251 can tell a loss.
    return byte < 0 ? '?' : static_cast<unsigned char>(byte);
}

bool InCp1251(char32_t codePoint)
{
    return Cp1251Byte(codePoint) >= 0;
}

std::string Cp1251ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1251(std::string_view utf8)
{
    std::string out;
    // Enough for any input, as each sequence takes at least one byte and gives exactly one.
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size())
        out += static_cast<char>(UnicodeToCp1251(DecodeUtf8(utf8, pos)));
    return out;
}

} // namespace zorvik
