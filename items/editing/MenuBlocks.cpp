// The commands of MenuEditor that act on several items at once: the rows chosen in the list,
// a section, the clipboard.
#include "ClipboardText.h"
#include "LinkReport.h"
#include "MenuEditor.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace zorvik {

namespace {

using Command = MenuHistory::Command;

bool Contains(const std::vector<int>& rows, int row)
{
    return std::binary_search(rows.begin(), rows.end(), row);
}

} // namespace

std::vector<int> MenuEditor::Chosen(int& current, std::vector<int> rows) const
{
    std::erase_if(rows, [this](int row) { return !HasRow(row); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!rows.empty() && !Contains(rows, current))
        current = rows.front();
    return rows;
}

int MenuEditor::Depth(int row) const
{
    const std::string_view unit = IndentUnitOf(m_menu.Format().encoding);
    std::string_view caption = m_menu.Tables().Captions[std::size_t(row)];
    int depth = 0;
    for (; caption.starts_with(unit); caption.remove_prefix(unit.size()))
        ++depth;
    return depth;
}

const EditorView& MenuEditor::ChooseRows(int current, std::vector<int> rows)
{
    if (rows.size() <= 1)
        return ChooseRow(current);
    const Command command(*m_history);
    rows = Chosen(current, std::move(rows));
    if (rows.empty())
        return Answer();
    SetCurrent(current);
    m_view.selectedRows = std::move(rows);
    FillFields(current);
    return Answer();
}

const EditorView& MenuEditor::DeleteRows(int current, std::vector<int> rows)
{
    if (rows.size() <= 1)
        return Delete(current);
    const Command command(*m_history);
    rows = Chosen(current, std::move(rows));
    if (rows.empty())
        return Answer();
    // From the last, so that each row still names the item it named.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        DeleteOne(*row);
    return Answer();
}

const EditorView& MenuEditor::MoveRowsUp(int current, std::vector<int> rows)
{
    if (rows.size() <= 1)
        return MoveUp(current);
    const Command command(*m_history);
    rows = Chosen(current, std::move(rows));
    if (rows.empty())
        return Answer();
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
        if (step)
            m_menu.Move(first - 1, last);
        for (int row = first; row <= last; ++row)
            moved.push_back(row - step);
        if (current >= first && current <= last)
            current -= step;
        i = j + 1;
    }
    SetCurrent(current);
    m_view.selectedRows = std::move(moved);
    ShowPreselectedInSample();
    return Answer();
}

const EditorView& MenuEditor::MoveRowsDown(int current, std::vector<int> rows)
{
    if (rows.size() <= 1)
        return MoveDown(current);
    const Command command(*m_history);
    rows = Chosen(current, std::move(rows));
    if (rows.empty())
        return Answer();
    std::vector<int> moved;
    int newCurrent = current;
    for (std::size_t j = rows.size(); j > 0;) {
        std::size_t i = j - 1;
        while (i > 0 && rows[i - 1] == rows[i] - 1)
            --i;
        const int first = rows[i], last = rows[j - 1];
        const int step = last < m_menu.Count() - 1 ? 1 : 0;
        if (step)
            m_menu.Move(last + 1, first);
        for (int row = first; row <= last; ++row)
            moved.push_back(row + step);
        if (current >= first && current <= last)
            newCurrent = current + step;
        j = i;
    }
    std::sort(moved.begin(), moved.end());
    SetCurrent(newCurrent);
    m_view.selectedRows = std::move(moved);
    ShowPreselectedInSample();
    return Answer();
}

bool MenuEditor::IndentEach(const std::vector<int>& rows, bool more)
{
    if (m_view.fields.refusedCaption && Contains(rows, m_view.currentRow)) {
        Refuse(true);
        return false;
    }
    const MenuEncoding encoding = m_menu.Format().encoding;
    for (const int row : rows) {
        // The current item from its field, as the one-item command takes it.
        const std::string& caption = row == m_view.currentRow
            ? m_view.fields.caption
            : m_menu.Tables().Captions[std::size_t(row)];
        std::string changed = more ? AddIndent(caption, encoding) : RemoveIndent(caption, encoding);
        if (changed == caption)
            continue;
        if (row == m_view.currentRow) {
            StoreCaption(row, std::move(changed));
            continue;
        }
        m_menu.SetCaption(row, std::move(changed));
        if (row + 1 == m_menu.Tables().SelectedNo)
            m_view.sampleRow = row;
    }
    return true;
}

const EditorView& MenuEditor::IndentRows(int current, std::vector<int> rows)
{
    if (rows.size() <= 1)
        return Indent(current);
    const Command command(*m_history);
    rows = Chosen(current, std::move(rows));
    if (rows.empty())
        return Answer();
    IndentEach(rows, true);
    return Answer();
}

const EditorView& MenuEditor::OutdentRows(int current, std::vector<int> rows)
{
    if (rows.size() <= 1)
        return Outdent(current);
    const Command command(*m_history);
    rows = Chosen(current, std::move(rows));
    if (rows.empty())
        return Answer();
    IndentEach(rows, false);
    return Answer();
}

void MenuEditor::Rearrange(const std::vector<int>& order)
{
    const int count = int(order.size());
    std::vector<int> place(order.size()); // where each item goes
    for (int p = 0; p < count; ++p)
        place[std::size_t(order[std::size_t(p)])] = p;
    std::vector<int> now(order.size()); // which item stands at each place
    std::iota(now.begin(), now.end(), 0);
    for (int t = 0; t < count; ++t) {
        if (now[std::size_t(t)] == order[std::size_t(t)])
            continue;
        // Either the item here goes down past a run that is in order behind it, or the item
        // that belongs here comes up: the first when that is one move for the whole run.
        const int down = place[std::size_t(now[std::size_t(t)])];
        bool oneMove = true;
        for (int p = t + 1; p <= down && oneMove; ++p)
            oneMove = now[std::size_t(p)] == order[std::size_t(p - 1)];
        if (oneMove) {
            m_menu.Move(t, down);
            std::rotate(now.begin() + t, now.begin() + t + 1, now.begin() + down + 1);
            continue;
        }
        const int up
            = int(std::find(now.begin() + t, now.end(), order[std::size_t(t)]) - now.begin());
        m_menu.Move(up, t);
        std::rotate(now.begin() + t, now.begin() + up, now.begin() + up + 1);
    }
}

void MenuEditor::DropRows(int current, const std::vector<int>& rows, int before)
{
    const int count = m_menu.Count();
    before = std::clamp(before, 0, count);
    std::vector<int> order;
    order.reserve(std::size_t(count));
    int first = 0; // where the dropped rows begin
    for (int row = 0; row <= count; ++row) {
        if (row == before) {
            first = int(order.size());
            order.insert(order.end(), rows.begin(), rows.end());
        }
        if (row < count && !Contains(rows, row))
            order.push_back(row);
    }
    Rearrange(order);
    std::vector<int> dropped(rows.size());
    std::iota(dropped.begin(), dropped.end(), first);
    const int newCurrent
        = first + int(std::lower_bound(rows.begin(), rows.end(), current) - rows.begin());
    SetCurrent(newCurrent);
    m_view.selectedRows = std::move(dropped);
    ShowPreselectedInSample();
    FillFields(newCurrent);
}

const EditorView& MenuEditor::DragRows(int current, std::vector<int> rows, int before)
{
    if (rows.size() <= 1) {
        const int from = rows.empty() ? current : rows.front();
        return Drag(from, before > from ? before - 1 : before);
    }
    const Command command(*m_history);
    rows = Chosen(current, std::move(rows));
    if (rows.empty())
        return Answer();
    DropRows(current, rows, before);
    return Answer();
}

// --- Sections ---------------------------------------------------------------------------

int MenuEditor::SectionEnd(int row) const
{
    if (!HasRow(row))
        return row;
    const int depth = Depth(row);
    int end = row + 1;
    while (end < m_menu.Count() && Depth(end) > depth)
        ++end;
    return end;
}

const EditorView& MenuEditor::MoveSectionUp(int row)
{
    const Command command(*m_history);
    if (!HasRow(row))
        return Answer();
    const int depth = Depth(row);
    int previous = row - 1;
    while (previous >= 0 && Depth(previous) > depth)
        --previous;
    if (previous < 0 || Depth(previous) != depth)
        return Answer();
    const int end = SectionEnd(row);
    std::vector<int> order(std::size_t(m_menu.Count()));
    std::iota(order.begin(), order.end(), 0);
    std::rotate(order.begin() + previous, order.begin() + row, order.begin() + end);
    Rearrange(order);
    SetCurrent(previous);
    ShowPreselectedInSample();
    return Answer();
}

const EditorView& MenuEditor::MoveSectionDown(int row)
{
    const Command command(*m_history);
    if (!HasRow(row))
        return Answer();
    const int next = SectionEnd(row);
    if (next >= m_menu.Count() || Depth(next) != Depth(row))
        return Answer();
    const int end = SectionEnd(next);
    std::vector<int> order(std::size_t(m_menu.Count()));
    std::iota(order.begin(), order.end(), 0);
    std::rotate(order.begin() + row, order.begin() + next, order.begin() + end);
    Rearrange(order);
    SetCurrent(row + end - next);
    ShowPreselectedInSample();
    return Answer();
}

const EditorView& MenuEditor::IndentSection(int row)
{
    const Command command(*m_history);
    if (!HasRow(row))
        return Answer();
    std::vector<int> rows(std::size_t(SectionEnd(row) - row));
    std::iota(rows.begin(), rows.end(), row);
    IndentEach(rows, true);
    return Answer();
}

const EditorView& MenuEditor::OutdentSection(int row)
{
    const Command command(*m_history);
    if (!HasRow(row) || Depth(row) == 0)
        return Answer();
    std::vector<int> rows(std::size_t(SectionEnd(row) - row));
    std::iota(rows.begin(), rows.end(), row);
    IndentEach(rows, false);
    return Answer();
}

const EditorView& MenuEditor::DragSection(int row, int before)
{
    const Command command(*m_history);
    if (!HasRow(row))
        return Answer();
    const int end = SectionEnd(row);
    if (before >= row && before <= end)
        return Answer();
    std::vector<int> rows(std::size_t(end - row));
    std::iota(rows.begin(), rows.end(), row);
    DropRows(row, rows, before);
    return Answer();
}

const EditorView& MenuEditor::MoveRowsTo(int current, std::vector<int> rows, int place)
{
    if (rows.empty() && HasRow(current))
        rows.push_back(current);
    rows = Chosen(current, std::move(rows));
    if (rows.empty())
        return Answer();
    // One item that heads a section brings its section, as its drag does.
    const bool section = rows.size() == 1 && SectionEnd(rows.front()) > rows.front() + 1;
    if (section) {
        const int head = rows.front();
        rows.resize(std::size_t(SectionEnd(head) - head));
        std::iota(rows.begin(), rows.end(), head);
    }
    // The place counts in the list without the items that move: the row before which they
    // go, as the list stood before.
    std::vector<int> staying;
    for (int r = 0, k = 0; r < m_menu.Count(); ++r) {
        if (k < int(rows.size()) && rows[std::size_t(k)] == r)
            ++k;
        else
            staying.push_back(r);
    }
    const std::size_t at = std::size_t(std::clamp(place, 0, int(staying.size())));
    const int before = at < staying.size() ? staying[at] : m_menu.Count();
    if (section)
        return DragSection(rows.front(), before);
    return DragRows(current, rows, before);
}

// --- Clipboard --------------------------------------------------------------------------

std::string MenuEditor::CopyRows(int current, std::vector<int> rows) const
{
    if (rows.empty() && HasRow(current))
        rows.push_back(current);
    rows = Chosen(current, std::move(rows));
    return ItemsAsText(m_menu.Tables(), rows, m_menu.Format().encoding);
}

std::string MenuEditor::CutRows(int current, std::vector<int> rows)
{
    std::string text = CopyRows(current, rows);
    if (rows.empty())
        rows.push_back(current);
    DeleteRows(current, std::move(rows));
    return text;
}

MenuEditor::PasteResult MenuEditor::Paste(int row, std::string_view utf8)
{
    const Command command(*m_history);
    PasteResult result;
    const std::vector<ClipItem> items = ItemsFromText(utf8);
    if (items.empty())
        return result;
    const MenuEncoding encoding = m_menu.Format().encoding;
    // Converted whole before anything goes in: a text refused halfway must not leave half of
    // it in the menu.
    std::vector<std::pair<std::string, std::string>> converted;
    converted.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        std::optional<std::string> caption = MenuTextFromUtf8(items[k].caption, encoding);
        std::optional<std::string> link = MenuTextFromUtf8(items[k].link, encoding);
        if (!caption || !link) {
            const std::optional<char32_t> character
                = FirstCharacterOutsideCp1251(caption ? items[k].link : items[k].caption);
            result.refusal = "Знак " + DescribeCharacter(character.value_or(U'?'))
                + " (вставляемый элемент " + std::to_string(k + 1)
                + ") нельзя записать в Windows-1251: ничего не вставлено. Его сохранит "
                  "Кодировка → UTF-8 (меню «Файл»).";
            return result;
        }
        converted.emplace_back(std::move(*caption), std::move(*link));
    }
    const int first = HasRow(row) ? row + 1 : 0;
    const int room = MaxItems - m_menu.Count();
    const int count = std::min(int(converted.size()), room);
    result.leftOut = int(converted.size()) - count;
    bool marked = m_menu.Tables().SelectedNo != 0;
    for (int k = 0; k < count; ++k) {
        auto& [caption, link] = converted[std::size_t(k)];
        m_menu.Insert(first + k + 1, std::move(caption), std::move(link));
        if (items[std::size_t(k)].selected && !marked) {
            m_menu.SetSelectedNo(first + k + 1);
            marked = true;
        }
    }
    result.pasted = count;
    if (count == 0)
        return result;
    SetCurrent(first);
    m_view.selectedRows.resize(std::size_t(count));
    std::iota(m_view.selectedRows.begin(), m_view.selectedRows.end(), first);
    FillFields(first);
    ShowWholeMenu();
    return result;
}

const EditorView& MenuEditor::MendLetterCase()
{
    const Command command(*m_history);
    const MenuEncoding encoding = m_menu.Format().encoding;
    const LinkReport report
        = CheckAllLinks(m_menu.Tables(), m_menu.Count(), m_site, encoding, MissingTexts::Left);
    for (const MissingLink& item : report.missing)
        if (!item.fixedLink.empty())
            if (std::optional<std::string> link = MenuTextFromUtf8(item.fixedLink, encoding))
                m_menu.SetLink(item.number, std::move(*link));
    if (HasRow(m_view.currentRow))
        FillFields(m_view.currentRow);
    return Answer();
}

} // namespace zorvik
