#include "LinkPaths.h"

#include <algorithm>
#include <sys/stat.h>

namespace zorvik {

namespace {

std::string Replaced(std::string_view text, char from, char to)
{
    std::string out(text);
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

} // namespace

std::string JoinSitePath(std::string_view dir, std::string_view link, char sep)
{
    std::string path(dir);
    // Only a root keeps its trailing separator; any other folder needs one added.
    if (path.empty() || path.back() != sep)
        path += sep;
    path += link;
    return path;
}

LinkStatus FileFoundStatus()
{
    return { true, "Файл существует", 0, 0, 255 };
}

LinkStatus FileMissingStatus()
{
    return { false, "Файл не найден!", 255, 0, 0 };
}

std::string LinkTargetPath(std::string_view path)
{
    std::string target = Replaced(path, '\\', '/');
    if (const auto anchor = target.find('#'); anchor != std::string::npos)
        target.erase(anchor);
    return target;
}

LinkStatus CheckLinkTarget(std::string_view path)
{
    const std::string target = LinkTargetPath(path);
    // stat follows symbolic links, so a link to a file counts as the file. Names are
    // taken literally: '*' and '?' are plain characters and no date is looked at. No file's
    // name holds a NUL byte: the system would read the name only up to it.
    struct stat info { };
    if (!target.empty() && target.find('\0') == std::string::npos
        && ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return FileFoundStatus();
    return FileMissingStatus();
}

std::optional<std::string> RelativeLink(std::string_view dir, std::string_view chosen, char sep)
{
    // Comparing with the separator included keeps a sibling such as site2 from passing
    // for a folder inside site.
    const std::string prefix = JoinSitePath(dir, {}, sep);
    if (chosen.size() <= prefix.size() || !chosen.starts_with(prefix))
        return std::nullopt;
    return Replaced(chosen.substr(prefix.size()), sep, '/');
}

std::string PickerStartName(std::string_view dir, std::string_view link, char sep)
{
    return JoinSitePath(dir, Replaced(link, '/', sep), sep);
}

} // namespace zorvik
