#pragma once

#include "FileHandle.h"

#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace zorvik {

// Which symbolic links a save follows to the file it writes. Either way a link it does not
// follow refuses the save as "File access denied", nothing written.
enum class LinksFollowed {
    // Those the kernel itself would follow: in a sticky folder that others may write, only
    // the user's own and those of the folder's owner.
    AsTheKernelWould,
    // Only the user's own, wherever they stand: for a file the program writes unasked.
    OwnOnly,
};

// Replaces the bytes of the file at path with content so that the old file survives any
// failure and stays what it was. Symbolic links are followed to the file they name (a
// dangling one gets that file created) as links says; anything but a regular file is
// refused. The bytes go to a temporary file in the same folder that has no name until it is
// complete, are flushed to disk, and the file then takes the target's place with the old
// owner, group, mode and extended attributes (access lists among them). Where that would
// change the file (a second hard link, an owner, group or attribute the user cannot give, a
// folder that takes no new file) the bytes are written in place instead, after room for them
// is reserved; the old bytes are put back on failure, and kept in a copy beside the file
// (KeptCopyPath), or in the user's own folder where the file's folder takes no new file,
// until the new ones are on disk. Every save holds a lock on the file it replaces, waiting
// for any other save of it to finish first. Failures throw IoError and leave no file behind.
void SafeSave(const std::string& path, std::string_view content,
    LinksFollowed links = LinksFollowed::AsTheKernelWould);
// The same, with the content given as pieces written one after the other: a caller need not
// join texts of hundreds of megabytes into one more copy first.
void SafeSave(const std::string& path, std::span<const std::string_view> content,
    LinksFollowed links = LinksFollowed::AsTheKernelWould);

// The bytes of content given as pieces.
std::size_t SizeOf(std::span<const std::string_view> pieces);
// Whether bytes are the pieces, one after the other.
bool SameBytes(std::string_view bytes, std::span<const std::string_view> pieces);
// Whether two paths name one file (the same device and inode), links followed.
bool SameFile(const std::string& a, const std::string& b);

// For tests and benchmarks: the saves that follow use a named temporary file, as they do on
// a file system that makes no unnamed ones.
void UseNamedTemporariesOnly(bool on);

// Where a save writing in place keeps the old bytes of file (as fstat describes it), which
// stands in folder: found from the file alone, so that after a save killed half-way the next
// save puts them back first and a read takes them instead of the torn file.
std::string KeptCopyPath(const std::string& folder, const struct stat& file);

// Where the kept copy goes when folder takes no new file: the user's own folder of kept
// copies (under $XDG_DATA_HOME/zorvik), the name telling the folder as well as the file.
// Empty when there is no such folder the user alone may write.
std::string KeptCopyFallbackPath(const std::string& folder, const struct stat& file);

// The old bytes kept by a save that wrote the open file in place, as a handle that reads
// exactly them from its start, when the copy beside it (or at the fallback path) may be trusted
// (made by the user, by root or by the file's owner) and the file is still as that save left
// it, or may yet leave it: torn between the old and the new bytes. The copy's path in path
// whenever there is one. An empty handle otherwise, errno telling why: ENOENT no copy, EACCES
// one not to trust, ESTALE one that is not the file's any more (the file changed since, or
// is whole in its new bytes).
FileHandle OpenKeptCopy(
    const std::string& folder, const FileHandle& file, std::string* path = nullptr);

// For tests: what a save writing old's place with incoming keeps for the file described.
std::string KeptCopyBytes(const struct stat& file, std::string_view old, std::string_view incoming);

// What a read of the open file, which stands in folder, reads instead: never half a save of
// ours. Waits, about a second at most, for a save writing the file to finish, holding a
// shared lock on it from then on (released with the handle); the old bytes from a save's
// kept copy while it writes in place, or where it was killed doing so.
FileHandle OpenSavedBytes(const std::string& folder, FileHandle file);

} // namespace zorvik
