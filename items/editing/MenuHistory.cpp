#include "MenuHistory.h"

#include <utility>
#include <vector>

namespace zorvik {

using Kind = MenuChange::Kind;

// One change of the menu and what it takes to make it again in either direction. The marks
// are kept whole rather than worked out again: the tables' rules move the mark on inserting
// and removing, and going back must land on the very number it was.
struct MenuHistory::Delta {
    MenuChange change;
    int markBefore = 0;
    int markAfter = 0;
    // The texts the menu does not hold in the direction it is in: an inserted item's while it
    // is undone, a removed item's while it is removed, the other caption or link of a
    // changed one.
    std::string caption;
    std::string link;
    // What the slots past the last item held before an insertion wrote its item there, while
    // it is done: taking the item out gives them back, so that undo leaves the tables exactly
    // as they were (a removal leaves those slots as they are).
    std::string spareCaption;
    std::string spareLink;
    // The other whole menu of a Reset.
    std::unique_ptr<ItemTables> tables;
    int count = 0;
    ScriptFormat format;
};

struct MenuHistory::Step {
    std::vector<Delta> deltas;
    MenuView before;
    MenuView after;
    // Typing with the same key may still join it.
    bool open = false;
    bool typing = false;
    TypingKey key;
    std::size_t bytes = 0;
};

namespace {

std::size_t TextBytes(const ItemTables& tables)
{
    std::size_t bytes = sizeof(ItemTables);
    for (const std::string& caption : tables.Captions)
        bytes += caption.size();
    for (const std::string& link : tables.Links)
        bytes += link.size();
    return bytes;
}

// Keeps the history's own changes of the menu out of its record, however they end.
class Replaying {
public:
    explicit Replaying(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~Replaying() { m_flag = false; }
    Replaying(const Replaying&) = delete;
    Replaying& operator=(const Replaying&) = delete;

private:
    bool& m_flag;
};

} // namespace

MenuHistory::MenuHistory(Menu& menu, std::size_t byteLimit)
    : m_menu(menu)
    , m_byteLimit(byteLimit)
{
    m_menu.AddListener(*this);
}

MenuHistory::~MenuHistory()
{
    m_menu.RemoveListener(*this);
}

MenuHistory::Command::Command(MenuHistory& history)
    : m_history(history)
{
    if (m_history.m_commandDepth++ == 0) {
        m_history.Seal();
        m_history.m_commandStep = nullptr;
    }
}

MenuHistory::Command::~Command()
{
    if (--m_history.m_commandDepth == 0)
        m_history.m_commandStep = nullptr;
}

MenuHistory::Typing::Typing(MenuHistory& history, TypingKey key)
    : m_history(history)
    , m_outermost(history.m_commandDepth == 0 && !history.m_typing)
{
    if (!m_outermost)
        return;
    m_history.m_typing = true;
    m_history.m_typingKey = key;
}

MenuHistory::Typing::~Typing()
{
    if (m_outermost)
        m_history.m_typing = false;
}

void MenuHistory::Seal()
{
    if (m_done > 0)
        m_steps[m_done - 1]->open = false;
}

void MenuHistory::Clear()
{
    m_steps.clear();
    m_done = 0;
    m_bytes = 0;
    Tell();
}

MenuHistory::Step& MenuHistory::StepFor()
{
    if (m_commandDepth > 0 && m_commandStep)
        return *m_commandStep;
    if (m_commandDepth == 0 && m_typing && m_done > 0 && m_done == m_steps.size()) {
        Step& top = *m_steps[m_done - 1];
        if (top.open && top.typing && top.key == m_typingKey)
            return top;
    }
    auto step = std::make_unique<Step>();
    if (CaptureView)
        step->before = CaptureView();
    if (m_commandDepth == 0 && m_typing) {
        step->typing = true;
        step->key = m_typingKey;
        step->open = true;
    }
    DropRedo();
    Seal();
    m_steps.push_back(std::move(step));
    ++m_done;
    Step& added = *m_steps.back();
    if (m_commandDepth > 0)
        m_commandStep = &added;
    return added;
}

void MenuHistory::Record(Step& step, const MenuChange& change)
{
    const ItemTables& tables = m_menu.Tables();
    const int p = change.first;
    // Typing changes one text again and again: the step keeps the text from before the first
    // key, and what the last key left is in the menu.
    if ((change.kind == Kind::Caption || change.kind == Kind::Link) && !step.deltas.empty()
        && step.deltas.back().change.kind == change.kind && step.deltas.back().change.first == p)
        return;
    Delta delta;
    delta.change = change;
    delta.markBefore = tables.SelectedNo;
    switch (change.kind) {
    case Kind::Removed:
        KeepItemTexts(delta);
        break;
    case Kind::Caption:
        delta.caption = tables.Captions[std::size_t(p)];
        break;
    case Kind::Link:
        delta.link = tables.Links[std::size_t(p) + 1];
        break;
    case Kind::Reset:
        delta.tables = std::make_unique<ItemTables>(tables);
        delta.count = m_menu.Count();
        delta.format = m_menu.Format();
        break;
    case Kind::Inserted:
        KeepSpareSlots(delta);
        break;
    case Kind::Moved:
    case Kind::Mark:
        break;
    }
    step.deltas.push_back(std::move(delta));
}

void MenuHistory::MenuChanging(const MenuChange& change)
{
    m_recording = nullptr;
    if (m_replaying)
        return;
    Step& step = StepFor();
    Record(step, change);
    m_recording = &step;
}

void MenuHistory::MenuChanged(const MenuChange&)
{
    Step* step = std::exchange(m_recording, nullptr);
    if (!step)
        return;
    step->deltas.back().markAfter = m_menu.Tables().SelectedNo;
    Recount(*step);
    Trim();
    Tell();
}

// The texts of the item at the delta's position, kept in the delta.
void MenuHistory::KeepItemTexts(Delta& delta) const
{
    const ItemTables& tables = m_menu.Tables();
    const auto p = std::size_t(delta.change.first);
    delta.caption = tables.Captions[p];
    delta.link = tables.Links[p + 1];
}

// The slots just past the last item, which an insertion is about to write.
void MenuHistory::KeepSpareSlots(Delta& delta) const
{
    const ItemTables& tables = m_menu.Tables();
    const int count = m_menu.Count();
    if (count >= MaxItems)
        return;
    delta.spareCaption = tables.Captions[std::size_t(count)];
    delta.spareLink = tables.Links[std::size_t(count) + 1];
}

// The item at the delta's position leaves the menu, its texts kept in the delta. An inserted
// one gives the slots it took back what they held.
void MenuHistory::TakeItem(Delta& delta)
{
    KeepItemTexts(delta);
    if (delta.change.kind == Kind::Inserted)
        m_menu.Remove(delta.change.first + 1, std::exchange(delta.spareCaption, {}),
            std::exchange(delta.spareLink, {}));
    else
        m_menu.Remove(delta.change.first + 1);
}

// The item the delta holds comes back at its position.
void MenuHistory::PutItemBack(Delta& delta)
{
    if (delta.change.kind == Kind::Inserted)
        KeepSpareSlots(delta);
    m_menu.Insert(
        delta.change.first + 1, std::exchange(delta.caption, {}), std::exchange(delta.link, {}));
}

void MenuHistory::UndoDelta(Delta& delta)
{
    const int p = delta.change.first;
    switch (delta.change.kind) {
    case Kind::Inserted:
        TakeItem(delta);
        break;
    case Kind::Removed:
        PutItemBack(delta);
        break;
    case Kind::Moved:
        m_menu.Move(delta.change.to, p);
        break;
    case Kind::Caption:
    case Kind::Link:
    case Kind::Reset:
        RedoDelta(delta);
        return;
    case Kind::Mark:
        break;
    }
    m_menu.SetSelectedNo(delta.markBefore);
}

// Texts and whole menus are exchanged with what the menu holds, which makes their redo and
// their undo the same.
void MenuHistory::RedoDelta(Delta& delta)
{
    const ItemTables& tables = m_menu.Tables();
    const int p = delta.change.first;
    switch (delta.change.kind) {
    case Kind::Inserted:
        PutItemBack(delta);
        break;
    case Kind::Removed:
        TakeItem(delta);
        break;
    case Kind::Moved:
        m_menu.Move(p, delta.change.to);
        break;
    case Kind::Caption: {
        std::string other = tables.Captions[std::size_t(p)];
        m_menu.SetCaption(p, std::move(delta.caption));
        delta.caption = std::move(other);
        return;
    }
    case Kind::Link: {
        std::string other = tables.Links[std::size_t(p) + 1];
        m_menu.SetLink(p + 1, std::move(delta.link));
        delta.link = std::move(other);
        return;
    }
    case Kind::Reset:
        m_menu.Exchange(*delta.tables, delta.count, delta.format);
        return;
    case Kind::Mark:
        break;
    }
    m_menu.SetSelectedNo(delta.markAfter);
}

void MenuHistory::Undo()
{
    Seal();
    if (!CanUndo())
        return;
    Step& step = *m_steps[m_done - 1];
    if (CaptureView)
        step.after = CaptureView();
    {
        const Replaying replaying(m_replaying);
        for (auto delta = step.deltas.rbegin(); delta != step.deltas.rend(); ++delta)
            UndoDelta(*delta);
        --m_done;
        if (RestoreView)
            RestoreView(step.before);
    }
    Recount(step);
    Trim();
    Tell();
}

void MenuHistory::Redo()
{
    Seal();
    if (!CanRedo())
        return;
    Step& step = *m_steps[m_done];
    {
        const Replaying replaying(m_replaying);
        for (Delta& delta : step.deltas)
            RedoDelta(delta);
        ++m_done;
        if (RestoreView)
            RestoreView(step.after);
    }
    Recount(step);
    Trim();
    Tell();
}

void MenuHistory::Recount(Step& step)
{
    std::size_t bytes = sizeof(Step) + step.before.sample.size() + step.after.sample.size();
    for (const Delta& delta : step.deltas) {
        bytes += sizeof(Delta) + delta.caption.size() + delta.link.size()
            + delta.spareCaption.size() + delta.spareLink.size();
        if (delta.tables)
            bytes += TextBytes(*delta.tables);
    }
    m_bytes = m_bytes - step.bytes + bytes;
    step.bytes = bytes;
}

void MenuHistory::DropRedo()
{
    while (m_steps.size() > m_done) {
        m_bytes -= m_steps.back()->bytes;
        m_steps.pop_back();
    }
}

void MenuHistory::Trim()
{
    // The step nearest to the menu as it is stays; the oldest done steps go first, then the
    // redo steps furthest away.
    while (m_bytes > m_byteLimit && m_steps.size() > 1) {
        if (m_done > 1) {
            m_bytes -= m_steps.front()->bytes;
            m_steps.pop_front();
            --m_done;
        } else {
            m_bytes -= m_steps.back()->bytes;
            m_steps.pop_back();
        }
    }
}

void MenuHistory::Tell()
{
    if (Changed)
        Changed();
}

} // namespace zorvik
