#pragma once

#include "FileHandle.h"

#include <cstdint>
#include <optional>
#include <string>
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

} // namespace zorvik::platform
