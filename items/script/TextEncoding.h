#pragma once

#include "ItemTables.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// The two encodings a menu file may be in. The tables hold a menu's texts in its own
// encoding, byte for byte as the file has them, so that saving gives back every byte read.
enum class MenuEncoding { Windows1251, Utf8 };

inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// One indent step in the menu's encoding: no-break space, space, twice.
std::string_view IndentUnitOf(MenuEncoding encoding);
std::string AddIndent(std::string_view caption, MenuEncoding encoding);
// A caption that does not begin with exactly one indent unit is returned unchanged.
std::string RemoveIndent(std::string_view caption, MenuEncoding encoding);

// Checks UTF-8 fed to it piece by piece, a sequence may be split between pieces.
// Surrogates, overlong forms and code points past U+10FFFF are invalid, as in the standard.
class Utf8Validator {
public:
    void Feed(std::string_view bytes);
    // The text ends here: a sequence left unfinished makes it invalid.
    void End();
    bool Valid() const { return m_valid; }
    // Whether a byte of 0x80 or above was fed.
    bool HasNonAscii() const { return m_nonAscii; }

private:
    void FeedByte(unsigned char byte);

    bool m_valid = true;
    bool m_nonAscii = false;
    // Continuation bytes still owed by the sequence under way, and the range the next one
    // must lie in (narrower than 80..BF only right after some lead bytes).
    int m_owed = 0;
    unsigned char m_lo = 0x80, m_hi = 0xBF;
};

bool IsValidUtf8(std::string_view text);

// Menu text as UTF-8, the widgets' and the terminal's encoding.
std::string MenuTextToUtf8(std::string_view text, MenuEncoding encoding);

// The first character of a UTF-8 text that Windows-1251 cannot hold; a broken UTF-8
// sequence counts as U+FFFD, which it cannot hold either.
std::optional<char32_t> FirstCharacterOutsideCp1251(std::string_view utf8);

// UTF-8 text in the menu's encoding, or nothing when the encoding cannot hold one of its
// characters (see FirstCharacterOutsideCp1251): no character is ever turned into another.
std::optional<std::string> MenuTextFromUtf8(std::string_view utf8, MenuEncoding encoding);

// "«☕» (U+2615)": a character named in a message, with its number for the characters
// that a font may not show.
std::string DescribeCharacter(char32_t codePoint);

// An item whose caption or link the target encoding cannot hold.
struct Unwritable {
    int number = 0; // item number, from 1
    char32_t character = 0;

    bool operator==(const Unwritable&) const = default;
};

// Converts the captions and links of the first count items from one encoding to the other.
// Windows-1251 to UTF-8 always succeeds; the other way, the first item holding a character
// that Windows-1251 cannot hold is returned and the tables are left exactly as they were.
std::optional<Unwritable> ConvertTables(
    ItemTables& tables, int count, MenuEncoding from, MenuEncoding to);

} // namespace zorvik
