#include "ItemTables.h"

namespace zorvik {

void ItemTables::ClearItems()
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
}

bool ItemTables::InsertItem(int n, int count)
{
    if (count < 0 || count >= MaxItems || n < 1 || n > count + 1)
        return false;
    for (int p = count - 1; p >= n - 1; --p) {
        Captions[p + 1] = std::move(Captions[p]);
        Links[p + 2] = std::move(Links[p + 1]);
    }
    if (SelectedNo >= n)
        ++SelectedNo;
    Captions[n - 1] = NewCaption;
    Links[n] = NewLink;
    return true;
}

void ItemTables::RemoveItem(int n, int count)
{
    if (count > MaxItems || n < 1 || n > count)
        return;
    for (int p = n - 1; p <= count - 2; ++p) {
        Captions[p] = Captions[p + 1];
        Links[p + 1] = Links[p + 2];
    }
    if (SelectedNo > n)
        --SelectedNo;
    else if (SelectedNo == n && n == count)
        // The mark stays on the menu: it goes to the item before, which is now the last
        // one, and off only when nothing is left.
        SelectedNo = n - 1;
}

void ItemTables::SwapItems(int p)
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
