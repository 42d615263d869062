#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// A menu that a window closed with unsaved changes, kept for the user to bring back.
struct KeptMenu {
    std::string path; // the kept script file
    std::string origin; // the file the menu was opened from or last saved to; empty for a new one
    std::int64_t when = 0; // when it was kept, seconds since 1970 (UTC)
    int items = 0;
    // Why the menu is not in the user's folder of kept menus but in a private folder made for
    // it alone (Russian, naming both); empty for one kept where they all are.
    std::string elsewhere;
};

// The user's own folder of kept menus. Every window that closes with changes keeps its menu
// as a file of its own, so that no kept menu ever replaces another; the newest Limit stay.
//
// The folder holds what the user did not save, which may be anything the user writes: it is
// made private (0700), its files 0600, and it is used only while it is a real folder (no
// symbolic link) that the user owns and nobody else may write. Files are created new, never
// opened through a link.
class KeptMenus {
public:
    static constexpr std::size_t Limit = 20;

    // $XDG_DATA_HOME/zorvik/unsaved, or ~/.local/share/zorvik/unsaved.
    static std::string DefaultFolder();

    explicit KeptMenus(std::string folder = DefaultFolder());

    const std::string& Folder() const { return m_folder; }

    // Newest first. A folder that is missing, or that may not be trusted, holds none.
    std::vector<KeptMenu> List() const;

    // Keeps text (a whole script) as a new kept menu, then lets the oldest beyond Limit go.
    // When the folder cannot be made or may not be trusted, or the file cannot be written
    // there, the menu is kept all the same, in a private folder made new for it under the
    // temporary folder, and the answer says where and why (elsewhere). Throws, with a message
    // in Russian, only when that fails too.
    KeptMenu Keep(std::string_view text, const std::string& origin, int items);

    // Lets one kept menu go (it was restored, or its keeping came to nothing).
    void Remove(const KeptMenu& menu);
    // Lets every kept menu go whose bytes are the pieces of text, one after the other (it was
    // saved after all).
    void RemoveSame(std::span<const std::string_view> text);

private:
    std::string m_folder;
};

} // namespace zorvik
