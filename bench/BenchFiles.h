#pragma once

#include "ItemTables.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace benchfiles {

inline constexpr int ItemCount = 1000;

// A full menu of ItemCount items as a real site has them: Russian captions, some indented
// one or two steps, links into a few folders, one item pre-selected.
void FillMenu(zorvik::ItemTables& tables);
// The ordinary menu of FillMenu, made once.
const zorvik::ItemTables& FilledMenu();

// The script of that menu, exactly as WriteDropdownScript writes it.
std::string MenuScript(const zorvik::ItemTables& tables);

// About size bytes of other script text (CR LF lines of ordinary JavaScript that never
// contain "option") with the lines of script spread evenly through it.
std::string MixedScript(const std::string& script, std::size_t size);

// The command line of the programs that save again and again, "FOLDER [COUNT [WAY]]", where
// WAY is how the saves reach the disk: unnamed (a temporary file without a name until it is
// complete), named (a named temporary file, as on file systems without unnamed ones) or
// inplace (the file has a second hard link, so it is written in place).
struct SaveRun {
    std::filesystem::path Folder; // a scratch folder of the program's own, made empty
    int Count = 0;
    std::string Way;
    std::string Target; // Folder/site/menu.js, holding the full menu
};

// Parses the command line (COUNT named countName in the usage) into run, sets the way of saving,
// makes Folder/site and saves menu to the target (hard-linked beside it in the inplace way).
// Returns false, having printed why, when the command line is wrong.
bool StartSaveRun(int argc, char** argv, const char* folderName, const char* countName,
    int defaultCount, const std::string& menu, SaveRun& run);

std::string ReadAll(const std::filesystem::path& path);

// The file as the program reads it: its lines, each given back its CR LF.
std::string AsRead(const std::string& path);

} // namespace benchfiles
