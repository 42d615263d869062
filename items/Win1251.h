#pragma once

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

} // namespace zorvik
