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

// Decodes one UTF-8 sequence at text[pos] and moves pos past it. A broken sequence
// yields U+FFFD and consumes its longest valid beginning (at least one byte), so one
// bad spot costs one character and the next character is not swallowed.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t codePoint);

} // namespace zorvik
