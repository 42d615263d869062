#pragma once

#include "Menu.h"

#include <vector>

// The algorithms over the rows of a menu that the editor's commands for several items and for
// sections are made of: which rows, where they go, in as few moves of the menu as found. Rows
// count from 0; a section is an item and the items after it indented deeper.
namespace zorvik::rows {

// How many indent steps the caption at row begins with.
int Depth(const Menu& menu, int row);
// The end of row's section: its rows are [row, end). A row out of range ends at itself.
int SectionEnd(const Menu& menu, int row);
// The rows of rows that are in the menu, ascending, each once; current becomes the first of
// them unless it is among them.
std::vector<int> Chosen(const Menu& menu, int& current, std::vector<int> rows);

// The items take the places order gives them (order[p]: the row whose item goes to p).
void Rearrange(Menu& menu, const std::vector<int>& order);
// Each run of the chosen rows (ascending) goes one place up (down) past its neighbour in one
// move; a run at the top (bottom) stays. Where they stand now, ascending; current follows its
// item.
std::vector<int> MoveUp(Menu& menu, const std::vector<int>& rows, int& current);
std::vector<int> MoveDown(Menu& menu, const std::vector<int>& rows, int& current);
// The chosen rows (ascending) dropped together before the row before, counted as the list
// stood before the drop. Where they stand now; current follows its item.
std::vector<int> Drop(Menu& menu, const std::vector<int>& rows, int before, int& current);
// Row's section goes past the previous (next) section of the same depth: the row its head
// stands at now, or -1 where a shallower item or the end of the list comes first.
int MoveSectionUp(Menu& menu, int row);
int MoveSectionDown(Menu& menu, int row);
// The row before which the chosen rows go to stand at place, counted in the list without
// them.
int DropBefore(const Menu& menu, const std::vector<int>& rows, int place);

} // namespace zorvik::rows
