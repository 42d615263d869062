#pragma once

#include "DropdownScript.h"
#include "HtmlPages.h"
#include "KeptMenus.h"
#include "LinkPaths.h"
#include "LinkReport.h"
#include "Menu.h"
#include "MenuFind.h"
#include "MenuHistory.h"
#include "Settings.h"
#include "SitePages.h"
#include "TextEncoding.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

// What the two item fields and the tick box show: the texts of one item as it was when they
// were filled, then as the user typed them. A text the menu's encoding cannot hold stays in
// its field (UTF-8) but never reaches the item.
struct ItemFields {
    // A caption longer than this many bytes is no text to type into: the field shows its
    // beginning, and holds no copy of the rest, which can be hundreds of megabytes.
    static constexpr std::size_t CaptionLimit = 20000;

    std::string caption; // in the menu's encoding
    // The caption is the first CaptionLimit bytes (whole characters) of the item's, which is
    // kept whole: the field cannot be typed into, and indenting takes the item's caption.
    bool captionCut = false;
    // While captionCut: why the field shows only the beginning, for its tooltip (UTF-8).
    std::string captionCutNote;
    std::string link;
    std::optional<std::string> refusedCaption; // UTF-8, while the field holds it
    std::optional<std::string> refusedLink;
    // Why a field's text was refused, for as long as it is (UTF-8).
    std::string captionRefusal;
    std::string linkRefusal;
    bool ticked = false;
};

// The line under the link field: what the link names, or why a typed text was refused.
struct FieldNote {
    std::string text; // UTF-8
    // What the link names, which a window tells by colour as well; with refusal, nothing.
    LinkState state = LinkState::NoLink;
    bool refusal = false;
};

// What adding the site's pages as items did.
struct PagesAdded {
    int added = 0;
    // Pages the menu had no room for.
    int leftOut = 0;
    // A page whose caption or link the menu's encoding cannot hold: then nothing was added.
    struct Refusal {
        std::string path;
        char32_t character = 0;
    };
    std::optional<Refusal> refused;
};

// Everything the window shows that is not the rows themselves.
struct EditorView {
    // The row the item commands act on, or -1.
    int currentRow = -1;
    // The rows chosen in the list, ascending: the current row alone, none without one, or
    // several, among them the current row, for the commands that act on several items.
    std::vector<int> selectedRows;
    ItemFields fields;
    // Grows each time the editor fills the fields itself, so that a view repaints them only
    // then: what the user types is in the field already.
    std::size_t fieldsFilled = 0;
    // The row whose caption the sample shows, or -1 for an empty sample.
    int sampleRow = -1;
    FieldNote note;
    // The line under the list: how many menus are kept, or where a menu or file that was just
    // replaced went (UTF-8); empty for nothing to say.
    std::string keptLine;
    // How many menus are kept, for Файл → Восстановить несохранённое.
    std::size_t keptMenus = 0;

    // The encoding the menu is written in, which the fields' texts are bytes of.
    MenuEncoding encoding = MenuEncoding::Windows1251;
    int itemCount = 0;
    bool canUndo = false, canRedo = false;
    // For the title: the file the menu was last opened from or saved to (bytes), empty for a
    // new one, and whether the menu differs from it.
    std::string fileName;
    bool modified = false;
};

// The menu being edited and every rule of editing it, without any window: the menu, its undo
// history, the file it came from, the site folder, and the menus kept at close. Each command
// of the window is one call, given what the user did (the row chosen in the list, the text a
// field holds) and answering with what the window must show. Every call that changes the menu
// is one undo step of its own; typing into one field of one item is one step until any other
// call comes.
//
// The editor is the one holder of the site folder, as the file system's bytes; the settings
// read and write it through SiteDirectory.
class MenuEditor : public SiteDirectory, private MenuListener {
public:
    // Started in startFolder: the process's current folder unless given.
    explicit MenuEditor(KeptMenus kept = KeptMenus {}, std::string startFolder = {});
    ~MenuEditor() override;
    MenuEditor(const MenuEditor&) = delete;
    MenuEditor& operator=(const MenuEditor&) = delete;

    Menu& Items() { return m_menu; }
    const Menu& Items() const { return m_menu; }
    MenuHistory& History() { return *m_history; }
    const MenuHistory& History() const { return *m_history; }
    // What the window shows now.
    const EditorView& View() { return Answer(); }
    KeptMenus& Kept() { return m_kept; }
    const KeptMenus& Kept() const { return m_kept; }

    // The folder the program was started in, where relative file names start from and the
    // settings live; choosing a site folder never moves the process out of it.
    const std::string& StartFolder() const { return m_startFolder; }
    // The site folder (SiteDirectory): moving there is EnterDirectory's.
    std::string Directory() const override { return m_site; }
    void SetDirectory(const std::string& value) override;

    // The file the menu was last opened from or saved to (bytes, from the root), empty for a
    // new menu.
    const std::string& FileName() const { return m_fileName; }
    // Whether the menu differs from what was last opened or saved (a new menu: from empty).
    bool Modified() const;

    // The item commands, each given the list's current row (-1 for none).
    const EditorView& ChooseRow(int row);
    const EditorView& TypeCaption(int row, std::string_view utf8);
    const EditorView& TypeLink(int row, std::string_view utf8);
    // The user ticked or unticked the box: either way the mark goes to the row.
    const EditorView& Tick(int row);
    // An entry of the sample was chosen: its row becomes current and the fields show it.
    const EditorView& ChooseInSample(int entry);
    const EditorView& MoveUp(int row);
    const EditorView& MoveDown(int row);
    // The item at from dropped so that it stands at to.
    const EditorView& Drag(int from, int to);
    const EditorView& AddAbove(int row);
    const EditorView& AddBelow(int row);
    const EditorView& Delete(int row);
    const EditorView& Indent(int row);
    const EditorView& Outdent(int row);
    // The same commands for the rows chosen in the list (rows, with current among them). With
    // one row or none each is exactly the command above for current; with several, each is
    // one step over all of them, and the items keep their rows chosen where they go.
    // Several rows become chosen, current among them; the fields show current.
    const EditorView& ChooseRows(int current, std::vector<int> rows);
    // Every chosen item goes; the mark passes on as deleting them one at a time from the
    // last would pass it.
    const EditorView& DeleteRows(int current, std::vector<int> rows);
    // Each chosen item one place up (down), a run of them past its neighbour as one; items
    // already at the top (bottom), and a run that reaches it, stay.
    const EditorView& MoveRowsUp(int current, std::vector<int> rows);
    const EditorView& MoveRowsDown(int current, std::vector<int> rows);
    // Each chosen item one indent step more (less); the current one from its field.
    const EditorView& IndentRows(int current, std::vector<int> rows);
    const EditorView& OutdentRows(int current, std::vector<int> rows);
    // The chosen items, in their order, dropped together before the row before (Count() for
    // the end), counted as the list stood before the drop.
    const EditorView& DragRows(int current, std::vector<int> rows, int before);

    // The chosen items, or the section of the one chosen when it heads one, moved as one step
    // so that the first of them stands at place (from 0; past the end, at the end): to the
    // top, to the bottom, to a number the user gives.
    const EditorView& MoveRowsTo(int current, std::vector<int> rows, int place);

    // Sections: an item and the items after it that are indented deeper. Each command acts
    // on the section of the row given and is one step.
    // The rows of row's section: [row, end).
    int SectionEnd(int row) const;
    // The section goes past the previous (next) section of the same depth; nothing happens
    // where a shallower item or the end of the list comes first.
    const EditorView& MoveSectionUp(int row);
    const EditorView& MoveSectionDown(int row);
    // Every item of the section one indent step more (less); less only while its first item
    // has a step to lose.
    const EditorView& IndentSection(int row);
    const EditorView& OutdentSection(int row);
    // The section dropped before the row before, as DragRows drops rows; a drop inside the
    // section itself changes nothing.
    const EditorView& DragSection(int row, int before);

    // Every link whose file is there in other letter case (LinkState::CaseDiffers) names it in
    // its own letters, in one step; a name the menu's encoding cannot hold stays as it was.
    const EditorView& MendLetterCase();

    // The clipboard. Copy gives the chosen items as lines of the menu's script, in UTF-8
    // (ClipboardText.h); it changes nothing. Cut gives them too and deletes them, one step.
    std::string CopyRows(int current, std::vector<int> rows) const;
    std::string CutRows(int current, std::vector<int> rows);
    // What a paste did: how many items went in and how many did not fit, or why nothing did.
    struct PasteResult {
        int pasted = 0;
        int leftOut = 0;
        // Empty unless the paste was refused (UTF-8).
        std::string refusal;
    };
    // The items of a text (ClipboardText.h) inserted after row (at the top without one), in
    // the menu's encoding, as one step; they become the chosen rows. A text the encoding
    // cannot hold is refused whole, as typing it is, and the menu stays as it was. The items
    // stop at MaxItems. A pasted item keeps its mark only while the menu has none.
    PasteResult Paste(int row, std::string_view utf8);

    // Typing into the link field paused: the note under it tells again what the link names,
    // as it now reads (it is not looked up at every key). Changes nothing, not even where the
    // typing's undo step ends.
    const EditorView& LinkTypingPaused();

    // Every link checked against the site folder, for the report window (LinkReport.h).
    LinkReport CheckLinks() const;
    // The drop-downs of the page at path, for an import (HtmlPages.h).
    static std::vector<PageSelect> PageSelects(
        const std::string& path, const ReadProgress& progress = {})
    {
        return ReadPageSelects(path, progress);
    }

    // The link picker confirmed file: the link field gets its link below the site folder.
    // False, changing nothing, when the file does not lie below it.
    bool PickLink(int row, const std::string& file);
    // What the link picker starts with.
    std::string PickerStartName() const;
    // The link field's text as the file system sees it.
    std::string LinkFieldText() const;
    // The rows whose caption as shown or link holds text (UTF-8), letter case aside.
    std::vector<int> Find(std::string_view utf8) const
    {
        return FindItems(m_menu.Tables(), m_menu.Count(), m_menu.Format().encoding, utf8);
    }

    // The menu commands. Open and Restore read the whole file before the menu changes: a read
    // that fails or is cancelled throws and leaves everything as it was. A menu with changes
    // nobody saved that Open, New, Restore or Import replace is kept among the kept menus
    // first, and the kept line says so. Save keeps the bytes of another file it replaces (any
    // but the menu's own) the same way.
    const EditorView& New();
    ScriptReadResult Open(const std::string& path, const ReadProgress& progress = {});
    void Save(const std::string& path);
    ScriptReadResult Restore(const KeptMenu& kept, const ReadProgress& progress = {});
    // One step; refused, changing nothing, with the first item the encoding cannot hold.
    std::optional<Unwritable> ChangeEncoding(MenuEncoding encoding);
    const EditorView& Undo();
    const EditorView& Redo();

    // --- The site's pages, a page's drop-down and the preview ---
    // The pages of the site folder that no item links to, with their titles (SitePages.h).
    std::vector<SitePage> UnlistedPages(const SiteProgress& progress = {}) const;
    // The pages become items after row (at the end without a row), their titles (or file
    // names) as captions and their paths as links, as one step; as many as there is room for.
    PagesAdded AddPages(int row, const std::vector<SitePage>& pages);
    // The menu becomes the select's options, as one step as Open is; a menu never saved.
    ImportedMenu Import(const PageSelect& select);
    // Writes the preview of the menu as it stands below tempDir (SitePreview.h): the page.
    std::string Preview(const std::string& tempDir) const;

    // A menu that is new as a whole (just read, or put in by a test) is shown: the sample
    // shows the pre-selected caption, or nothing. Not a step.
    const EditorView& ShowWholeMenu();

    // At close: a menu with changes nobody saved is kept among the kept menus. What the user
    // must be told of where it went, when that is not with the others (UTF-8); else empty.
    std::string KeepIfModified();

private:
    // The view with what follows from the menu, its history and its file brought up to date:
    // what every command answers with.
    const EditorView& Answer();

    // What a save would write, told apart cheaply enough to ask after every key: a hash of each
    // item's texts, kept up to date as the menu changes, so that only a changed item is hashed
    // again (hashing the whole menu's text took a second with a 50 MB caption), and what is
    // written around the items.
    struct Fingerprint {
        std::vector<std::size_t> items;
        int selectedNo = 0;
        ScriptFormat format;
        bool operator==(const Fingerprint&) const = default;
    };
    Fingerprint FingerprintNow() const;
    std::size_t ItemHash(int row) const;
    void MenuChanging(const MenuChange&) override { }
    void MenuChanged(const MenuChange& change) override;

    // The field's caption, indented or outdented by change, stored in the item at row.
    const EditorView& Reindent(int row, std::string (*change)(std::string_view, MenuEncoding));
    // Typing into the caption field or the link field, whose text is now utf8.
    const EditorView& Typed(bool caption, int row, std::string_view utf8);
    bool HasRow(int row) const { return row >= 0 && row < m_menu.Count(); }
    // row becomes the current row and the only chosen one (none for -1).
    void SetCurrent(int row);
    // row becomes the current row; the chosen rows stay while it is among them.
    void KeepCurrent(int row);
    // Valid rows, ascending, each once; current among them, or the first of them.
    std::vector<int> Chosen(int& current, std::vector<int> rows) const;
    void DeleteOne(int row);
    // Each item of rows one indent step more or less; false when the current row's field holds
    // text the encoding refused, which leaves everything as it was.
    bool IndentEach(const std::vector<int>& rows, bool more);
    // The rows dropped before the row before; current follows its item.
    void DropRows(int current, const std::vector<int>& rows, int before);
    // The fields show the item at row, and the note what its link names.
    void FillFields(int row);
    void CheckLink();
    // The fields' texts are bytes of the encoding they were filled in; when a whole menu of
    // another encoding comes in (a file, a new menu, undo or redo of either, a switch), they
    // follow it, and a text it cannot hold stays in its field as refused.
    void FieldsFollowEncoding();
    void ShowPreselectedInSample();
    void Refuse(bool caption);
    // Takes the typed text of a field that the encoding could not hold, once it can.
    void RetakeRefused(int row);
    // The fields take the whole of a caption they show in part, before its row goes: they
    // keep showing a removed item, and an item made from them takes all of it.
    void TakeCaptionWhole();
    // The fields show caption, in part when it is longer than they hold.
    void ShowCaptionInFields(const std::string& caption);
    void StoreCaption(int row, std::string caption);
    ScriptReadResult ReadWhole(const std::string& path, const ReadProgress& progress);
    // The menu as it stands, kept when it has changes nobody saved: it is about to be
    // replaced. Nothing when there was nothing to keep.
    std::optional<KeptMenu> KeepReplaced();
    // The kept line tells how many menus are kept, or said when there is news.
    void UpdateKeptLine(std::string said = {});

    Menu m_menu;
    std::unique_ptr<MenuHistory> m_history;
    KeptMenus m_kept;
    EditorView m_view;
    MenuEncoding m_fieldsEncoding = MenuEncoding::Windows1251;
    const std::string m_startFolder;
    std::string m_site;
    std::string m_fileName;
    // The hashes of the items as they are now, by row.
    std::vector<std::size_t> m_itemHashes;
    // The menu as last opened or saved; nothing for a restored menu, which is never saved.
    std::optional<Fingerprint> m_saved;
};

} // namespace zorvik
