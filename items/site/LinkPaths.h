#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// The file system's separator. Windows takes '/' as well, but shows and gives '\\'.
#ifdef _WIN32
inline constexpr char NativeSeparator = '\\';
#else
inline constexpr char NativeSeparator = '/';
#endif

// All paths here are in the file system's encoding (UTF-8); a link from the tables is
// converted by the caller. The separator parameter lets the rules be checked in both
// the Windows and the POSIX style on any machine.

// dir + link, with one separator between unless dir already ends with one (a root).
std::string JoinSitePath(std::string_view dir, std::string_view link, char sep = NativeSeparator);

// A link joined to the site folder (JoinSitePath), and where in the path the link begins: the
// web's rules apply to the link alone, so that a folder named "my#site" or "100%25" is taken
// as it is named.
struct SitePath {
    std::string path;
    std::size_t linkStart = 0;
};

SitePath JoinLinkPath(std::string_view siteDir, std::string_view link);

// What a link in a menu is to the browser that follows it.
enum class LinkKind {
    Local, // a page of this site: a path below the site folder, perhaps with a query or anchor
    External, // with a scheme (http:, mailto:, javascript: ...) or beginning with "//"
    None, // empty, or only an anchor on the page itself
};

// Spaces and control characters around a link are no part of it, as browsers take it.
LinkKind KindOfLink(std::string_view link);

// The file below the site folder that a server answers a local link with: the link up to
// its first '?' or '#', backslashes as '/', and %XX escapes decoded into the bytes they
// name (a link is UTF-8, as the file names are). '*' and '?' are no wildcards.
std::string LinkFilePart(std::string_view link);

// CaseDiffers: no file has the link's name, but one has it with other letter case
// (News/A.htm for news/a.htm). A Windows machine serves it; the Linux server the site goes to
// answers "not found".
enum class LinkState { Present, Missing, External, NoLink, CaseDiffers };

struct LinkStatus {
    LinkState state = LinkState::Missing;
    std::string_view text; // UTF-8
    // With CaseDiffers, the link that names the file in its own letters: its path as the
    // file system spells it, the query and anchor as they were.
    std::string fixedLink;

    // A server answers the link with "not found".
    bool missing() const { return state == LinkState::Missing || state == LinkState::CaseDiffers; }
};

// The report for each state: "Файл существует", "Файл не найден!", "Регистр букв не
// совпадает", and "Внешняя ссылка" and "Ссылки нет", which are no files to look for. A window
// shows the first in blue, the next two in red and orange, the last two in a neutral grey.
LinkStatus StatusOf(LinkState state);
// The state as a line shows it: its text, and for CaseDiffers the link that works
// ("Регистр букв не совпадает: news/a.htm").
std::string StatusLine(const LinkStatus& status);

// The folder pages a server answers a link to a folder with.
inline constexpr std::string_view IndexPages[]
    = { "index.html", "index.htm", "index.php", "default.htm" };

// Whether the file a local link names is there, as a web server serves it: the link's file
// part (LinkFilePart) under the folder is present when it names a regular file (or a symbolic
// link to one), or a folder holding one of IndexPages; a name is taken literally, and no date
// is looked at. A name that is there only in other letters is CaseDiffers, each folder on the
// way taken in the letters it has. Gives Present, Missing or CaseDiffers only: telling
// external and empty links apart is the caller's (KindOfLink).
LinkStatus CheckLinkTarget(const SitePath& path);

// Checks a link (UTF-8) against the site folder: external and empty links are told apart,
// and every other one is looked for with CheckLinkTarget.
LinkStatus CheckLink(std::string_view siteDir, std::string_view link);

// The link for a file chosen on disk: the path below dir, with sep turned into '/'.
// Empty optional when chosen does not lie below dir (a sibling folder whose name merely
// starts with dir's included, and dir itself), since cutting dir's length off such a path
// would give a link to nothing.
std::optional<std::string> RelativeLink(
    std::string_view dir, std::string_view chosen, char sep = NativeSeparator);

// The file name a link picker starts with: the link's '/' turned into sep, under dir.
std::string PickerStartName(
    std::string_view dir, std::string_view link, char sep = NativeSeparator);

} // namespace zorvik
