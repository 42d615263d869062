#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// Which backslashes stood alone, escaping nothing, in the texts of a file as it was read: a
// caption "C:\path" written by hand. A save writes such a text back with them alone as long
// as it is the very text that was read, so a menu saved unchanged keeps its bytes and what
// the page shows; a text the user changed, or typed, has every backslash doubled, since a
// backslash typed alone could make a JavaScript escape that breaks the whole menu.
//
// Texts are told apart by their content, not by their place in the menu, so a text keeps its
// writing through moves, deletions undone, cuts pasted back and changes of encoding. A text
// read twice with different writings (a\b and a\\b both read as a\b) is written the standard
// way, which never gives a backslash a meaning it did not have.
class LoneBackslashes {
public:
    // Counted among a text's backslashes from 0, in ascending order.
    using Ordinals = std::vector<std::uint32_t>;

    // What the read found of a text holding a backslash: which of them stood alone (none is
    // worth noting too, to tell a second writing of the same text).
    void Note(std::string_view text, Ordinals alone);
    // The backslashes that stood alone in text as read; null for none, for a text never
    // read, or for one read with different writings.
    const Ordinals* Of(std::string_view text) const;
    // What is noted of from, noted of to: the same text in another encoding.
    void Carry(const LoneBackslashes& noted, std::string_view from, std::string_view to);

    void Clear() noexcept { m_texts.clear(); }
    bool operator==(const LoneBackslashes&) const = default;

private:
    struct Text {
        std::uint64_t hash = 0;
        std::size_t size = 0;
        bool mixed = false;
        Ordinals alone;
        bool operator==(const Text&) const = default;
    };
    // Where a text of that hash and size stands or would stand.
    template <class Texts> static auto Place(Texts& texts, std::uint64_t hash, std::size_t size);
    // The text of that hash and size, or the end.
    template <class Texts> static auto Find(Texts& texts, std::uint64_t hash, std::size_t size);
    void Add(Text text);

    // Sorted by hash and size.
    std::vector<Text> m_texts;
};

// Where a text stands in its item's line: the link inside the double-quoted value, the caption
// between the tags.
enum class TextPlace { Link, Caption };

// Appends text as it stands inside the menu's single-quoted JavaScript strings, in a form the
// browser shows as the text and the reader reads back as the text:
// - an apostrophe and a backslash escaped, except the backslashes given as alone
//   (LoneBackslashes::Of), which stay alone where the escape they make is one JavaScript takes;
// - CR and LF as \r and \n, every other control character as \x and two small hexadecimal
//   digits, and in UTF-8 U+2028 and U+2029 as \u2028 and \u2029: raw, each of them ends
//   the string for some browser and the whole menu with it;
// - the word "selected" as s&#101;lected, which only the mark of the pre-selected item may
//   spell out for the reader;
// - in a link, '"' and '>' as &quot; and &gt;, which would end the value or begin the caption.
void AppendScriptText(std::string& out, std::string_view text,
    const LoneBackslashes::Ordinals* alone = nullptr, TextPlace place = TextPlace::Caption,
    bool utf8 = false);

// Whether AppendScriptText would put text into the script unchanged.
bool WrittenAsItStands(std::string_view text, TextPlace place, bool utf8);

// The control characters the script writes as \x and two hexadecimal digits.
bool WrittenAsHexEscape(unsigned char c);
// The character that \x and these two digits stand for, when they are exactly what the script
// writes for it (small letters, a control character); else none.
std::optional<unsigned char> HexEscapeValue(std::string_view digits);

} // namespace zorvik
