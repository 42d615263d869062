#include "ItemTables.h"

#include <utility>

namespace zorvik {

void ItemTables::ClearItems() noexcept
{
    // Most slots are empty already; clearing one anyway writes into its string's buffer,
    // and over two thousand scattered buffers that is most of the work.
    for (auto& c : Captions)
        if (!c.empty())
            c.clear();
    for (auto& l : Links)
        if (!l.empty())
            l.clear();
    SelectedNo = 0;
    AsRead.Clear();
}

bool ItemTables::InsertItem(int n, int count)
{
    // The placeholders exist before anything moves: running out of memory leaves the tables
    // as they were.
    return InsertItem(n, count, std::string(NewCaption), std::string(NewLink));
}

bool ItemTables::InsertItem(int n, int count, std::string caption, std::string link) noexcept
{
    if (count < 0 || count >= MaxItems || n < 1 || n > count + 1)
        return false;
    for (int p = count - 1; p >= n - 1; --p) {
        Captions[p + 1] = std::move(Captions[p]);
        Links[p + 2] = std::move(Links[p + 1]);
    }
    if (SelectedNo >= n)
        ++SelectedNo;
    Captions[n - 1] = std::move(caption);
    Links[n] = std::move(link);
    return true;
}

void ItemTables::RemoveItem(int n, int count)
{
    if (count > MaxItems || n < 1 || n > count)
        return;
    // Copied before anything moves: running out of memory leaves the tables as they were.
    std::string caption = Captions[count - 1];
    std::string link = Links[count];
    RemoveItem(n, count, std::move(caption), std::move(link));
}

void ItemTables::RemoveItem(
    int n, int count, std::string lastCaption, std::string lastLink) noexcept
{
    if (count > MaxItems || n < 1 || n > count)
        return;
    // Moved, not copied: a caption can be megabytes long, and deleting the first item would
    // copy every one after it. Only the old last item is copied, by the caller, since its
    // slots keep what they held.
    for (int p = n - 1; p <= count - 2; ++p) {
        Captions[p] = std::move(Captions[p + 1]);
        Links[p + 1] = std::move(Links[p + 2]);
    }
    Captions[count - 1] = std::move(lastCaption);
    Links[count] = std::move(lastLink);
    if (SelectedNo > n)
        --SelectedNo;
    else if (SelectedNo == n && n == count)
        // The mark stays on the menu: it goes to the item before, which is now the last
        // one, and off only when nothing is left.
        SelectedNo = n - 1;
}

void ItemTables::SwapItems(int p) noexcept
{
    if (p < 0 || p + 1 >= MaxItems)
        return;
    Captions[p].swap(Captions[p + 1]);
    Links[p + 1].swap(Links[p + 2]);
    if (SelectedNo == p + 1)
        SelectedNo = p + 2;
    else if (SelectedNo == p + 2)
        SelectedNo = p + 1;
}

std::string AddIndent(std::string_view caption)
{
    std::string result(IndentUnit);
    result += caption;
    return result;
}

std::string RemoveIndent(std::string_view caption)
{
    if (caption.starts_with(IndentUnit))
        caption.remove_prefix(IndentUnit.size());
    return std::string(caption);
}

} // namespace zorvik
