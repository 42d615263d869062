#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvik {

// The one converter between the program's 8-bit text (Windows-1251) and Unicode.
// Every byte value maps to one code point and back (0x98, unassigned, maps to U+0098);
// a code point the code page cannot hold becomes '?'. Invalid UTF-8 sequences become '?'.
std::string Cp1251ToUtf8(std::string_view bytes);
std::string Utf8ToCp1251(std::string_view utf8);

char32_t Cp1251ToUnicode(unsigned char byte);
// Returns '?' for a code point outside the code page.
unsigned char UnicodeToCp1251(char32_t codePoint);
// Whether the code page holds the code point.
bool InCp1251(char32_t codePoint);

// What a UTF-8 lead byte begins: how many bytes follow it, and the range the first of them
// must lie in (the rest lie in 0x80..0xBF). No bytes follow an ASCII byte; a byte that
// begins nothing has following == -1.
struct Utf8Lead {
    int following;
    unsigned char secondLo = 0x80, secondHi = 0xBF;
};

constexpr Utf8Lead Utf8LeadOf(unsigned char lead)
{
    Utf8Lead kind { -1 };
    if (lead < 0x80) {
        kind.following = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        kind.following = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        kind.following = 2;
        if (lead == 0xE0)
            kind.secondLo = 0xA0; // no overlong forms
        else if (lead == 0xED)
            kind.secondHi = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        kind.following = 3;
        if (lead == 0xF0)
            kind.secondLo = 0x90; // no overlong forms
        else if (lead == 0xF4)
            kind.secondHi = 0x8F; // nothing past U+10FFFF
    }
    return kind;
}

// Decodes one UTF-8 sequence at text[pos] and moves pos past it. A broken sequence
// yields U+FFFD and consumes its longest valid beginning (at least one byte), so one
// bad spot costs one character and the next character is not swallowed.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t codePoint);

} // namespace zorvik
