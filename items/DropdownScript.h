#pragma once

#include "ItemTables.h"

#include <string>
#include <string_view>

namespace zorvik {

struct ScriptReadResult {
    int count = 0; // items taken into the tables
    int leftOut = 0; // item lines past MaxItems that did not fit
};

// One line of the script for item number n, without its line end.
std::string ScriptLine(const ItemTables& tables, int n);

// The whole script for the first count items, every line ending in CR LF.
std::string DropdownScriptText(const ItemTables& tables, int count);

// Writes the first count items as a script file, replacing the file safely (SafeSave).
void WriteDropdownScript(const std::string& path, int count, const ItemTables& tables);

// Reads a script file. The tables are replaced only when the whole file was read:
// on IoError they are left exactly as they were.
ScriptReadResult ReadDropdownScript(const std::string& path, ItemTables& tables);

// The same reading over bytes already in memory; tables are reset first.
ScriptReadResult ParseDropdownScript(std::string_view bytes, ItemTables& tables);

} // namespace zorvik
