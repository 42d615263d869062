#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// The core runs on POSIX systems only (it reads and saves with memrchr, mkostemp and the like),
// so the file system's separator is '/'.
inline constexpr char NativeSeparator = '/';

// All paths here are in the file system's encoding (UTF-8); a link from the tables is
// converted by the caller. The separator parameter lets the rules be checked in both
// the Windows and the POSIX style on any machine.

// dir + link, with one separator between unless dir already ends with one (a root).
std::string JoinSitePath(std::string_view dir, std::string_view link, char sep = NativeSeparator);

struct LinkStatus {
    bool exists = false;
    std::string_view text; // UTF-8
    unsigned char red = 0, green = 0, blue = 0;
};

LinkStatus FileFoundStatus();
LinkStatus FileMissingStatus();

// The path a link check asks the file system about: backslashes become '/', and an anchor
// ("#" and what follows) is cut off.
std::string LinkTargetPath(std::string_view path);

// Whether a regular file (or a symbolic link to one) exists at LinkTargetPath(path). A path
// with a NUL byte names no file.
LinkStatus CheckLinkTarget(std::string_view path);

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
