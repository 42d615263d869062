#pragma once

#include "DropdownScript.h"
#include "ItemTables.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvik {

// One change of a menu, told in list positions (from 0), as the views count rows.
struct MenuChange {
    enum class Kind {
        Inserted, // a new item at position first; the items from there on moved down one
        Removed, // the item at position first is gone; the items after it moved up one
        Moved, // the item at position first went to position to, the ones between made room
        Caption, // the caption of the item at position first
        Link, // the link of the item at position first
        Mark, // which item is pre-selected (SelectedNo)
        Reset, // anything at all, the count included
    };
    Kind kind = Kind::Reset;
    int first = 0;
    int to = 0;
};

// Told of every change of a Menu, once before it and once after. Inserting, removing and
// moving also move the pre-selected mark by the tables' rules, without a Mark change of
// their own.
class MenuListener {
public:
    // The menu still reads as it was.
    virtual void MenuChanging(const MenuChange& change) = 0;
    // The menu reads as it is now.
    virtual void MenuChanged(const MenuChange& change) = 0;

protected:
    ~MenuListener() = default;
};

// The menu being edited: its tables and how many items are in use. Everything that changes
// the menu goes through here, so every view of it, and whatever else listens, learns of each
// change. Changes that would change nothing (a text set to what it is already, a position out
// of range) are dropped without a word.
//
// Numbering follows the tables: Insert, Remove and SetLink take item numbers (from 1),
// Swap, Move and SetCaption list positions (from 0).
class Menu {
public:
    Menu();
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    const ItemTables& Tables() const { return *m_tables; }
    int Count() const { return m_count; }

    // A listener must stay until it is removed, and must not change the menu while it is told
    // of a change.
    // Watching the menu changes nothing of it: a reader holding it const may watch.
    void AddListener(MenuListener& listener) const;
    void RemoveListener(MenuListener& listener) const;

    // InsertItem: a new item with the placeholder texts, or with the texts given, as item
    // number n (1 <= n <= Count() + 1). False, changing nothing, when the menu is full or n is
    // out of range.
    bool Insert(int n);
    bool Insert(int n, std::string caption, std::string link);
    // RemoveItem of item number n (1 <= n <= Count()): the old last item's slots keep what
    // they hold, or take the texts given (undoing an insertion gives back what it wrote over).
    void Remove(int n);
    void Remove(int n, std::string lastCaption, std::string lastLink);
    // SwapItems: the items at positions p and p + 1 exchange their places.
    void Swap(int p);
    // The item at position from goes to position to, exactly as swapping it with its
    // neighbour step by step would take it there, the mark included.
    void Move(int from, int to);
    void SetCaption(int p, std::string caption);
    void SetLink(int n, std::string link);
    void SetSelectedNo(int n);
    // ClearItems: no items, every slot empty, nothing pre-selected; a new menu is written in
    // Windows-1251.
    void Clear();
    // The menu becomes count items of tables (a menu just read, or one kept from before),
    // whose texts are in format's encoding; the texts are moved out of tables.
    void Replace(ItemTables&& tables, int count, const ScriptFormat& format = {});
    // The menu and tables with count and format exchange their contents: what was count items
    // of tables is now the menu, and what was the menu is now in tables, count and format.
    // Told as a Reset.
    void Exchange(ItemTables& tables, int& count, ScriptFormat& format);
    // The menu's texts are converted to encoding, for the next save, as one Reset. Windows-1251
    // cannot hold every character: then nothing changes and the first item that holds one is
    // returned. A UTF-8 byte-order mark is kept only while the menu stays UTF-8.
    std::optional<Unwritable> Convert(MenuEncoding encoding);

    // ReadDropdownScript into the menu. A read that fails or is stopped throws and leaves the
    // menu as it was, untouched and unannounced.
    ScriptReadResult Read(const std::string& path, const ReadProgress& progress = {});
    // WriteDropdownScript of the items in use.
    void Write(const std::string& path) const;
    // The bytes Write would write.
    std::string Text() const;
    // The same bytes as pieces, most of them the menu's own texts: valid while it is unchanged.
    ScriptPieces Pieces() const;
    // The encoding the tables' texts are in and that Write writes, as read or as converted.
    const ScriptFormat& Format() const { return m_format; }

private:
    // Whether the menu is count items of tables in format already.
    bool Holds(const ItemTables& tables, int count, const ScriptFormat& format) const;
    // Tells every listener before the change, makes it, and tells them after. The change
    // itself must not throw: a view told that a change began must hear that it ended.
    template <class Change> void Apply(const MenuChange& change, Change&& make);

    // Some 64 KB: kept off the stack of whoever holds a Menu.
    std::unique_ptr<ItemTables> m_tables;
    int m_count = 0;
    ScriptFormat m_format;
    mutable std::vector<MenuListener*> m_listeners;
};

} // namespace zorvik
