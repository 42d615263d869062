#include "Settings.h"

#include "IoError.h"
#include "LineReader.h"
#include "SafeSave.h"
#include "TextEncoding.h"
#include "Win1251.h"

#include "LinkPaths.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zorvik {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view SettingsKey = "LocalHomeDir";
// A line that begins with it holds its value in UTF-8 (or as the folder's bytes, where they
// are none), for a folder name Windows-1251 cannot hold.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Absolute paths are compared as text, so every one of them goes through this first:
// "." and ".." resolved lexically, no trailing separator except on the root.
std::string NormalForm(const fs::path& path)
{
    std::string text = platform::TextOf(path.lexically_normal());
    // A root keeps its separator: "/", "C:\\".
    while (text.size() > 1
        && std::string_view(platform::Separators).find(text.back()) != std::string_view::npos
        && !(text.size() == 3 && text[1] == ':'))
        text.pop_back();
    return text;
}

std::string NormalForm(const std::string& path)
{
    return NormalForm(platform::PathOf(path));
}

// The value of a line too long for the reader to hold, when the line counts: held only as
// far as a path can be long, a longer one being "Invalid filename" as EnterDirectory says,
// named by its start. False for a line that does not count.
bool TakeLongValue(LineReader& reader, std::string& value, bool& utf8)
{
    // The line's start (its value when it has no "=") and the value after the first "=",
    // each up to the longest path, and their full sizes.
    std::string start;
    std::size_t startSize = 0, valueSize = 0;
    bool equals = false;
    value.clear();
    const auto keep = [](std::string& text, std::string_view piece) {
        text.append(piece.substr(0, PATH_MAX - std::min<std::size_t>(text.size(), PATH_MAX)));
    };
    std::string_view piece;
    bool first = true;
    while (reader.NextPiece(piece)) {
        if (std::exchange(first, false) && piece.starts_with(ByteOrderMark)) {
            utf8 = true;
            piece.remove_prefix(ByteOrderMark.size());
        }
        keep(start, piece);
        startSize += piece.size();
        if (start.size() >= SettingsKey.size() && !start.starts_with(SettingsKey)) {
            reader.SkipRestOfLine();
            return false;
        }
        if (!equals) {
            const std::size_t at = piece.find('=');
            if (at == std::string_view::npos)
                continue;
            equals = true;
            piece.remove_prefix(at + 1);
        }
        keep(value, piece);
        valueSize += piece.size();
    }
    if (!start.starts_with(SettingsKey))
        return false;
    if (!equals) {
        value = std::move(start);
        valueSize = startSize;
    }
    if (valueSize >= PATH_MAX)
        throw IoError(3, utf8 ? value : Cp1251ToUtf8(value));
    return true;
}

// Appends path to out with "." and ".." taken lexically and no empty parts, as NormalForm
// gives it once out begins absolute: two spellings of one folder ("/a/./b", "/a//b/",
// "/a/c/../b") come out the same.
void AppendLexicalForm(std::string& out, std::string_view path)
{
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part == "..") {
            const std::size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        at = end + 1;
    }
}

// Takes the settings' values one after another, each as EnterDirectory takes it from where
// the one before left, but asks the system about a folder only the first time it is met from
// the same place, however it is spelled: a file may name a few thousand folders hundreds of
// thousands of times.
class FolderWalk {
public:
    explicit FolderWalk(const std::string& start)
        : m_reached(start)
        , m_reachedNormal(NormalForm(start))
    {
    }

    // value as the file holds it: Windows-1251, or, where utf8 says so, the folder's bytes.
    void Enter(std::string_view value, bool utf8)
    {
        // No value changes nothing.
        if (value.empty())
            return;
        // Plain ASCII, as most values are, reads the same either way.
        if (utf8 || std::all_of(value.begin(), value.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
            }))
            m_path.assign(value);
        else
            m_path = Cp1251ToUtf8(value);
        const std::string& path = m_path;
        // A relative value means what it means from the folder entered last. One the system
        // would refuse is never remembered.
        std::string& key = m_key;
        key.clear();
        // Worked out for POSIX paths alone: on Windows the system is asked each time.
        if (NativeSeparator == '/' && path.size() < PATH_MAX
            && path.find('\0') == std::string::npos) {
            if (!path.starts_with('/'))
                AppendLexicalForm(key, m_reached);
            AppendLexicalForm(key, path);
            if (key.empty())
                key = "/";
        }
        if (const auto known = m_targets.find(key); !key.empty() && known != m_targets.end()) {
            if (known->second != m_reachedNormal)
                m_reached = m_reachedNormal = known->second;
            return;
        }
        const std::string before = m_reached;
        m_reached = EnterDirectory(m_reached, path);
        if (m_reached != before) {
            m_reachedNormal = NormalForm(m_reached);
        }
        if (!key.empty() && m_targets.size() < MaxRemembered)
            m_targets.emplace(key, m_reachedNormal);
    }

    const std::string& Reached() const { return m_reached; }

private:
    static constexpr std::size_t MaxRemembered = 1 << 16;

    // Where the values have led so far, which a relative one starts from.
    std::string m_reached, m_reachedNormal;
    // The value as a path, and where it leads in lexical form: kept for their room.
    std::string m_path, m_key;
    // Where each folder led, by its absolute path in lexical form.
    std::unordered_map<std::string, std::string> m_targets;
};

bool NamesNonFolder(const std::string& path)
{
    platform::Facts facts;
    return platform::FactsAt(path, true, facts) == 0 && facts.kind != platform::Kind::Folder;
}

} // namespace

std::string CurrentDirectory()
{
    std::string folder;
    if (const int err = platform::CurrentFolder(folder); err != 0)
        throw IoError::FromErrno(err);
    return folder;
}

std::string EnterDirectory(const std::string& current, const std::string& value)
{
    if (value.empty())
        return current;
    // The system would take a name only up to a NUL byte, and enter some other folder than
    // the one named; no path is as long as PATH_MAX with its end byte.
    if (value.size() >= PATH_MAX || value.find('\0') != std::string::npos)
        throw IoError(3, value);
    fs::path path = platform::PathOf(value);
    if (path.is_relative())
        path = platform::PathOf(current.empty() ? CurrentDirectory() : current) / path;
    std::string target = NormalForm(path);

    // A file, or a pattern as typed into a file dialog, stands for the folder it is in.
    // A real folder is entered whatever its name: here '*' and '?' are ordinary letters.
    const std::string last = platform::TextOf(platform::PathOf(target).filename());
    platform::Facts facts;
    const bool folder
        = platform::FactsAt(target, true, facts) == 0 && facts.kind == platform::Kind::Folder;
    if (!folder && (last.find_first_of("*?") != std::string::npos || NamesNonFolder(target)))
        target = NormalForm(platform::PathOf(target).parent_path());

    if (target == NormalForm(current))
        return current;
    // A folder is shown only where the user may look for files in it.
    if (const int err = platform::SearchableFolder(target); err != 0)
        throw IoError::FromErrno(err, target);
    return target;
}

std::string SettingsPath(const std::string& programDir, char sep)
{
    return JoinSitePath(programDir, "Options.ini", sep);
}

std::string LoadSettings(SiteDirectory& site)
{
    std::string programDir = CurrentDirectory();
    LoadSettings(programDir, site);
    return programDir;
}

std::string ForeignSettingsNote(const std::string& programDir)
{
    const std::string path = SettingsPath(programDir);
    if (!platform::ForeignInSharedFolder(programDir, path))
        return {};
    return path
        + ": файл принадлежит другому пользователю, а в этот каталог пишут и другие; "
          "настройки из него не читаются и в него не сохраняются.";
}

std::string LoadSettings(const std::string& programDir, SiteDirectory& site)
{
    // Anyone could have put it there to choose our site folder.
    if (!ForeignSettingsNote(programDir).empty())
        return {};
    const std::string path = SettingsPath(programDir);
    // No settings file (a folder of that name included) means a first run: nothing to do.
    platform::Facts info;
    if (const int err = platform::FactsAt(path, true, info); err != 0) {
        if (err == ENOENT)
            return {};
    } else if (info.kind == platform::Kind::Folder) {
        return {};
    }

    // Each line moves from where the one before left, but the control is told only the
    // folder the lines end in (or where a failing line stopped them): it lists its folder
    // each time it is told, and a file may hold a great many lines.
    const std::string shown = site.Directory();
    std::string reached = shown;
    const auto tell = [&] {
        if (reached != shown)
            site.SetDirectory(reached);
    };
    LineReader reader(path);
    std::string_view line;
    std::string held;
    FolderWalk walk(reached);
    try {
        for (;;) {
            const LineReader::Found found = reader.NextLineWith(SettingsKey, line);
            if (found == LineReader::Found::End)
                break;
            std::string_view value;
            bool utf8 = false;
            if (found == LineReader::Found::Long) {
                if (!TakeLongValue(reader, held, utf8))
                    continue;
                value = held;
            } else {
                if (line.starts_with(ByteOrderMark)) {
                    utf8 = true;
                    line.remove_prefix(ByteOrderMark.size());
                }
                if (!line.starts_with(SettingsKey))
                    continue;
                const auto equals = line.find('=');
                value = equals == std::string_view::npos ? line : line.substr(equals + 1);
            }
            walk.Enter(value, utf8);
            reached = walk.Reached();
        }
    } catch (const IoError&) {
        // The line that failed is what the user must hear of, not a failure to show the
        // folder before it.
        try {
            tell();
        } catch (const IoError&) {
        }
        throw;
    }
    tell();
    if (const auto stopped = reader.EndedEarlyAt())
        return EarlyEndNote(*stopped, reader.FileSize() - *stopped, reader.EndedAtMark());
    return {};
}

void SaveSettings(const std::string& programDir, const SiteDirectory& site)
{
    // Another user's file stays theirs, and what it says.
    if (!ForeignSettingsNote(programDir).empty())
        return;
    const std::string folder = site.Directory();
    // In Windows-1251 as ever where it holds the name; otherwise the line is marked and holds
    // the name's own bytes, UTF-8 or not, so that any folder comes back as it was.
    bool inCodePage = IsValidUtf8(folder);
    for (std::size_t at = 0; inCodePage && at < folder.size();)
        inCodePage = InCp1251(DecodeUtf8(folder, at));
    const std::string content = inCodePage
        ? std::string(SettingsKey) + "=" + Utf8ToCp1251(folder) + "\r\n"
        : std::string(ByteOrderMark) + std::string(SettingsKey) + "=" + folder + "\r\n";
    // Written at every close without the user's asking: a link someone else put in its place
    // must not lead it into a file of their choosing.
    SafeSave(SettingsPath(programDir), content, LinksFollowed::OwnOnly);
}

} // namespace zorvik
