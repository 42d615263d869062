#pragma once

#include <cstddef>
#include <cstdint>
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

// Appends text as it stands inside the menu's single-quoted JavaScript strings: an apostrophe
// and a backslash escaped, except the backslashes given as alone (LoneBackslashes::Of), which
// stay alone where the escape they make is one JavaScript takes.
void AppendScriptText(
    std::string& out, std::string_view text, const LoneBackslashes::Ordinals* alone = nullptr);

} // namespace zorvik
