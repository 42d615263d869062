#pragma once

#include "FileHandle.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the core asks of the system, in one place for POSIX systems and for Windows. Paths are
// UTF-8 bytes on both (on Windows they are turned into UTF-16 at the call). Calls that fail
// give an errno value, on Windows too, so that IoError tells the same message either way.
namespace zorvik::platform {

// Whether the file system takes "News" for "news": Windows' does, Linux's does not.
#ifdef _WIN32
inline constexpr bool NamesIgnoreCase = true;
#else
inline constexpr bool NamesIgnoreCase = false;
#endif

// What separates a path's folders: '/', and on Windows '\\' as well.
#ifdef _WIN32
inline constexpr const char* Separators = "\\/";
#else
inline constexpr const char* Separators = "/";
#endif

enum class Kind { Regular, Folder, Link, Other };

struct Facts {
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    // Together they tell one file from every other: device and inode, or on Windows the
    // volume's serial number and the file's index.
    std::uint64_t device = 0, id = 0;
    std::int64_t modified = 0; // seconds since 1970
    bool own = true; // the user's: owned by this process's user (always so on Windows)
};

// Opens path for reading; a pipe or a device does not hold the open up. An empty handle and
// the error otherwise.
FileHandle OpenForReading(const std::string& path, int& err);
// Reads up to size bytes at the file's position, or at offset; the count (0 at the end), or
// -1 with the error in err. An interrupted call is tried again.
std::int64_t Read(const FileHandle& file, char* into, std::size_t size, int& err);
std::int64_t ReadAt(
    const FileHandle& file, char* into, std::size_t size, std::uint64_t offset, int& err);
// 0 or the error.
int SeekTo(const FileHandle& file, std::uint64_t offset);

// What the open file is; 0 or the error.
int FactsOf(const FileHandle& file, Facts& facts);
// What path is, its last link followed or not; 0 or the error (ENOENT where nothing is).
int FactsAt(const std::string& path, bool followLink, Facts& facts);

// Whether files below folder can be looked for: 0, ENOTDIR where it is no folder, or the error.
int SearchableFolder(const std::string& folder);

// path with every link resolved and made absolute; empty when it cannot be told.
std::string RealPath(const std::string& path);
// The names in folder, "." and ".." left out; empty when it cannot be listed.
std::optional<std::vector<std::string>> FolderEntries(const std::string& folder);
// The name of folder's entry that name names, as the folder holds it: name itself where
// names are told apart by case, the stored spelling where they are not; empty when there is
// no such entry.
std::optional<std::string> StoredName(const std::string& folder, const std::string& name);

// A folder read whole: what it is, and its entries with their kinds as they stand, links not
// followed ("." and ".." left out). A folder's entry carries its identity, told while the
// listing was open, so that a walk opening it later by its name can tell it is the same.
struct Entry {
    std::string name;
    Kind kind = Kind::Other;
    Facts facts; // for a Folder
};
struct Listing {
    Facts self;
    std::vector<Entry> entries;
};
// Lists folder, through a link at its end only with followLink, and only when it is the folder
// expected describes (when given). Empty when it cannot be read or is another.
std::optional<Listing> ListFolder(
    const std::string& folder, bool followLink, const Facts* expected = nullptr);

// Turns text in a named character set into UTF-8, a piece at a time.
class Converter {
public:
    // For a WHATWG-style label ("koi8-r", "windows-1252"); nothing when the system has no
    // such character set.
    static std::unique_ptr<Converter> ForLabel(const std::string& label);
    virtual ~Converter() = default;
    // Converts in onto out. Unless last, the bytes of a character cut short at the end are
    // left in pending for the next piece. A byte that names no character is U+FFFD.
    virtual void Convert(std::string_view in, std::string& out, std::string& pending, bool last)
        = 0;
};

// The process's current folder: 0, or the error.
int CurrentFolder(std::string& folder);
// A UTF-8 path as the standard library takes it, and back: on Windows it would take a narrow
// path's bytes one by one, not as UTF-8.
std::filesystem::path PathOf(const std::string& utf8);
std::string TextOf(const std::filesystem::path& path);
// Whether path, a file in folder, is someone else's while others may write folder too: what
// they put there must not be taken for the user's own. Never so on Windows, whose folders
// are the user's by their access lists.
bool ForeignInSharedFolder(const std::string& folder, const std::string& path);

// The folder for what lasts as long as the user's session: $XDG_RUNTIME_DIR; empty where
// there is none (always so on Windows).
std::string RuntimeFolder();

// The folder for temporary files: $TMPDIR, else /tmp; on Windows the user's own.
std::string TemporaryFolder();

// The folder of the user's own data: $XDG_DATA_HOME, else ~/.local/share; on Windows
// %LOCALAPPDATA%. Empty where the user has no home to tell.
std::string UserDataFolder();
// This process's number, which tells it from others running at the same time.
int ProcessId();

// Thrown where a folder that should be the user's alone is a link, another user's, or
// writable by others.
struct Untrusted { };

// A folder of the user's own that nobody else may write, opened for the files in it, each
// named by a plain name.
class PrivateFolder {
public:
    // The folder, or nothing where it is not there and create is false; with create, made
    // with its parents first, for the user alone. One of the user's that others may read is
    // made private. Throws Untrusted, or IoError.
    static std::optional<PrivateFolder> Open(const std::string& folder, bool create);
    // A new folder for the user alone, under a name nobody could have taken first, in the
    // runtime or temporary folder; its path. Throws IoError.
    static std::string MakeTemporary(std::string_view prefix);
    // The same in base: prefix and six letters or digits. Throws IoError.
    static std::string MakeNew(const std::string& base, std::string_view prefix);

    const std::string& Path() const { return m_path; }
    // A new file of the folder under name, written whole and flushed, or none: throws IoError.
    void WriteNew(const std::string& name, std::string_view bytes) const;
    // The bytes of a regular file of the folder, at most limit of them; false when there is
    // none such or it is longer.
    bool ReadSmall(const std::string& name, std::size_t limit, std::string& bytes) const;
    std::vector<std::string> Names() const;
    void Remove(const std::string& name) const;
    // The file name of the folder, made when missing, locked for this process alone while the
    // handle is open; an empty handle when another holds it. The lock goes with the process
    // however it ends.
    FileHandle LockFile(const std::string& name) const;

private:
    std::string m_path;
    FileHandle m_dir; // POSIX: the folder itself, which the names are taken in
};

// Removes a file, or an empty folder; quietly, when it is not there.
void RemoveFile(const std::string& path);
void RemoveFolder(const std::string& path);

} // namespace zorvik::platform
