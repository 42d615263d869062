#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Files a user may hand to the open command that were not written by us, or not files at
// all. The reader's tests and the window's tests run the same table.
namespace badfiles {

struct Item {
    std::string caption, link;
};

struct BadFile {
    const char* name;
    // Puts the file, or what stands in its place, into dir and returns the path to open.
    std::function<std::string(const std::filesystem::path& dir)> make;
    // The file is deleted after the user chose it and before it is read.
    bool removedAfterChoice = false;
    // The IoError code the read ends with; 0 for a read that succeeds.
    int error = 0;
    const char* message = nullptr;
    int count = 0;
    int leftOut = 0;
    // Items after the first of their line, which the read tells of and does not take.
    std::uint64_t furtherItems = 0;
    int selected = 0;
    // The first items as they must come out of the read (Windows-1251 bytes).
    std::vector<Item> items = {};
    // The read ends before the file does, at a 1A mark, and says so.
    bool endsEarly = false;
};

const std::vector<BadFile>& Cases();

// A well-formed item line as the writer makes it, CR LF included.
std::string ScriptLine(const std::string& link, const std::string& caption, bool selected = false);

} // namespace badfiles
