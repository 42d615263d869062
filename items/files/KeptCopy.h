#pragma once

#include "FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The copy of a file's old bytes that a save writing the file in place keeps until the new
// ones are on disk, on both systems: the old bytes, then the new ones, then a trailer naming
// the file by its device and number and giving both sizes. With the new bytes a read can tell
// a file the save left torn from one changed since, and takes the old bytes only for the
// first.
namespace zorvik::keptcopy {

// The copy's name, found from the file alone, so that after a save killed half-way the next
// save or read finds it: the prefix, then the file's device and number in hexadecimal.
std::string Name(std::uint64_t device, std::uint64_t id);
// The last bytes of the copy of that file.
std::string Trailer(
    std::uint64_t device, std::uint64_t id, std::uint64_t oldSize, std::uint64_t newSize);

struct Sizes {
    std::uint64_t old = 0, incoming = 0;
};

// What the copy's trailer says, when the copy is a whole one of that file: nullopt for one of
// another file, or torn, or no copy at all.
std::optional<Sizes> ReadTrailer(const FileHandle& copy, std::uint64_t device, std::uint64_t id);

// Whether the file is as the save that kept copy left it, or may yet leave it while it runs:
// its size the old one, the new one or the larger of them (room reserved), every byte the old
// or the new one at its place, or zero past the old end. A file whole in its new bytes needs
// no copy, and is not.
bool TornBySave(const FileHandle& file, const FileHandle& copy, Sizes sizes);

// Reads exactly size bytes at offset; false on any failure or a short file.
bool ReadExactly(const FileHandle& file, char* to, std::size_t size, std::uint64_t offset);

} // namespace zorvik::keptcopy
