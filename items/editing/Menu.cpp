/*
 * Carries out edits on one set of item tables, a count and a format, and tells the registered
 * listeners about each. An edit passes a small noexcept lambda to Apply, which calls the
 * listeners, runs the lambda and calls them again, so they meet the old menu or the new one but
 * nothing between. Work that can throw, such as copying texts, reading or converting, is done
 * before Apply is reached. Read and Convert build separate tables and hand them to Replace, so a
 * failure there leaves the current menu standing.
 */
#include "Menu.h"

#include "SafeSave.h"
#include "Win1251.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace zorvik {

Menu::Menu()
    : m_tables(std::make_unique<ItemTables>())
{
}

Menu::~Menu() = default;

void Menu::AddListener(MenuListener& listener) const
{
    m_listeners.push_back(&listener);
}

void Menu::RemoveListener(MenuListener& listener) const
{
    // Erases every entry for this listener, so one added twice is told twice but needs removing
    // only once.
    std::erase(m_listeners, &listener);
}

template <class Change> void Menu::Apply(const MenuChange& change, Change&& make)
{
    static_assert(std::is_nothrow_invocable_v<Change>);
    // Both loops walk m_listeners itself: adding or removing a listener during a notification
    // could invalidate the iteration.
    for (MenuListener* listener : m_listeners)
        listener->MenuChanging(change);
    make();
    for (MenuListener* listener : m_listeners)
        listener->MenuChanged(change);
}

bool Menu::Insert(int n)
{
    // The placeholders are Windows-1251 text: a UTF-8 menu gets them in UTF-8, or the new
    // item would write bytes a browser shows as replacement marks.
    if (m_format.encoding == MenuEncoding::Utf8)
        return Insert(n, Cp1251ToUtf8(NewCaption), Cp1251ToUtf8(NewLink));
    return Insert(n, std::string(NewCaption), std::string(NewLink));
}

bool Menu::Insert(int n, std::string caption, std::string link)
{
    // n may be one past the last item, which appends: with 3 items, 1 to 4 are accepted, and 4 is
    // announced as position 3.
    if (m_count >= MaxItems || n < 1 || n > m_count + 1)
        return false;
    Apply({ MenuChange::Kind::Inserted, n - 1 }, [&]() noexcept {
        m_tables->InsertItem(n, m_count, std::move(caption), std::move(link));
        ++m_count;
    });
    return true;
}

void Menu::Remove(int n)
{
    // Checked here as well as in the overload, because the arguments below index the tables first:
    // an empty menu would read Captions[-1].
    if (n < 1 || n > m_count)
        return;
    // The copies the old last item's slots keep exist before anything changes.
    Remove(n, m_tables->Captions[m_count - 1], m_tables->Links[m_count]);
}

void Menu::Remove(int n, std::string lastCaption, std::string lastLink)
{
    if (n < 1 || n > m_count)
        return;
    Apply({ MenuChange::Kind::Removed, n - 1 }, [&]() noexcept {
        m_tables->RemoveItem(n, m_count, std::move(lastCaption), std::move(lastLink));
        --m_count;
    });
}

void Menu::Swap(int p)
{
    Move(p, p + 1);
}

void Menu::Move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= m_count || to >= m_count)
        return;
    Apply({ MenuChange::Kind::Moved, from, to }, [&]() noexcept {
        // At most one loop runs. From 1 to 3 swaps the pairs at 1 and then 2; from 3 to 1 swaps
        // those at 2 and then 1.
        for (int p = from; p < to; ++p)
            m_tables->SwapItems(p);
        for (int p = from; p > to; --p)
            m_tables->SwapItems(p - 1);
    });
}

void Menu::SetCaption(int p, std::string caption)
{
    if (p < 0 || p >= m_count || m_tables->Captions[p] == caption)
        return;
    Apply({ MenuChange::Kind::Caption, p },
        [&]() noexcept { m_tables->Captions[p] = std::move(caption); });
}

void Menu::SetLink(int n, std::string link)
{
    if (n < 1 || n > m_count || m_tables->Links[n] == link)
        return;
    Apply({ MenuChange::Kind::Link, n - 1 },
        [&]() noexcept { m_tables->Links[n] = std::move(link); });
}

void Menu::SetSelectedNo(int n)
{
    if (m_tables->SelectedNo == n)
        return;
    Apply({ MenuChange::Kind::Mark }, [&]() noexcept { m_tables->SelectedNo = n; });
}

void Menu::Clear()
{
    Apply({ MenuChange::Kind::Reset }, [&]() noexcept {
        m_tables->ClearItems();
        m_count = 0;
        m_format = {};
    });
}

void Menu::Replace(ItemTables&& tables, int count, const ScriptFormat& format)
{
    static_assert(std::is_nothrow_move_assignable_v<ItemTables>);
    // A file read again as it stands, or a new menu made of a new one, changes nothing: no
    // listener hears of it, so no undo step appears that takes back nothing.
    if (Holds(tables, count, format))
        return;
    Apply({ MenuChange::Kind::Reset }, [&]() noexcept {
        *m_tables = std::move(tables);
        // The count is limited to what the tables can hold, so later loops up to m_count stay
        // inside them; a negative count becomes 0.
        m_count = std::clamp(count, 0, MaxItems);
        m_format = format;
    });
}

namespace {

// Two null pointers count as equal, a null and a non-null one do not, and two non-null ones are
// compared by content.
bool SameOrNone(const LoneBackslashes::Ordinals* a, const LoneBackslashes::Ordinals* b)
{
    return a == b || (a && b && *a == *b);
}

} // namespace

bool Menu::Holds(const ItemTables& tables, int count, const ScriptFormat& format) const
{
    // Equal counts also bound the loop below, since m_count never exceeds MaxItems. Slots past the
    // count are not compared.
    if (count != m_count || !(format == m_format) || tables.SelectedNo != m_tables->SelectedNo)
        return false;
    for (int p = 0; p < count; ++p) {
        const std::string& caption = tables.Captions[p];
        const std::string& link = tables.Links[p + 1];
        if (caption != m_tables->Captions[p] || link != m_tables->Links[p + 1])
            return false;
        // The same texts written otherwise (C:\dir against C:\\dir) are another file.
        for (const std::string* text : { &caption, &link })
            if (!SameOrNone(tables.AsRead.Of(*text), m_tables->AsRead.Of(*text)))
                return false;
    }
    return true;
}

void Menu::Exchange(ItemTables& tables, int& count, ScriptFormat& format)
{
    static_assert(std::is_nothrow_swappable_v<ItemTables>);
    Apply({ MenuChange::Kind::Reset }, [&]() noexcept {
        std::swap(*m_tables, tables);
        // count is both input and output, so the old value is kept before m_count is overwritten:
        // a menu of 3 exchanged with tables of 5 leaves m_count 5 and count 3.
        const int held = m_count;
        m_count = std::clamp(count, 0, MaxItems);
        count = held;
        std::swap(m_format, format);
    });
}

std::optional<Unwritable> Menu::Convert(MenuEncoding encoding)
{
    // An empty result means success, including when there was nothing to convert.
    if (encoding == m_format.encoding)
        return std::nullopt;
    // Converted aside, so that a refusal or a lack of memory leaves the menu untouched.
    auto converted = std::make_unique<ItemTables>(*m_tables);
    if (std::optional<Unwritable> refused
        = ConvertTables(*converted, m_count, m_format.encoding, encoding))
        return refused;
    Replace(std::move(*converted), m_count, { encoding, false });
    return std::nullopt;
}

ScriptReadResult Menu::Read(const std::string& path, const ReadProgress& progress)
{
    auto fresh = std::make_unique<ItemTables>();
    const ScriptReadResult read = ReadDropdownScript(path, *fresh, progress);
    Replace(std::move(*fresh), read.count, read.format);
    // The result is returned even when Replace found the same contents and told no listener.
    return read;
}

void Menu::Write(const std::string& path) const
{
    // The temporary ScriptPieces lives until the end of this full expression, so it outlasts the
    // SafeSave call that uses its pieces.
    SafeSave(path, Pieces().Pieces());
}

ScriptPieces Menu::Pieces() const
{
    return ScriptPieces(*m_tables, m_count, m_format);
}

std::string Menu::Text() const
{
    return DropdownScriptText(*m_tables, m_count, m_format);
}

} // namespace zorvik
