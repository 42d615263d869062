#pragma once

#include "Menu.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zorvik {

// What the window showed of the menu around a step, so that undo and redo show it again: the
// current row (-1 for none) and the sample's text (UTF-8). The history only keeps it.
struct MenuView {
    MenuView(int row = -1, std::string text = {}, std::vector<int> rows = {})
        : currentRow(row)
        , sample(std::move(text))
        , selectedRows(std::move(rows))
    {
    }

    int currentRow;
    std::string sample;
    // The rows chosen with it, when several were.
    std::vector<int> selectedRows;
};

// The undo and redo history of a Menu. It listens to the menu and records every change as it
// happens, so whatever changes the menu, through whichever command, can be undone; the commands
// only say where one step ends and the next begins:
// - every change made inside a Command (nested ones count as one) is one step;
// - changes made inside Typing join the step before while that step is typing with the same
//   key and nothing has sealed it (another command, Seal, undo or redo);
// - any other change is a step of its own.
// A step holds only what it needs to go back and forth: the texts an item command took away,
// or the whole menu for a change of the whole menu (a new menu, a file read).
//
// The history keeps the newest steps up to ByteLimit bytes of text in all (a step counts the
// texts it holds, so a step that holds a 50 MB caption counts 50 MB), and always the newest
// step, however large; the oldest steps go first.
class MenuHistory final : private MenuListener {
public:
    static constexpr std::size_t DefaultByteLimit = std::size_t(64) << 20;

    // menu must outlive the history.
    explicit MenuHistory(Menu& menu, std::size_t byteLimit = DefaultByteLimit);
    ~MenuHistory();
    MenuHistory(const MenuHistory&) = delete;
    MenuHistory& operator=(const MenuHistory&) = delete;

    // Asked for what the window shows when a step begins (the view undo goes back to) and
    // before undo (the view redo comes back to); handed the view after undo or redo.
    std::function<MenuView()> CaptureView;
    std::function<void(const MenuView&)> RestoreView;
    // Told after whatever may have changed what can be undone or redone.
    std::function<void()> Changed;

    // One user command: its changes are one step. Sealing what came before is part of
    // running a command, whether it changes the menu or not.
    class Command {
    public:
        explicit Command(MenuHistory& history);
        ~Command();
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

    private:
        MenuHistory& m_history;
    };

    // What is being typed into: one field (any number the caller chooses) for one item
    // position. Inside a Command, typing is part of the command.
    struct TypingKey {
        int field = 0;
        int position = 0;
        bool operator==(const TypingKey&) const = default;
    };
    class Typing {
    public:
        Typing(MenuHistory& history, TypingKey key);
        ~Typing();
        Typing(const Typing&) = delete;
        Typing& operator=(const Typing&) = delete;

    private:
        MenuHistory& m_history;
        bool m_outermost;
    };

    // The next change starts a new step.
    void Seal();
    // Forgets every step: what the menu is now is where undo stops.
    void Clear();

    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_steps.size(); }
    // Both seal first; without a step to take back or do again they do nothing.
    void Undo();
    void Redo();

    std::size_t UndoSteps() const { return m_done; }
    std::size_t RedoSteps() const { return m_steps.size() - m_done; }
    // The bytes the steps hold, texts and bookkeeping.
    std::size_t Bytes() const { return m_bytes; }

private:
    struct Delta;
    struct Step;

    void MenuChanging(const MenuChange& change) override;
    void MenuChanged(const MenuChange& change) override;

    Step& StepFor();
    void Record(Step& step, const MenuChange& change);
    void KeepItemTexts(Delta& delta) const;
    void KeepSpareSlots(Delta& delta) const;
    void TakeItem(Delta& delta);
    void PutItemBack(Delta& delta);
    void UndoDelta(Delta& delta);
    void RedoDelta(Delta& delta);
    void Recount(Step& step);
    void DropRedo();
    void Trim();
    void Tell();

    Menu& m_menu;
    std::size_t m_byteLimit;
    std::deque<std::unique_ptr<Step>> m_steps;
    // Steps [0, m_done) are done and can be undone; the rest were undone and can be redone.
    std::size_t m_done = 0;
    std::size_t m_bytes = 0;
    int m_commandDepth = 0;
    // The step of the command that is running, once it changed something.
    Step* m_commandStep = nullptr;
    bool m_typing = false;
    TypingKey m_typingKey;
    // The step the change being told goes to; null while undo or redo change the menu.
    Step* m_recording = nullptr;
    bool m_replaying = false;
};

} // namespace zorvik
