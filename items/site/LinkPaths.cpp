#include "LinkPaths.h"

#include "MenuFind.h"
#include "platform/Platform.h"

#include <algorithm>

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

namespace {

bool IsAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Without the spaces and control characters a browser strips off a link's ends.
std::string_view Trimmed(std::string_view link)
{
    const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!link.empty() && isSpace(link.front()))
        link.remove_prefix(1);
    while (!link.empty() && isSpace(link.back()))
        link.remove_suffix(1);
    return link;
}

// A scheme is a letter, then letters, digits, '+', '-' or '.', then ':'.
bool HasScheme(std::string_view link)
{
    if (link.empty() || !IsAsciiAlpha(link.front()))
        return false;
    for (const char c : link.substr(1)) {
        if (c == ':')
            return true;
        if (!IsAsciiAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsRegularFile(const std::string& path)
{
    platform::Facts facts;
    return platform::FactsAt(path, true, facts) == 0 && facts.kind == platform::Kind::Regular;
}

bool PagePresent(const std::string& path)
{
    // A link to a file counts as the file.
    platform::Facts facts;
    if (platform::FactsAt(path, true, facts) != 0)
        return false;
    if (facts.kind == platform::Kind::Regular)
        return true;
    if (facts.kind != platform::Kind::Folder)
        return false;
    for (const std::string_view page : IndexPages)
        if (IsRegularFile(JoinSitePath(path, page)))
            return true;
    return false;
}

// The one entry of folder whose name is name's in other letter case, if there is just one.
std::optional<std::string> EntryInOtherCase(const std::string& folder, std::string_view name)
{
    const std::optional<std::vector<std::string>> entries = platform::FolderEntries(folder);
    if (!entries)
        return std::nullopt;
    const std::u32string wanted = FoldedForFind(name);
    std::optional<std::string> found;
    for (const std::string& entry : *entries) {
        if (FoldedForFind(entry) != wanted)
            continue;
        // Two names that differ only in case would leave the server's choice to a guess.
        if (found)
            return std::nullopt;
        found = entry;
    }
    return found;
}

// part (a link's file part) under base, each step in the letters the file system has it in, or
// nothing when some step has no entry of that name in any letters, or several.
std::optional<std::string> InOwnLetters(const std::string& base, std::string_view part)
{
    std::string real;
    std::size_t from = 0;
    while (from <= part.size()) {
        const std::size_t slash = std::min(part.find('/', from), part.size());
        const std::string step(part.substr(from, slash - from));
        if (step.empty() || step == "." || step == "..") {
            real += step;
        } else if (std::optional<std::string> stored = platform::StoredName(base + real, step)) {
            real += *stored;
        } else if (const std::optional<std::string> entry = EntryInOtherCase(base + real, step)) {
            real += *entry;
        } else {
            return std::nullopt;
        }
        if (slash < part.size())
            real += '/';
        from = slash + 1;
    }
    return real;
}

} // namespace

LinkKind KindOfLink(std::string_view link)
{
    link = Trimmed(link);
    if (link.empty() || link.front() == '#')
        return LinkKind::None;
    // A backslash is a slash to browsers in a web page's links, "\\host" included.
    const auto isSlash = [](char c) { return c == '/' || c == '\\'; };
    if (HasScheme(link) || (link.size() >= 2 && isSlash(link[0]) && isSlash(link[1])))
        return LinkKind::External;
    return LinkKind::Local;
}

std::string LinkFilePart(std::string_view link)
{
    link = Trimmed(link);
    link = link.substr(0, link.find_first_of("?#"));
    std::string part;
    part.reserve(link.size());
    for (std::size_t i = 0; i < link.size(); ++i) {
        const char c = link[i];
        if (c == '%' && i + 2 < link.size()) {
            const int high = HexValue(link[i + 1]), low = HexValue(link[i + 2]);
            if (high >= 0 && low >= 0) {
                part.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        part.push_back(c == '\\' ? '/' : c);
    }
    return part;
}

LinkStatus StatusOf(LinkState state)
{
    switch (state) {
    case LinkState::Present:
        return { state, "Файл существует", {} };
    case LinkState::Missing:
        break;
    case LinkState::External:
        return { state, "Внешняя ссылка", {} };
    case LinkState::NoLink:
        return { state, "Ссылки нет", {} };
    case LinkState::CaseDiffers:
        return { state, "Регистр букв не совпадает", {} };
    }
    return { LinkState::Missing, "Файл не найден!", {} };
}

std::string StatusLine(const LinkStatus& status)
{
    std::string line(status.text);
    if (status.state == LinkState::CaseDiffers)
        line += ": " + status.fixedLink;
    return line;
}

SitePath JoinLinkPath(std::string_view siteDir, std::string_view link)
{
    SitePath joined { JoinSitePath(siteDir, link), 0 };
    joined.linkStart = joined.path.size() - link.size();
    return joined;
}

LinkStatus CheckLinkTarget(const SitePath& path)
{
    const std::string_view link = std::string_view(path.path).substr(path.linkStart);
    // The system would take the name only up to a zero byte, written or escaped, and find
    // some other file.
    if (link.find('\0') != std::string_view::npos)
        return StatusOf(LinkState::Missing);
    const std::string part = LinkFilePart(link);
    if (part.find('\0') != std::string::npos)
        return StatusOf(LinkState::Missing);
    const std::string base = path.path.substr(0, path.linkStart);
    const bool present = PagePresent(base + part);
    // Where the file system tells names apart by case, a file found is named as the link
    // names it; elsewhere the names on the way are looked up as they are stored.
    if (present && !platform::NamesIgnoreCase)
        return StatusOf(LinkState::Present);
    const std::optional<std::string> real = InOwnLetters(base, part);
    if (present && (!real || *real == part))
        return StatusOf(LinkState::Present);
    if (!real || *real == part || !PagePresent(base + *real))
        return StatusOf(LinkState::Missing);
    LinkStatus status = StatusOf(LinkState::CaseDiffers);
    const std::string_view trimmed = Trimmed(link);
    status.fixedLink = *real
        + std::string(trimmed.substr(std::min(trimmed.find_first_of("?#"), trimmed.size())));
    return status;
}

LinkStatus CheckLink(std::string_view siteDir, std::string_view link)
{
    // A zero byte anywhere, even at an end a browser would strip, names no file.
    if (link.find('\0') != std::string_view::npos)
        return StatusOf(LinkState::Missing);
    switch (KindOfLink(link)) {
    case LinkKind::External:
        return StatusOf(LinkState::External);
    case LinkKind::None:
        return StatusOf(LinkState::NoLink);
    case LinkKind::Local:
        break;
    }
    return CheckLinkTarget(JoinLinkPath(siteDir, link));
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
