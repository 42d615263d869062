#pragma once

#include <string>
#include <string_view>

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
// refused. The bytes
// go to a temporary file in the same folder that has no name until it is complete, are
// flushed to disk, and the file then takes the target's place with the old owner, group,
// mode and extended attributes (access lists among them). Where that would change the file
// (a second hard link, an owner, group or attribute the user cannot give, a folder that
// takes no new file) the bytes are written in place instead, after room for them is
// reserved, and the old bytes are put back on failure. Failures throw IoError and leave no
// file behind.
void SafeSave(const std::string& path, std::string_view content,
    LinksFollowed links = LinksFollowed::AsTheKernelWould);

} // namespace zorvik
