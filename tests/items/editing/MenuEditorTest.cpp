// The rules of editing a menu, without a window: what one undo step is, typing that the
// encoding refuses, and the menus kept at close.
#include "MenuEditor.h"
#include "IoError.h"
#include "KeptMenus.h"
#include "TestFiles.h"
#include "TextEncoding.h"
#include "Win1251.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testfiles::TempDir;
using zorvik::MenuEditor;

std::string Line(const std::string& link, const std::string& caption, bool selected = false)
{
    return "document.writeln('<option " + std::string(selected ? "selected " : "") + "value=\""
        + link + "\">" + caption + "</option>');\r\n";
}

// A menu of twelve pages, the fifth pre-selected, as a file.
std::string TwelveItems()
{
    std::string text;
    for (int i = 1; i <= 12; ++i)
        text += Line("page" + std::to_string(i) + ".htm", "Page " + std::to_string(i), i == 5);
    return text;
}

// Types text into a field one character at a time, as the window passes each key on: the
// field's whole text after every key.
void TypeInto(MenuEditor& editor, bool caption, int row, const std::string& start,
    const std::vector<std::string>& keys)
{
    std::string field = start;
    for (const std::string& key : keys) {
        field += key;
        caption ? editor.TypeCaption(row, field) : editor.TypeLink(row, field);
    }
}

class MenuEditorTest : public ::testing::Test {
protected:
    MenuEditorTest()
        : editor(zorvik::KeptMenus(dir.file("kept")))
    {
    }

    void Open(const std::string& bytes)
    {
        testfiles::WriteBytes(dir.file("menu.js"), bytes);
        editor.Open(dir.file("menu.js"));
    }

    TempDir dir;
    MenuEditor editor;
};

// --- One command, one step ------------------------------------------------------------------

// One thing the user does, and whether it must be a step of its own to undo.
struct Action {
    std::function<void(MenuEditor&)> run;
    bool step;
};

struct StepsCase {
    const char* name;
    std::vector<Action> actions;
};

void PrintTo(const StepsCase& c, std::ostream* os)
{
    *os << c.name;
}

class EverySteps : public MenuEditorTest, public ::testing::WithParamInterface<StepsCase> { };

// Each action makes the steps it must, and each step is undone alone, back to the menu as
// opened, and redone alone to the end.
TEST_P(EverySteps, EachCtrlZTakesBackOneStep)
{
    Open(TwelveItems());
    std::vector<std::string> states { editor.Items().Text() };
    for (std::size_t i = 0; i < GetParam().actions.size(); ++i) {
        const Action& action = GetParam().actions[i];
        action.run(editor);
        if (action.step)
            states.push_back(editor.Items().Text());
        ASSERT_EQ(editor.History().UndoSteps(), states.size())
            << "action " << i << ", and the open";
    }
    const std::size_t last = states.size() - 1;
    for (std::size_t i = last; i-- > 0;) {
        editor.Undo();
        ASSERT_EQ(editor.Items().Text(), states[i]) << "undoing to state " << i;
    }
    for (std::size_t i = 1; i <= last; ++i) {
        editor.Redo();
        ASSERT_EQ(editor.Items().Text(), states[i]) << "redoing to state " << i;
    }
}

// Choosing a row changes nothing and is no step.
const auto Choose = [](int row) {
    return Action { [row](MenuEditor& e) { e.ChooseRow(row); }, false };
};
// Adding above no row, in a menu that has items, adds nothing and is no step (below no row
// adds at the top).
const auto NoStep = [](std::function<void(MenuEditor&)> run) {
    return Action { std::move(run), false };
};
// Any command that changes the menu is one step.
const auto Step = [](std::function<void(MenuEditor&)> run) {
    return Action { std::move(run), true };
};

INSTANTIATE_TEST_SUITE_P(MenuEditor, EverySteps,
    ::testing::Values(StepsCase { "AddAboveThenTypeThenTick",
                          { Choose(3), Step([](MenuEditor& e) { e.AddAbove(3); }), Choose(7),
                              Step([](MenuEditor& e) {
                                  TypeInto(e, true, 7, "Page 7", { "Z", "e", "d" });
                              }),
                              Choose(0), Choose(9), Step([](MenuEditor& e) { e.Tick(9); }) } },
        StepsCase { "AddBelowThenTypeThenTick",
            { Choose(3), Step([](MenuEditor& e) { e.AddBelow(3); }), Choose(7),
                Step([](MenuEditor& e) {
                    TypeInto(e, true, 7, "Page 7", { "Z", "e", "d" });
                }),
                Choose(0), Choose(9), Step([](MenuEditor& e) { e.Tick(9); }) } },
        StepsCase { "AddThenMoveThenTick",
            { Choose(3), Step([](MenuEditor& e) { e.AddAbove(3); }), Choose(6),
                Step([](MenuEditor& e) { e.MoveUp(6); }), Choose(9),
                Step([](MenuEditor& e) { e.Tick(9); }) } },
        StepsCase { "AddWithNoRowChosenThenType",
            { NoStep([](MenuEditor& e) { e.AddAbove(-1); }),
                Step([](MenuEditor& e) { e.AddBelow(-1); }), Choose(0), Step([](MenuEditor& e) {
                    TypeInto(e, false, 0, "", { "x", "y" });
                }) } },
        StepsCase { "TypingInOneFieldThenTheOtherThenTheFirstAgain",
            { Choose(2), Step([](MenuEditor& e) {
                 TypeInto(e, true, 2, "Page 3", { "a", "b" });
             }),
                Step([](MenuEditor& e) { TypeInto(e, false, 2, "page3.htm", { "#" }); }),
                Step([](MenuEditor& e) { TypeInto(e, true, 2, "Page 3ab", { "c" }); }) } },
        StepsCase { "IndentAndDragAmongTyping",
            { Choose(1), Step([](MenuEditor& e) { e.Indent(1); }), Step([](MenuEditor& e) {
                 TypeInto(e, true, 1, zorvik::Cp1251ToUtf8(e.View().fields.caption), { "!" });
             }),
                Step([](MenuEditor& e) { e.Drag(1, 10); }),
                Step([](MenuEditor& e) { e.Outdent(10); }),
                Step([](MenuEditor& e) { e.Delete(10); }) } }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(MenuEditorTest, ARefusedCharacterKeepsTheTypingBeforeItAsItsOwnStep)
{
    Open(TwelveItems());
    const std::string opened = editor.Items().Text();
    editor.ChooseRow(7);
    TypeInto(editor, true, 7, "", { "А", "р", "х", "и", "в", " ", "2", " ", "☕" });
    EXPECT_EQ(editor.Items().Tables().Captions[7], zorvik::Utf8ToCp1251("Архив 2 "));
    const zorvik::EditorView& view = editor.View();
    EXPECT_EQ(view.fields.refusedCaption, "Архив 2 ☕") << "the field keeps what was typed";
    EXPECT_TRUE(view.note.refusal);
    EXPECT_NE(view.note.text.find("☕"), std::string::npos) << view.note.text;
    EXPECT_NE(view.note.text.find("UTF-8"), std::string::npos) << "the way out is told";

    editor.Undo();
    EXPECT_EQ(editor.Items().Text(), opened) << "the typing, not the open, is taken back";
    editor.Undo();
    EXPECT_EQ(editor.Items().Count(), 0);
}

// A new menu, a file or undo bring a menu of another encoding: the fields' texts follow, or
// the first item made from them is written in the wrong one.
TEST_F(MenuEditorTest, TheFieldsFollowTheMenusEncodingThroughUndo)
{
    editor.TypeCaption(-1, "ёж");
    ASSERT_FALSE(editor.ChangeEncoding(zorvik::MenuEncoding::Utf8));
    editor.Undo();
    editor.AddAbove(-1);
    EXPECT_EQ(editor.Items().Text(), Line("", zorvik::Utf8ToCp1251("ёж"), true));

    editor.New();
    Open("\xEF\xBB\xBF" + Line("a.htm", "Ёлка ☕"));
    editor.Delete(0);
    editor.AddAbove(-1);
    editor.AddAbove(0);
    const std::string text = editor.Items().Text();
    EXPECT_TRUE(zorvik::IsValidUtf8(text)) << text;
    EXPECT_NE(text.find("Новая строка"), std::string::npos) << "a new item of a UTF-8 menu";
}

// --- Kept menus -----------------------------------------------------------------------------

TEST_F(MenuEditorTest, EveryClosedMenuIsKeptApartPrivatelyAndTheNewestTwentyStay)
{
    zorvik::KeptMenus kept(dir.file("kept"));
    for (int i = 0; i < 2; ++i) {
        MenuEditor session(zorvik::KeptMenus(dir.file("kept")));
        testfiles::WriteBytes(dir.file("s.js"), Line("s.htm", "S" + std::to_string(i)));
        session.Open(dir.file("s.js"));
        session.ChooseRow(0);
        session.Tick(0);
        session.TypeCaption(0, "Changed " + std::to_string(i));
        session.KeepIfModified();
    }
    std::vector<zorvik::KeptMenu> menus = kept.List();
    ASSERT_EQ(menus.size(), 2u) << "the second close keeps its own";
    EXPECT_EQ(testfiles::ReadBytes(menus[0].path), Line("s.htm", "Changed 1", true));
    EXPECT_EQ(testfiles::ReadBytes(menus[1].path), Line("s.htm", "Changed 0", true));
    EXPECT_EQ(menus[0].origin, dir.file("s.js"));

#ifndef _WIN32
    // Windows keeps them private by the access list of the user's own data folder.
    struct stat info { };
    ASSERT_EQ(::stat(menus[0].path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.file("kept").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif

    for (int i = 0; i < 25; ++i)
        kept.Keep(Line("x.htm", std::to_string(i)), {}, 1);
    menus = kept.List();
    ASSERT_EQ(menus.size(), zorvik::KeptMenus::Limit);
    EXPECT_EQ(testfiles::ReadBytes(menus.front().path), Line("x.htm", "24"));
}

#ifndef _WIN32
// The folders refused are POSIX ones: a link, another user's, one others may write.
// A folder the menus may not be kept in is passed over: the menu goes to a private folder
// made for it alone, and the user is told where.
TEST_F(MenuEditorTest, AKeptMenusFolderThatMayNotBeTrustedIsPassedOverForAPrivateOne)
{
    // The folder's owner is another user, others may write it, or it is a link elsewhere.
    const std::string victim = dir.file("victim");
    testfiles::WriteBytes(victim, "root's own");
    ASSERT_EQ(::mkdir(dir.file("target").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file("runtime").c_str(), 0700), 0);
    const testfiles::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.file("runtime"));
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        { "a link",
            [&](const std::string& f) {
                ASSERT_EQ(::symlink(dir.file("target").c_str(), f.c_str()), 0);
            } },
        { "writable by others",
            [](const std::string& f) {
                ASSERT_EQ(::mkdir(f.c_str(), 0700), 0);
                ASSERT_EQ(::chmod(f.c_str(), 0777), 0);
            } },
        { "another user's",
            [](const std::string& f) {
                ASSERT_EQ(::mkdir(f.c_str(), 0700), 0);
                ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
            } },
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "another user's" && ::geteuid() != 0)
            continue; // only root can give a folder away
        SCOPED_TRACE(c.name);
        const std::string folder = dir.file(std::string("kept-") + c.name);
        ASSERT_NO_FATAL_FAILURE(c.make(folder));
        MenuEditor session { zorvik::KeptMenus(folder) };
        session.New();
        session.AddBelow(-1);
        const std::string said = session.KeepIfModified();
        EXPECT_TRUE(session.Kept().List().empty());
        const std::string kept
            = said.substr(said.find("«") + 2, said.find("»") - said.find("«") - 2);
        EXPECT_TRUE(kept.starts_with(dir.file("runtime/zorvik-unsaved-"))) << said;
        EXPECT_NE(said.find(folder), std::string::npos) << said;
        EXPECT_EQ(testfiles::ReadBytes(kept), session.Items().Text());
        struct stat info { };
        ASSERT_EQ(::stat(kept.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(kept.substr(0, kept.rfind('/')).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("target")))
        << "nothing written through the link";
    EXPECT_EQ(testfiles::ReadBytes(victim), "root's own");
}
#endif

// A menu with changes is kept at the moment something else takes its place, as it is at
// close; the line under the list says so. Each case replaces the changed menu.
TEST_F(MenuEditorTest, AChangedMenuIsKeptWhenAnotherReplacesIt)
{
    testfiles::WriteBytes(dir.file("other.js"), Line("o.htm", "Other"));
    zorvik::PageSelect select;
    select.options = { { "Imported", "i.htm", false, false, false } };
    const struct {
        const char* name;
        std::function<void(MenuEditor&)> replace;
    } cases[] = {
        { "Open", [&](MenuEditor& e) { e.Open(dir.file("other.js")); } },
        { "OpenTheSameFileAgain", [&](MenuEditor& e) { e.Open(dir.file("menu.js")); } },
        { "New", [](MenuEditor& e) { e.New(); } },
        { "Import", [&](MenuEditor& e) { e.Import(select); } },
        { "Restore",
            [&](MenuEditor& e) {
                const auto kept = e.Kept().List();
                ASSERT_FALSE(kept.empty());
                e.Restore(kept.back());
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever the case before left in the window is kept, or not, by this open.
        Open(TwelveItems());
        std::filesystem::remove_all(dir.file("kept"));
        zorvik::KeptMenus(dir.file("kept")).Keep(Line("k.htm", "Kept before"), {}, 1);
        Open(TwelveItems());
        EXPECT_EQ(
            editor.View().keptLine, "Несохранённых меню: 1 — Файл → Восстановить несохранённое");
        editor.Delete(3);
        const std::string changed = editor.Items().Text();
        ASSERT_NO_FATAL_FAILURE(c.replace(editor));
        const std::vector<zorvik::KeptMenu> kept = editor.Kept().List();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(testfiles::ReadBytes(kept.front().path), changed);
        EXPECT_EQ(kept.front().origin, dir.file("menu.js"));
        EXPECT_EQ(kept.front().items, 11);
        EXPECT_EQ(editor.View().keptLine,
            "Прежнее меню «menu.js» с несохранёнными изменениями сохранено: Файл → "
            "Восстановить несохранённое.");
    }

    // Nothing to keep: the menu is as it was opened, or the read fails and the menu stays.
    Open(TwelveItems());
    std::filesystem::remove_all(dir.file("kept"));
    editor.Open(dir.file("other.js"));
    EXPECT_TRUE(editor.Kept().List().empty());
    editor.Delete(0);
    const std::string changed = editor.Items().Text();
    EXPECT_THROW(editor.Open(dir.file("missing.js")), zorvik::IoError);
    EXPECT_EQ(editor.Items().Text(), changed);
    EXPECT_TRUE(editor.Kept().List().empty()) << "the menu is still in the window";
}

#ifndef _WIN32
// One of its cases is a symbolic link, which wine does not make.
// Saving under the name of another file keeps that file's bytes; the menu's own file, or a
// name nothing has, keeps nothing.
TEST_F(MenuEditorTest, SavingOverAnotherFileKeepsItsOldBytes)
{
    const std::string other = Line("x.htm", "Someone else's") + Line("y.htm", "menu");
    testfiles::WriteBytes(dir.file("other.js"), other);
    Open(TwelveItems());
    editor.Delete(0);
    editor.Save(dir.file("menu.js"));
    EXPECT_TRUE(editor.Kept().List().empty()) << "the menu's own file";
    editor.Save(dir.file("new.js"));
    EXPECT_TRUE(editor.Kept().List().empty()) << "no file there";
    ASSERT_EQ(::symlink("new.js", dir.file("link.js").c_str()), 0);
    editor.Save(dir.file("link.js"));
    EXPECT_TRUE(editor.Kept().List().empty()) << "the menu's own file by another name";

    editor.Save(dir.file("other.js"));
    EXPECT_EQ(testfiles::ReadBytes(dir.file("other.js")), editor.Items().Text());
    const std::vector<zorvik::KeptMenu> kept = editor.Kept().List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testfiles::ReadBytes(kept[0].path), other);
    EXPECT_EQ(kept[0].origin, dir.file("other.js"));
    EXPECT_EQ(kept[0].items, 2);
    EXPECT_EQ(editor.View().keptLine,
        "Прежнее содержимое файла «" + dir.file("other.js")
            + "» сохранено среди несохранённых меню: Файл → Восстановить несохранённое.");

    // The same bytes over another file lose nothing, and keep nothing.
    testfiles::WriteBytes(dir.file("copy.js"), editor.Items().Text());
    editor.Save(dir.file("copy.js"));
    EXPECT_EQ(editor.Kept().List().size(), 1u);
}
#endif

} // namespace
