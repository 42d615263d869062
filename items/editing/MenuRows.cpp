/*
 * Works out where rows of a menu go and carries it out through Menu::Move, keeping nothing between
 * calls. Drop and the two section moves write the wanted arrangement as a list of old rows and
 * hand it to Rearrange, which turns it into moves; MoveUp and MoveDown shift whole runs directly.
 * Lists of rows have to be ascending and without repeats, as Chosen returns them, because the
 * searches and the grouping into runs rely on that.
 */
#include "MenuRows.h"

#include "TextEncoding.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace zorvik::rows {

namespace {

bool Contains(const std::vector<int>& rows, int row)
{
    return std::binary_search(rows.begin(), rows.end(), row);
}

} // namespace

int Depth(const Menu& menu, int row)
{
    const std::string_view unit = IndentUnitOf(menu.Format().encoding);
    std::string_view caption = menu.Tables().Captions[std::size_t(row)];
    int depth = 0;
    // Only the view is shortened, not the caption. The unit must not be empty: an empty one would
    // match for ever.
    for (; caption.starts_with(unit); caption.remove_prefix(unit.size()))
        ++depth;
    return depth;
}

int SectionEnd(const Menu& menu, int row)
{
    if (row < 0 || row >= menu.Count())
        return row;
    const int depth = Depth(menu, row);
    int end = row + 1;
    while (end < menu.Count() && Depth(menu, end) > depth)
        ++end;
    return end;
}

std::vector<int> Chosen(const Menu& menu, int& current, std::vector<int> rows)
{
    std::erase_if(rows, [&menu](int row) { return row < 0 || row >= menu.Count(); });
    std::sort(rows.begin(), rows.end());
    // std::unique drops only neighbouring repeats, so the sort comes first: in a menu of five, 3 1
    // 3 9 becomes 1 3.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!rows.empty() && !Contains(rows, current))
        current = rows.front();
    return rows;
}

void Rearrange(Menu& menu, const std::vector<int>& order)
{
    const int count = int(order.size());
    std::vector<int> place(order.size()); // where each item goes
    for (int p = 0; p < count; ++p)
        place[std::size_t(order[std::size_t(p)])] = p;
    std::vector<int> now(order.size()); // which item stands at each place
    std::iota(now.begin(), now.end(), 0);
    // Places before t are settled, so a wrong item at t belongs further down, and the one wanted
    // here stands further on. This needs order to hold each row exactly once.
    for (int t = 0; t < count; ++t) {
        if (now[std::size_t(t)] == order[std::size_t(t)])
            continue;
        // Either the item here goes down past a run that is in order behind it, or the item
        // that belongs here comes up: the first when that is one move for the whole run.
        const int down = place[std::size_t(now[std::size_t(t)])];
        // For order 1 2 0, items 1 and 2 already follow item 0 as they should, so Move(0, 2)
        // settles all three places. For 2 0 1 the check fails and item 2 comes up by Move(2, 0).
        bool oneMove = true;
        for (int p = t + 1; p <= down && oneMove; ++p)
            oneMove = now[std::size_t(p)] == order[std::size_t(p - 1)];
        if (oneMove) {
            menu.Move(t, down);
            std::rotate(now.begin() + t, now.begin() + t + 1, now.begin() + down + 1);
            continue;
        }
        const int up
            = int(std::find(now.begin() + t, now.end(), order[std::size_t(t)]) - now.begin());
        menu.Move(up, t);
        std::rotate(now.begin() + t, now.begin() + up, now.begin() + up + 1);
    }
}

std::vector<int> MoveUp(Menu& menu, const std::vector<int>& rows, int& current)
{
    // Each run of adjacent rows lets the item above it through, in one move: the same places
    // and the same mark as moving its items up one at a time from the first. Only a run at
    // the top has no item above it.
    std::vector<int> moved;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        const int first = rows[i], last = rows[j];
        const int step = first > 0 ? 1 : 0;
        // Rows 2 and 3 go up by Move(1, 3): the item from 1 lands below them.
        if (step)
            menu.Move(first - 1, last);
        for (int row = first; row <= last; ++row)
            moved.push_back(row - step);
        if (current >= first && current <= last)
            current -= step;
        i = j + 1;
    }
    return moved;
}

std::vector<int> MoveDown(Menu& menu, const std::vector<int>& rows, int& current)
{
    std::vector<int> moved;
    int newCurrent = current;
    for (std::size_t j = rows.size(); j > 0;) {
        std::size_t i = j - 1;
        while (i > 0 && rows[i - 1] == rows[i] - 1)
            --i;
        const int first = rows[i], last = rows[j - 1];
        const int step = last < menu.Count() - 1 ? 1 : 0;
        if (step)
            menu.Move(last + 1, first);
        for (int row = first; row <= last; ++row)
            moved.push_back(row + step);
        if (current >= first && current <= last)
            newCurrent = current + step;
        j = i;
    }
    // The runs were gathered from the bottom up, so the rows are not yet ascending as a whole.
    std::sort(moved.begin(), moved.end());
    current = newCurrent;
    return moved;
}

std::vector<int> Drop(Menu& menu, const std::vector<int>& rows, int before, int& current)
{
    const int count = menu.Count();
    before = std::clamp(before, 0, count);
    std::vector<int> order;
    order.reserve(std::size_t(count));
    int first = 0; // where the dropped rows begin
    // Goes one past the last row, so that a drop at the end is met too. With five items, rows 1
    // and 3 dropped before 4 give the order 0 2 1 3 4 and first 2.
    for (int row = 0; row <= count; ++row) {
        if (row == before) {
            first = int(order.size());
            order.insert(order.end(), rows.begin(), rows.end());
        }
        if (row < count && !Contains(rows, row))
            order.push_back(row);
    }
    Rearrange(menu, order);
    std::vector<int> dropped(rows.size());
    std::iota(dropped.begin(), dropped.end(), first);
    // The index of current among the rows is its place in the dropped block, so it follows its
    // item only if it is one of them.
    current = first + int(std::lower_bound(rows.begin(), rows.end(), current) - rows.begin());
    return dropped;
}

int MoveSectionUp(Menu& menu, int row)
{
    const int depth = Depth(menu, row);
    int previous = row - 1;
    // Deeper rows lie inside a section above. The first row that is not deeper is either the head
    // to go past or a shallower item that bars the way.
    while (previous >= 0 && Depth(menu, previous) > depth)
        --previous;
    if (previous < 0 || Depth(menu, previous) != depth)
        return -1;
    const int end = SectionEnd(menu, row);
    std::vector<int> order(std::size_t(menu.Count()));
    std::iota(order.begin(), order.end(), 0);
    std::rotate(order.begin() + previous, order.begin() + row, order.begin() + end);
    Rearrange(menu, order);
    return previous;
}

int MoveSectionDown(Menu& menu, int row)
{
    const int next = SectionEnd(menu, row);
    if (next >= menu.Count() || Depth(menu, next) != Depth(menu, row))
        return -1;
    const int end = SectionEnd(menu, next);
    std::vector<int> order(std::size_t(menu.Count()));
    std::iota(order.begin(), order.end(), 0);
    std::rotate(order.begin() + row, order.begin() + next, order.begin() + end);
    Rearrange(menu, order);
    // The head goes down by the length of the section it passes: with depths 0 1 0, row 0 has next
    // 2 and end 3, and lands at 1.
    return row + end - next;
}

int DropBefore(const Menu& menu, const std::vector<int>& rows, int place)
{
    std::vector<int> staying;
    for (int r = 0, k = 0; r < menu.Count(); ++r) {
        if (k < int(rows.size()) && rows[std::size_t(k)] == r)
            ++k;
        else
            staying.push_back(r);
    }
    // With five items, rows 1 and 3 leave 0 2 4, so place 1 gives row 2; Drop before 2 then makes
    // 0 1 3 2 4, the block starting at 1.
    const std::size_t at = std::size_t(std::clamp(place, 0, int(staying.size())));
    return at < staying.size() ? staying[at] : menu.Count();
}

} // namespace zorvik::rows
