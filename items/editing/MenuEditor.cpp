#include "MenuEditor.h"
#include "MenuRows.h"
#include "Notes.h"

#include "LineReader.h"
#include "SafeSave.h"

#include "SitePreview.h"
#include "platform/Platform.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace zorvik {

namespace {

using Command = MenuHistory::Command;
using Typing = MenuHistory::Typing;

// The typing keys: which field is typed into.
enum TypedField { CaptionTyped, LinkTyped };

std::string RefusalText(std::string_view utf8, bool caption)
{
    const std::optional<char32_t> character = FirstCharacterOutsideCp1251(utf8);
    return "Знак " + DescribeCharacter(character.value_or(U'?'))
        + " нельзя записать в Windows-1251: " + (caption ? "название" : "ссылка")
        + " не изменено. Его сохранит Кодировка → UTF-8 (меню «Файл»).";
}

// A text of the fields in another encoding; nothing when that one cannot hold it.
std::optional<std::string> Reencoded(const std::string& text, MenuEncoding from, MenuEncoding to)
{
    if (from == to)
        return text;
    return MenuTextFromUtf8(MenuTextToUtf8(text, from), to);
}

// The file named from the folder the program was started in, which the site folder never
// moves.
std::string Absolute(const std::string& path, const std::string& startFolder)
{
    return path.empty() || platform::PathOf(path).is_absolute() ? path
                                                                : JoinSitePath(startFolder, path);
}

} // namespace

MenuEditor::MenuEditor(KeptMenus kept, std::string startFolder)
    : m_history(std::make_unique<MenuHistory>(m_menu))
    , m_kept(std::move(kept))
    , m_startFolder(startFolder.empty() ? CurrentDirectory() : std::move(startFolder))
    , m_site(m_startFolder)
{
    m_menu.AddListener(*this);
    m_saved = FingerprintNow();
    UpdateKeptLine();
    m_history->CaptureView = [this] {
        return MenuView { m_view.currentRow, {}, m_view.selectedRows };
    };
    m_history->RestoreView = [this](const MenuView& view) {
        FieldsFollowEncoding();
        SetCurrent(HasRow(view.currentRow) ? view.currentRow : -1);
        if (view.selectedRows.size() > 1)
            m_view.selectedRows = Chosen(m_view.currentRow, view.selectedRows);
        if (m_view.currentRow >= 0)
            FillFields(m_view.currentRow);
        ShowWholeMenu();
    };
}

MenuEditor::~MenuEditor()
{
    m_menu.RemoveListener(*this);
}

std::size_t MenuEditor::ItemHash(int row) const
{
    const std::hash<std::string> hash;
    const std::size_t p = std::size_t(row);
    const std::size_t caption = hash(m_menu.Tables().Captions[p]);
    return caption ^ (hash(m_menu.Tables().Links[p + 1]) + 0x9e3779b97f4a7c15 + (caption << 6));
}

MenuEditor::Fingerprint MenuEditor::FingerprintNow() const
{
    const int selected = m_menu.Tables().SelectedNo;
    return { m_itemHashes, selected >= 1 && selected <= m_menu.Count() ? selected : 0,
        m_menu.Format() };
}

void MenuEditor::MenuChanged(const MenuChange& change)
{
    using Kind = MenuChange::Kind;
    const auto at = m_itemHashes.begin() + change.first;
    switch (change.kind) {
    case Kind::Inserted:
        m_itemHashes.insert(at, ItemHash(change.first));
        break;
    case Kind::Removed:
        m_itemHashes.erase(at);
        break;
    case Kind::Moved:
        if (change.to > change.first)
            std::rotate(at, at + 1, m_itemHashes.begin() + change.to + 1);
        else
            std::rotate(m_itemHashes.begin() + change.to, at, at + 1);
        break;
    case Kind::Caption:
    case Kind::Link:
        *at = ItemHash(change.first);
        break;
    case Kind::Mark:
        break;
    case Kind::Reset:
        m_itemHashes.clear();
        for (int row = 0; row < m_menu.Count(); ++row)
            m_itemHashes.push_back(ItemHash(row));
        break;
    }
}

void MenuEditor::SetDirectory(const std::string& value)
{
    m_site = EnterDirectory(m_site, value);
}

bool MenuEditor::Modified() const
{
    return !m_saved || FingerprintNow() != *m_saved;
}

// --- Item commands ---------------------------------------------------------------------

const EditorView& MenuEditor::ChooseRow(int row)
{
    const Command command(*m_history);
    if (!HasRow(row))
        return Answer();
    SetCurrent(row);
    FillFields(row);
    return Answer();
}

const EditorView& MenuEditor::TypeCaption(int row, std::string_view utf8)
{
    return Typed(true, row, utf8);
}

const EditorView& MenuEditor::TypeLink(int row, std::string_view utf8)
{
    return Typed(false, row, utf8);
}

const EditorView& MenuEditor::Typed(bool caption, int row, std::string_view utf8)
{
    const Typing typing(*m_history, { caption ? CaptionTyped : LinkTyped, row });
    KeepCurrent(HasRow(row) ? row : -1);
    ItemFields& fields = m_view.fields;
    // A field that shows only a caption's beginning takes no typing: what it holds would cut
    // the caption short.
    if (caption && fields.captionCut)
        return Answer();
    std::optional<std::string>& refused = caption ? fields.refusedCaption : fields.refusedLink;
    std::optional<std::string> text = MenuTextFromUtf8(utf8, m_menu.Format().encoding);
    if (!text) {
        // The item keeps what it held before the character came; the field keeps the text.
        refused = std::string(utf8);
        Refuse(caption);
        return Answer();
    }
    const bool wasRefused = refused.has_value();
    refused.reset();
    (caption ? fields.captionRefusal : fields.linkRefusal).clear();
    (caption ? fields.caption : fields.link) = *text;
    if (m_view.currentRow >= 0 && caption) {
        m_menu.SetCaption(row, std::move(*text));
        if (row + 1 == m_menu.Tables().SelectedNo)
            m_view.sampleRow = row;
    } else if (m_view.currentRow >= 0) {
        m_menu.SetLink(row + 1, std::move(*text));
    }
    // No check while typing: the note keeps what it said, unless it spoke of this field's
    // refused text.
    if (wasRefused)
        CheckLink();
    return Answer();
}

const EditorView& MenuEditor::Tick(int row)
{
    const Command command(*m_history);
    // Unticking ticks again: the mark moves by ticking another item and is never taken off,
    // except with no current row (after a deletion), where it leaves every item.
    KeepCurrent(HasRow(row) ? row : -1);
    m_view.fields.ticked = true;
    m_menu.SetSelectedNo(m_view.currentRow + 1);
    m_view.sampleRow = m_view.currentRow;
    return Answer();
}

const EditorView& MenuEditor::ChooseInSample(int entry)
{
    const Command command(*m_history);
    if (!HasRow(entry))
        return Answer();
    SetCurrent(entry);
    m_view.sampleRow = entry;
    // The fields must show the row they now edit: left showing the item chosen before, the
    // next key in the caption field wrote that item's text over this one.
    FillFields(entry);
    return Answer();
}

const EditorView& MenuEditor::MoveUp(int row)
{
    const Command command(*m_history);
    if (!HasRow(row) || row < 1)
        return Answer();
    m_menu.Swap(row - 1);
    SetCurrent(row - 1);
    ShowPreselectedInSample();
    return Answer();
}

const EditorView& MenuEditor::MoveDown(int row)
{
    const Command command(*m_history);
    if (!HasRow(row) || row >= m_menu.Count() - 1)
        return Answer();
    m_menu.Swap(row);
    SetCurrent(row + 1);
    ShowPreselectedInSample();
    return Answer();
}

const EditorView& MenuEditor::Drag(int from, int to)
{
    const Command command(*m_history);
    if (from == to || !HasRow(from) || !HasRow(to))
        return Answer();
    // One move that ends where the steps of the move buttons would.
    m_menu.Move(from, to);
    SetCurrent(to);
    ShowPreselectedInSample();
    FillFields(to);
    return Answer();
}

const EditorView& MenuEditor::AddAbove(int row)
{
    const Command command(*m_history);
    if (m_menu.Count() == 0) {
        // The first item of an empty list is made from what the fields hold, and is the
        // pre-selected one; no row becomes current.
        ItemFields& fields = m_view.fields;
        if (fields.refusedLink)
            Refuse(false);
        if (fields.refusedCaption)
            Refuse(true);
        if (fields.refusedCaption || fields.refusedLink)
            return Answer();
        m_menu.Insert(1, fields.caption, fields.link);
        m_menu.SetSelectedNo(1);
        SetCurrent(-1);
        ShowPreselectedInSample();
        return Answer();
    }
    // Above the current row only while that row is at most at position 998, below it only
    // while it is at most at 997: one rule for both, the new item itself lands at row 998 at
    // most and never in the last slot; the tables refuse anything past their last slot too.
    const int k = HasRow(row) ? row + 1 : 0;
    if (k < 1 || k > MaxItems - 1 || !m_menu.Insert(k))
        return Answer();
    SetCurrent(k);
    ShowWholeMenu();
    return Answer();
}

const EditorView& MenuEditor::AddBelow(int row)
{
    if (m_menu.Count() == 0)
        return AddAbove(row);
    const Command command(*m_history);
    const int p = HasRow(row) ? row : -1;
    const int a = p < 0 ? 1 : p + 2;
    if (a > MaxItems - 1 || !m_menu.Insert(a))
        return Answer();
    // The chosen row stays chosen; without one, none is current either, so that the arrow
    // keys start from the top.
    SetCurrent(p);
    ShowWholeMenu();
    return Answer();
}

const EditorView& MenuEditor::Delete(int row)
{
    const Command command(*m_history);
    if (HasRow(row))
        DeleteOne(row);
    return Answer();
}

void MenuEditor::DeleteOne(int row)
{
    TakeCaptionWhole();
    const int n = row + 1;
    const bool wasPreselected = m_menu.Tables().SelectedNo == n;
    m_menu.Remove(n);
    // The fields keep showing the removed item, and edits in them go nowhere, until another
    // row is chosen.
    SetCurrent(-1);
    if (wasPreselected) {
        // The mark has passed to the item that took the removed one's place, or to the one
        // before it when the last item went; with no items left there is nothing to show.
        m_view.sampleRow = -1;
        ShowPreselectedInSample();
    } else if (m_view.sampleRow == row) {
        m_view.sampleRow = -1;
    } else if (m_view.sampleRow > row) {
        --m_view.sampleRow;
    }
}

const EditorView& MenuEditor::Indent(int row)
{
    return Reindent(row, AddIndent);
}

const EditorView& MenuEditor::Outdent(int row)
{
    return Reindent(row, RemoveIndent);
}

const EditorView& MenuEditor::Reindent(
    int row, std::string (*change)(std::string_view, MenuEncoding))
{
    const Command command(*m_history);
    if (!HasRow(row))
        return Answer();
    // The caption the field holds is the one indented: a text the encoding refused is not.
    if (m_view.fields.refusedCaption) {
        Refuse(true);
        return Answer();
    }
    const ItemFields& fields = m_view.fields;
    const std::string& from
        = fields.captionCut ? m_menu.Tables().Captions[std::size_t(row)] : fields.caption;
    std::string caption = change(from, m_menu.Format().encoding);
    if (caption != from)
        StoreCaption(row, std::move(caption));
    return Answer();
}

bool MenuEditor::PickLink(int row, const std::string& file)
{
    const Command command(*m_history);
    KeepCurrent(HasRow(row) ? row : -1);
    const std::optional<std::string> relative = RelativeLink(m_site, file);
    if (!relative)
        return false;
    ItemFields& fields = m_view.fields;
    ++m_view.fieldsFilled;
    if (std::optional<std::string> link = MenuTextFromUtf8(*relative, m_menu.Format().encoding)) {
        fields.link = *link;
        fields.refusedLink.reset();
        fields.linkRefusal.clear();
        if (m_view.currentRow >= 0)
            m_menu.SetLink(row + 1, std::move(*link));
    } else {
        fields.refusedLink = *relative;
    }
    CheckLink();
    if (fields.refusedLink)
        Refuse(false);
    return true;
}

const EditorView& MenuEditor::LinkTypingPaused()
{
    // Why a typed text was refused stays until the text changes.
    if (!m_view.note.refusal)
        CheckLink();
    return Answer();
}

std::string MenuEditor::PickerStartName() const
{
    return zorvik::PickerStartName(m_site, LinkFieldText());
}

std::string MenuEditor::LinkFieldText() const
{
    // The link as it will be saved, so the check is about the same file a page will ask for;
    // text the menu cannot hold is not saved at all, and is checked as it stands.
    const ItemFields& fields = m_view.fields;
    return fields.refusedLink ? *fields.refusedLink
                              : MenuTextToUtf8(fields.link, m_menu.Format().encoding);
}

// --- Menu commands ---------------------------------------------------------------------

const EditorView& MenuEditor::New()
{
    const Command command(*m_history);
    KeepReplaced();
    TakeCaptionWhole();
    // A menu that is new already stays as it is: no step that takes back nothing.
    if (m_menu.Count() > 0 || !(m_menu.Format() == ScriptFormat {}))
        m_menu.Clear();
    FieldsFollowEncoding();
    SetCurrent(-1);
    m_view.sampleRow = -1;
    m_fileName.clear();
    m_saved = FingerprintNow();
    return Answer();
}

ScriptReadResult MenuEditor::ReadWhole(const std::string& path, const ReadProgress& progress)
{
    // Taken before the read: when it fails, the fields lose nothing either.
    TakeCaptionWhole();
    ScriptReadResult read = m_menu.Read(path, progress);
    FieldsFollowEncoding();
    // No row is current, and the fields show what they showed.
    SetCurrent(-1);
    ShowWholeMenu();
    return read;
}

namespace {

// A read that replaces the menu, with the menu it replaces kept first: should the read fail,
// the menu stays, and so its copy goes again.
template <class Read>
ScriptReadResult ReadOverKept(KeptMenus& kept, const std::optional<KeptMenu>& replaced, Read&& read)
{
    try {
        return read();
    } catch (...) {
        if (replaced)
            kept.Remove(*replaced);
        throw;
    }
}

} // namespace

ScriptReadResult MenuEditor::Open(const std::string& path, const ReadProgress& progress)
{
    const Command command(*m_history);
    std::string file = Absolute(path, m_startFolder);
    const std::optional<KeptMenu> replaced = KeepReplaced();
    ScriptReadResult read
        = ReadOverKept(m_kept, replaced, [&] { return ReadWhole(path, progress); });
    m_fileName = std::move(file);
    m_saved = FingerprintNow();
    return read;
}

void MenuEditor::Save(const std::string& path)
{
    const Command command(*m_history);
    std::string file = Absolute(path, m_startFolder);
    // Of the menu's own texts: with a caption of hundreds of megabytes, a copy of the whole
    // text would double what the window holds.
    const ScriptPieces text = m_menu.Pieces();
    // Another file that the save replaces keeps its bytes, unless they are the ones written:
    // the user may have chosen its name by mistake in the dialog. The menu's own file is what
    // the user edits, and is not kept.
    std::optional<KeptMenu> replaced;
    if (m_fileName.empty() || !SameFile(path, m_fileName))
        if (const std::optional<std::string> old = ReadWholeFile(path);
            old && !SameBytes(*old, text.Pieces())) {
            auto tables = std::make_unique<ItemTables>();
            replaced = m_kept.Keep(*old, file, ParseDropdownScript(*old, *tables).count);
        }
    try {
        SafeSave(path, text.Pieces());
    } catch (...) {
        if (replaced)
            m_kept.Remove(*replaced);
        throw;
    }
    m_fileName = std::move(file);
    m_saved = FingerprintNow();
    // A kept menu is safe once the same bytes are saved; one that holds another menu is still
    // the only copy of that one.
    m_kept.RemoveSame(text.Pieces());
    if (replaced)
        UpdateKeptLine(!replaced->elsewhere.empty() ? replaced->elsewhere
                                                    : "Прежнее содержимое файла «" + m_fileName
                    + "» сохранено среди несохранённых меню: Файл → Восстановить "
                      "несохранённое.");
    else
        UpdateKeptLine();
}

ScriptReadResult MenuEditor::Restore(const KeptMenu& kept, const ReadProgress& progress)
{
    const Command command(*m_history);
    const std::optional<KeptMenu> replaced = KeepReplaced();
    ScriptReadResult read
        = ReadOverKept(m_kept, replaced, [&] { return ReadWhole(kept.path, progress); });
    // Back in the window, the menu is kept again at close if it is still not saved.
    m_kept.Remove(kept);
    m_fileName = kept.origin;
    m_saved.reset();
    if (!replaced)
        UpdateKeptLine();
    return read;
}

std::optional<Unwritable> MenuEditor::ChangeEncoding(MenuEncoding encoding)
{
    const Command command(*m_history);
    if (std::optional<Unwritable> refused = m_menu.Convert(encoding))
        return refused;
    FieldsFollowEncoding();
    if (!HasRow(m_view.currentRow))
        SetCurrent(-1);
    RetakeRefused(m_view.currentRow);
    return std::nullopt;
}

const EditorView& MenuEditor::Undo()
{
    m_history->Undo();
    return Answer();
}

const EditorView& MenuEditor::Redo()
{
    m_history->Redo();
    return Answer();
}

// --- The site's pages, a page's drop-down and the preview ------------------------------

std::vector<SitePage> MenuEditor::UnlistedPages(const SiteProgress& progress) const
{
    return FindUnlistedPages(
        m_menu.Tables(), m_menu.Count(), m_menu.Format().encoding, m_site, progress);
}

namespace {

// A page's path as a link that the link check reads back as that path: the three characters
// that would start an escape, a query or an anchor are escaped, and a quote, which would end
// the value in the page.
std::string LinkOfPath(std::string_view path)
{
    std::string link;
    for (const char c : path) {
        switch (c) {
        case '%':
            link += "%25";
            break;
        case '?':
            link += "%3F";
            break;
        case '#':
            link += "%23";
            break;
        case '"':
            link += "%22";
            break;
        default:
            link.push_back(c);
        }
    }
    return link;
}

} // namespace

PagesAdded MenuEditor::AddPages(int row, const std::vector<SitePage>& pages)
{
    const Command command(*m_history);
    PagesAdded result;
    const MenuEncoding encoding = m_menu.Format().encoding;
    std::vector<std::pair<std::string, std::string>> items;
    items.reserve(pages.size());
    for (const SitePage& page : pages) {
        const std::string caption = CaptionFromText(PageCaption(page));
        const std::string link = LinkOfPath(page.path);
        std::optional<std::string> captionText = MenuTextFromUtf8(caption, encoding);
        std::optional<std::string> linkText = MenuTextFromUtf8(link, encoding);
        if (!captionText || !linkText) {
            // As typing is refused: nothing changes, and the character is named.
            const std::optional<char32_t> character
                = FirstCharacterOutsideCp1251(captionText ? link : caption);
            result.refused = PagesAdded::Refusal { page.path, character.value_or(U'?') };
            return result;
        }
        items.emplace_back(std::move(*captionText), std::move(*linkText));
    }
    // After a row the pages join its section rather than split it: at the row's depth, or
    // one step deeper when the row heads a section (the item after it is deeper).
    int depth = 0;
    if (HasRow(row)) {
        depth = rows::Depth(m_menu, row);
        if (HasRow(row + 1) && rows::Depth(m_menu, row + 1) > depth)
            ++depth;
    }
    std::string indent;
    for (int step = 0; step < depth; ++step)
        indent += IndentUnitOf(encoding);
    int n = HasRow(row) ? row + 2 : m_menu.Count() + 1;
    for (auto& [caption, link] : items) {
        if (!m_menu.Insert(n, indent + caption, std::move(link)))
            break;
        ++result.added;
        ++n;
    }
    result.leftOut = int(items.size()) - result.added;
    if (result.added > 0) {
        m_view.currentRow = n - 2;
        FillFields(m_view.currentRow);
        ShowWholeMenu();
    }
    return result;
}

ImportedMenu MenuEditor::Import(const PageSelect& select)
{
    const Command command(*m_history);
    auto tables = std::make_unique<ItemTables>();
    const ImportedMenu imported = MenuFromSelect(select, *tables);
    KeepReplaced();
    m_menu.Replace(std::move(*tables), imported.count, ScriptFormat { imported.encoding, false });
    m_view.currentRow = -1;
    ShowWholeMenu();
    // A page is no menu file: the menu is new, to be saved somewhere, or kept at close.
    m_fileName.clear();
    m_saved.reset();
    return imported;
}

std::string MenuEditor::Preview(const std::string& tempDir) const
{
    return WritePreview(m_menu.Text(), m_menu.Format().encoding, m_site, tempDir);
}

const EditorView& MenuEditor::ShowWholeMenu()
{
    m_view.sampleRow = -1;
    ShowPreselectedInSample();
    return Answer();
}

std::string MenuEditor::KeepIfModified()
{
    if (!Modified())
        return {};
    return m_kept.Keep(m_menu.Text(), m_fileName, m_menu.Count()).elsewhere;
}

std::optional<KeptMenu> MenuEditor::KeepReplaced()
{
    if (!Modified()) {
        UpdateKeptLine();
        return std::nullopt;
    }
    KeptMenu kept = m_kept.Keep(m_menu.Text(), m_fileName, m_menu.Count());
    if (!kept.elsewhere.empty()) {
        UpdateKeptLine(kept.elsewhere);
        return kept;
    }
    const std::size_t slash = m_fileName.rfind('/');
    const std::string name
        = m_fileName.empty() ? std::string() : " «" + m_fileName.substr(slash + 1) + "»";
    UpdateKeptLine("Прежнее меню" + name
        + " с несохранёнными изменениями сохранено: Файл → Восстановить несохранённое.");
    return kept;
}

void MenuEditor::UpdateKeptLine(std::string said)
{
    const std::size_t kept = m_kept.List().size();
    if (said.empty() && kept > 0)
        said = "Несохранённых меню: " + std::to_string(kept)
            + " — Файл → Восстановить несохранённое";
    m_view.keptLine = std::move(said);
    m_view.keptMenus = kept;
}

LinkReport MenuEditor::CheckLinks() const
{
    return CheckAllLinks(m_menu.Tables(), m_menu.Count(), m_site, m_menu.Format().encoding);
}

const EditorView& MenuEditor::Answer()
{
    m_view.encoding = m_menu.Format().encoding;
    m_view.itemCount = m_menu.Count();
    m_view.canUndo = m_history->CanUndo();
    m_view.canRedo = m_history->CanRedo();
    m_view.fileName = m_fileName;
    m_view.modified = Modified();
    return m_view;
}

// --- Helpers ---------------------------------------------------------------------------

void MenuEditor::SetCurrent(int row)
{
    m_view.currentRow = row;
    m_view.selectedRows.clear();
    if (row >= 0)
        m_view.selectedRows.push_back(row);
    // Without a row, a caption the fields showed in part (TakeCaptionWhole not called) is just
    // the text they hold, which an item made from them takes: it can be typed into.
    if (row < 0 && std::exchange(m_view.fields.captionCut, false))
        ++m_view.fieldsFilled;
}

void MenuEditor::TakeCaptionWhole()
{
    ItemFields& fields = m_view.fields;
    if (!fields.captionCut || !HasRow(m_view.currentRow))
        return;
    fields.caption = m_menu.Tables().Captions[std::size_t(m_view.currentRow)];
    fields.captionCut = false;
    ++m_view.fieldsFilled;
}

void MenuEditor::KeepCurrent(int row)
{
    const std::vector<int>& rows = m_view.selectedRows;
    if (row < 0 || std::find(rows.begin(), rows.end(), row) == rows.end())
        SetCurrent(row);
    else
        m_view.currentRow = row;
}

void MenuEditor::FillFields(int row)
{
    const ItemTables& tables = m_menu.Tables();
    ItemFields& fields = m_view.fields;
    ShowCaptionInFields(tables.Captions[std::size_t(row)]);
    fields.link = tables.Links[std::size_t(row) + 1];
    fields.refusedCaption.reset();
    fields.refusedLink.reset();
    fields.captionRefusal.clear();
    fields.linkRefusal.clear();
    fields.ticked = row + 1 == tables.SelectedNo;
    m_fieldsEncoding = m_menu.Format().encoding;
    ++m_view.fieldsFilled;
    CheckLink();
}

void MenuEditor::FieldsFollowEncoding()
{
    const MenuEncoding to = m_menu.Format().encoding;
    if (to == m_fieldsEncoding)
        return;
    ItemFields& fields = m_view.fields;
    for (auto [text, refused, isCaption] :
        { std::tuple(&fields.caption, &fields.refusedCaption, true),
            std::tuple(&fields.link, &fields.refusedLink, false) }) {
        if (*refused)
            continue;
        if (std::optional<std::string> converted = Reencoded(*text, m_fieldsEncoding, to))
            *text = std::move(*converted);
        else
            *refused = MenuTextToUtf8(*text, m_fieldsEncoding);
        (isCaption ? fields.captionRefusal : fields.linkRefusal).clear();
    }
    m_fieldsEncoding = to;
    ++m_view.fieldsFilled;
}

void MenuEditor::CheckLink()
{
    const LinkStatus status = zorvik::CheckLink(m_site, LinkFieldText());
    m_view.note = { StatusLine(status), status.state, false };
}

void MenuEditor::ShowPreselectedInSample()
{
    const int selected = m_menu.Tables().SelectedNo;
    if (selected >= 1 && selected <= m_menu.Count())
        m_view.sampleRow = selected - 1;
}

void MenuEditor::Refuse(bool caption)
{
    ItemFields& fields = m_view.fields;
    const std::string& text = caption ? *fields.refusedCaption : *fields.refusedLink;
    std::string note = RefusalText(text, caption);
    (caption ? fields.captionRefusal : fields.linkRefusal) = note;
    m_view.note = { std::move(note), LinkState::NoLink, true };
}

void MenuEditor::RetakeRefused(int row)
{
    ItemFields& fields = m_view.fields;
    const MenuEncoding encoding = m_menu.Format().encoding;
    bool taken = false;
    if (fields.refusedCaption) {
        if (std::optional<std::string> caption
            = MenuTextFromUtf8(*fields.refusedCaption, encoding)) {
            fields.refusedCaption.reset();
            fields.captionRefusal.clear();
            fields.caption = *caption;
            if (HasRow(row))
                m_menu.SetCaption(row, std::move(*caption));
            taken = true;
        }
    }
    if (fields.refusedLink) {
        if (std::optional<std::string> link = MenuTextFromUtf8(*fields.refusedLink, encoding)) {
            fields.refusedLink.reset();
            fields.linkRefusal.clear();
            fields.link = *link;
            if (HasRow(row))
                m_menu.SetLink(row + 1, std::move(*link));
            taken = true;
        }
    }
    if (taken)
        CheckLink();
}

void MenuEditor::ShowCaptionInFields(const std::string& caption)
{
    ItemFields& fields = m_view.fields;
    fields.captionCut = caption.size() > ItemFields::CaptionLimit;
    if (!fields.captionCut) {
        fields.caption = caption;
        fields.captionCutNote.clear();
        return;
    }
    fields.captionCutNote = notes::LongCaption(caption.size());
    std::size_t head = ItemFields::CaptionLimit;
    // Not inside a UTF-8 character: the beginning may become an item of its own.
    if (m_menu.Format().encoding == MenuEncoding::Utf8)
        while (head > 0 && (static_cast<unsigned char>(caption[head]) & 0xC0) == 0x80)
            --head;
    fields.caption.assign(caption, 0, head);
}

void MenuEditor::StoreCaption(int row, std::string caption)
{
    ShowCaptionInFields(caption);
    ++m_view.fieldsFilled;
    m_menu.SetCaption(row, std::move(caption));
    if (row + 1 == m_menu.Tables().SelectedNo)
        m_view.sampleRow = row;
}

} // namespace zorvik
