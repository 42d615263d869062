#include "KeptMenus.h"

#include "FileHandle.h"
#include "IoError.h"
#include "SafeSave.h"

#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>

namespace zorvik {

namespace {

constexpr std::string_view MenuSuffix = ".js";
constexpr std::string_view InfoSuffix = ".info";
// An info file holds two numbers and a path: anything longer is not one of ours.
constexpr std::size_t InfoLimit = 64 * 1024;

std::string UntrustedMessage(const std::string& folder)
{
    return "папка несохранённых меню «" + folder
        + "» — символическая ссылка, чужая или открыта для записи другим пользователям.";
}

// The folder opened, when it is a real folder of the user's that nobody else may write; made
// (private, with its parents) first when create says so.
std::optional<platform::PrivateFolder> OpenTrustedFolder(const std::string& folder, bool create)
{
    try {
        return platform::PrivateFolder::Open(folder, create);
    } catch (const platform::Untrusted&) {
        throw std::runtime_error(UntrustedMessage(folder));
    }
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "when\nitems\norigin": the origin last, as a path may hold any byte but NUL.
std::string InfoText(std::int64_t when, int items, const std::string& origin)
{
    return std::to_string(when) + '\n' + std::to_string(items) + '\n' + origin;
}

bool ParseInfo(const std::string& text, KeptMenu& menu)
{
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos)
        return false;
    char* end = nullptr;
    const std::string when = text.substr(0, first);
    const std::string items = text.substr(first + 1, second - first - 1);
    menu.when = std::strtoll(when.c_str(), &end, 10);
    if (when.empty() || *end != '\0')
        return false;
    const long count = std::strtol(items.c_str(), &end, 10);
    if (items.empty() || *end != '\0' || count < 0 || count > 1000000)
        return false;
    menu.items = int(count);
    menu.origin = text.substr(second + 1);
    return true;
}

std::string BaseOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(platform::Separators);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    name.resize(name.size() - MenuSuffix.size());
    return name;
}

} // namespace

std::string KeptMenus::DefaultFolder()
{
    const std::string data = platform::UserDataFolder();
    return (data.empty() ? std::string("/tmp/.local/share") : data) + "/zorvik/unsaved";
}

KeptMenus::KeptMenus(std::string folder)
    : m_folder(std::move(folder))
{
}

std::vector<KeptMenu> KeptMenus::List() const
{
    std::vector<KeptMenu> menus;
    std::optional<platform::PrivateFolder> folder;
    try {
        folder = OpenTrustedFolder(m_folder, false);
    } catch (const std::exception&) {
        return menus;
    }
    if (!folder)
        return menus;
    for (const std::string& name : folder->Names()) {
        if (name[0] == '.' || !EndsWith(name, MenuSuffix))
            continue;
        const std::string base = name.substr(0, name.size() - MenuSuffix.size());
        std::string info;
        KeptMenu menu;
        if (!folder->ReadSmall(base + std::string(InfoSuffix), InfoLimit, info)
            || !ParseInfo(info, menu))
            continue;
        menu.path = m_folder + '/' + name;
        menus.push_back(std::move(menu));
    }
    // The names begin with the time of keeping, to the nanosecond, in fixed width.
    std::sort(menus.begin(), menus.end(),
        [](const KeptMenu& a, const KeptMenu& b) { return BaseOf(a.path) > BaseOf(b.path); });
    return menus;
}

namespace {

// Keeps text in the folder under a name of its own; the name's path.
std::string KeepIn(const platform::PrivateFolder& folder, std::string_view text,
    const std::string& origin, int items, std::int64_t& when)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds);
    // Two windows closing in the same nanosecond still differ by their process; one window
    // keeps one menu at a time.
    static unsigned sequence = 0;
    char base[80];
    std::snprintf(base, sizeof base, "%012" PRIdMAX "-%09ld-%d-%u", std::intmax_t(seconds.count()),
        long(nanoseconds.count()), platform::ProcessId(), sequence++);
    when = std::int64_t(seconds.count());
    const std::string info = base + std::string(InfoSuffix);
    folder.WriteNew(info, InfoText(when, items, origin));
    try {
        folder.WriteNew(base + std::string(MenuSuffix), text);
    } catch (...) {
        folder.Remove(info);
        throw;
    }
    return folder.Path() + '/' + base + std::string(MenuSuffix);
}

} // namespace

KeptMenu KeptMenus::Keep(std::string_view text, const std::string& origin, int items)
{
    KeptMenu kept { {}, origin, 0, items, {} };
    try {
        kept.path = KeepIn(*OpenTrustedFolder(m_folder, true), text, origin, items, kept.when);
    } catch (const std::exception& refused) {
        // Nothing the user did not save may be lost for a folder: a private one of its own.
        // Should that fail as well, the user hears of the folder the menu belongs in.
        const std::exception_ptr first = std::current_exception();
        try {
            const std::string folder = platform::PrivateFolder::MakeTemporary("zorvik-unsaved-");
            try {
                const std::optional<platform::PrivateFolder> opened
                    = OpenTrustedFolder(folder, false);
                if (!opened)
                    throw IoError::FromErrno(ENOENT, folder);
                kept.path = KeepIn(*opened, text, origin, items, kept.when);
            } catch (...) {
                platform::RemoveFolder(folder);
                throw;
            }
        } catch (...) {
            std::rethrow_exception(first);
        }
        std::string why = refused.what();
        if (const auto* error = dynamic_cast<const IoError*>(&refused))
            why = WithFullStop(error->what()) + " (" + error->path() + ")";
        kept.elsewhere = "Меню с несохранёнными изменениями сохранено в «" + kept.path
            + "», а не среди несохранённых меню: " + why;
        return kept;
    }
    const std::vector<KeptMenu> menus = List();
    for (std::size_t i = Limit; i < menus.size(); ++i)
        Remove(menus[i]);
    return kept;
}

void KeptMenus::Remove(const KeptMenu& menu)
{
    if (!menu.elsewhere.empty()) {
        // Its folder was made for it alone.
        const std::string base = menu.path.substr(0, menu.path.size() - MenuSuffix.size());
        platform::RemoveFile(menu.path);
        platform::RemoveFile(base + std::string(InfoSuffix));
        platform::RemoveFolder(menu.path.substr(0, menu.path.rfind('/')));
        return;
    }
    const std::string base = m_folder + '/' + BaseOf(menu.path);
    platform::RemoveFile(base + std::string(MenuSuffix));
    platform::RemoveFile(base + std::string(InfoSuffix));
}

void KeptMenus::RemoveSame(std::span<const std::string_view> text)
{
    const std::size_t size = SizeOf(text);
    std::optional<platform::PrivateFolder> folder;
    try {
        folder = OpenTrustedFolder(m_folder, false);
    } catch (const std::exception&) {
        return;
    }
    if (!folder)
        return;
    for (const KeptMenu& menu : List()) {
        std::string bytes;
        const std::string name = BaseOf(menu.path) + std::string(MenuSuffix);
        if (folder->ReadSmall(name, size, bytes) && SameBytes(bytes, text))
            Remove(menu);
    }
}

} // namespace zorvik
