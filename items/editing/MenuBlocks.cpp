// The commands of MenuEditor that act on several items at once: the rows chosen in the list,
// a section, the clipboard.
#include "ClipboardText.h"
#include "LinkReport.h"
#include "MenuEditor.h"
#include "MenuRows.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace zorvik {

namespace {

using Command = MenuHistory::Command;

// The search is binary, so the rows must come in ascending order; in an unsorted list it could
// miss a row that is there.
bool Contains(const std::vector<int>& rows, int row)
{
    return std::binary_search(rows.begin(), rows.end(), row);
}

} // namespace

// The current row goes in by reference, so a caller must read it again after this call and not
// reuse a copy taken before. Callers take an empty result to mean there is nothing to act on.
std::vector<int> MenuEditor::Chosen(int& current, std::vector<int> rows) const
{
    return rows::Chosen(m_menu, current, std::move(rows));
}

const EditorView& MenuEditor::ChooseRows(int current, std::vector<int> rows)
{
    // With no row or one row in the list, the one-item command does the work, and the current row
    // alone tells it which item is meant.
    if (rows.size() <= 1)
        return ChooseRow(current);
    const Command command(*m_history);
    rows = Chosen(current, std::move(rows));
    if (rows.empty())
        return Answer();
    SetCurrent(current);
    // This must follow SetCurrent, which cuts the selection down to the current row.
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
    // DeleteOne leaves no row current, so the selection is empty by now, while the fields still
    // hold the text they showed.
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
    std::vector<int> moved = rows::MoveUp(m_menu, rows, current);
    SetCurrent(current);
    // The fields are not refilled after this move, so a refused text typed into them stays. A drop
    // does refill them and loses it.
    m_view.selectedRows = std::move(moved);
    // The marked item may be among those that moved or made way, so its row is looked up again.
    // Without a mark the sample row stays as it was.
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
    std::vector<int> moved = rows::MoveDown(m_menu, rows, current);
    SetCurrent(current);
    m_view.selectedRows = std::move(moved);
    ShowPreselectedInSample();
    return Answer();
}

// Shared by the row and section commands. It returns false, with no caption changed, when the
// current item is among the rows and its field holds a text the encoding refused. The rows must be
// ascending for that test.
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
        // A caption that comes back the same is not stored, so the menu sees no change for it.
        if (changed == caption)
            continue;
        if (row == m_view.currentRow) {
            StoreCaption(row, std::move(changed));
            continue;
        }
        m_menu.SetCaption(row, std::move(changed));
        // SelectedNo counts from 1 and rows from 0: the item at row 4 is number 5.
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
    // The result can be dropped: on a refusal the note is already in the view that Answer returns.
    // No item changes its row, so the selection is left alone.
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

// Callers open the Command and check the rows first. The current row must exist, because
// FillFields reads the tables at it without a check.
void MenuEditor::DropRows(int current, const std::vector<int>& rows, int before)
{
    std::vector<int> dropped = rows::Drop(m_menu, rows, before, current);
    SetCurrent(current);
    m_view.selectedRows = std::move(dropped);
    ShowPreselectedInSample();
    FillFields(current);
}

const EditorView& MenuEditor::DragRows(int current, std::vector<int> rows, int before)
{
    if (rows.size() <= 1) {
        const int from = rows.empty() ? current : rows.front();
        // The place is a gap in the list as it stands, while Drag wants the row the item ends at.
        // From row 2 to before row 5 ends at 4, since the item's own removal shifts the rest up;
        // from row 5 to before row 2 ends at 2.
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
    return rows::SectionEnd(m_menu, row);
}

const EditorView& MenuEditor::MoveSectionUp(int row)
{
    const Command command(*m_history);
    if (!HasRow(row))
        return Answer();
    // A negative head means the section did not move; otherwise it is the row where the section
    // now starts, and only that row becomes selected.
    const int head = rows::MoveSectionUp(m_menu, row);
    if (head < 0)
        return Answer();
    SetCurrent(head);
    ShowPreselectedInSample();
    return Answer();
}

const EditorView& MenuEditor::MoveSectionDown(int row)
{
    const Command command(*m_history);
    if (!HasRow(row))
        return Answer();
    const int head = rows::MoveSectionDown(m_menu, row);
    if (head < 0)
        return Answer();
    SetCurrent(head);
    ShowPreselectedInSample();
    return Answer();
}

const EditorView& MenuEditor::IndentSection(int row)
{
    const Command command(*m_history);
    if (!HasRow(row))
        return Answer();
    // SectionEnd is one past the last row, so a section at row 3 with end 6 gives rows 3, 4 and 5,
    // head included.
    std::vector<int> rows(std::size_t(SectionEnd(row) - row));
    std::iota(rows.begin(), rows.end(), row);
    IndentEach(rows, true);
    return Answer();
}

const EditorView& MenuEditor::OutdentSection(int row)
{
    const Command command(*m_history);
    // A head with no indent cannot go further out. Taking a step from the deeper rows alone would
    // bring them up to its level and break the section.
    if (!HasRow(row) || rows::Depth(m_menu, row) == 0)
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
    // A section cannot land inside itself, and either of its own edges is where it already lies.
    // For rows 3 to 5, any place from 3 to 6 changes nothing.
    if (before >= row && before <= end)
        return Answer();
    std::vector<int> rows(std::size_t(end - row));
    std::iota(rows.begin(), rows.end(), row);
    DropRows(row, rows, before);
    return Answer();
}

// No Command is opened here, because DragSection and DragRows each open their own.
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
        // The list grows from the head alone to the whole section, so that DropBefore counts all
        // the items that move.
        rows.resize(std::size_t(SectionEnd(head) - head));
        std::iota(rows.begin(), rows.end(), head);
    }
    // The place counts in the list without the items that move.
    const int before = rows::DropBefore(m_menu, rows, place);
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
    // The text is taken before the deletion, from a copy of the list, so the same rows are still
    // at hand to delete.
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
            // Names the text that failed; when both did, the caption's character is reported.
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
    // Pasted items go below the given row, or to the top without one. After row 4 the first lands
    // at row 5, which Insert is given as number 6.
    const int first = HasRow(row) ? row + 1 : 0;
    const int room = MaxItems - m_menu.Count();
    const int count = std::min(int(converted.size()), room);
    // With room for 3 and 5 items pasted, 3 go in and 2 are reported as left out.
    result.leftOut = int(converted.size()) - count;
    // A mark already in the menu wins over the pasted ones; without it, the first pasted item that
    // carries a mark gets it.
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
    // Nothing went in, so the row that SetCurrent and FillFields would use may not exist.
    if (count == 0)
        return result;
    SetCurrent(first);
    m_view.selectedRows.resize(std::size_t(count));
    std::iota(m_view.selectedRows.begin(), m_view.selectedRows.end(), first);
    FillFields(first);
    // This also brings the view up to date through Answer, since the paste returns its own result
    // and not the view.
    ShowWholeMenu();
    return result;
}

const EditorView& MenuEditor::MendLetterCase()
{
    const Command command(*m_history);
    const MenuEncoding encoding = m_menu.Format().encoding;
    // The report is complete before any link changes, and setting links moves no item, so its
    // numbers stay right throughout the loop.
    const LinkReport report
        = CheckAllLinks(m_menu.Tables(), m_menu.Count(), m_site, encoding, MissingTexts::Left);
    // An empty fixedLink offers nothing to put in. One that the encoding cannot hold is passed
    // over, and the rest are still set.
    for (const MissingLink& item : report.missing)
        if (!item.fixedLink.empty())
            if (std::optional<std::string> link = MenuTextFromUtf8(item.fixedLink, encoding))
                m_menu.SetLink(item.number, std::move(*link));
    // The current item's link may have just changed, so the fields are read again from the menu; a
    // refused text in them is dropped.
    if (HasRow(m_view.currentRow))
        FillFields(m_view.currentRow);
    return Answer();
}

} // namespace zorvik
