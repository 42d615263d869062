#pragma once

#include "ItemTables.h"

#include <cstddef>
#include <string>

namespace benchfiles {

inline constexpr int ItemCount = 1000;

// A full menu of ItemCount items as a real site has them: Russian captions, some indented
// one or two steps, links into a few folders, one item pre-selected.
void FillMenu(zorvik::ItemTables& tables);

// The script of that menu, exactly as WriteDropdownScript writes it.
std::string MenuScript(const zorvik::ItemTables& tables);

// About size bytes of other script text (CR LF lines of ordinary JavaScript that never
// contain "option") with the lines of script spread evenly through it.
std::string MixedScript(const std::string& script, std::size_t size);

} // namespace benchfiles
