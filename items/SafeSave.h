#pragma once

#include <string>
#include <string_view>

namespace zorvik {

// Replaces the bytes of the file at path with content so that the old file survives any
// failure and stays what it was. Symbolic links are followed to the file they name (a
// dangling one gets that file created); anything but a regular file is refused. The bytes
// go to a temporary file in the same folder that has no name until it is complete, are
// flushed to disk, and the file then takes the target's place with the old owner, group,
// mode and extended attributes (access lists among them). Where that would change the file
// (a second hard link, an owner, group or attribute the user cannot give, a folder that
// takes no new file) the bytes are written in place instead, after room for them is
// reserved, and the old bytes are put back on failure. Failures throw IoError and leave no
// file behind.
void SafeSave(const std::string& path, std::string_view content);

} // namespace zorvik
