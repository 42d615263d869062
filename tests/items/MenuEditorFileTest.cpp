#include "MenuEditor.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zorvik;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace {

std::string Line(bool selected, const std::string& link, const std::string& caption)
{
    return "document.writeln('<option " + std::string(selected ? "selected " : "") + "value=\""
        + link + "\">" + caption + "</option>');\r\n";
}

// Whether the menu differs from its file is asked after every key, and follows every kind of
// change: a change and its way back, by hand or by undo, end where they began.
TEST(MenuEditorTest, ModifiedFollowsEveryChangeAndItsWayBack)
{
    TempDir dir;
    const std::string path = dir.file("menu.js");
    WriteBytes(
        path, Line(false, "a.htm", "A") + Line(true, "b.htm", "B") + Line(false, "c.htm", "C"));
    MenuEditor editor;
    editor.Open(path);
    ASSERT_FALSE(editor.Modified());

    const struct {
        const char* what;
        std::function<void()> step;
        bool modified;
    } steps[] = {
        { "type a caption", [&] { editor.TypeCaption(0, "Ax"); }, true },
        { "type it back", [&] { editor.TypeCaption(0, "A"); }, false },
        { "type a link", [&] { editor.TypeLink(2, "d.htm"); }, true },
        { "undo", [&] { editor.Undo(); }, false },
        { "move down", [&] { editor.MoveDown(0); }, true },
        { "move back up", [&] { editor.MoveUp(1); }, false },
        { "drag the first to the end", [&] { editor.Drag(0, 2); }, true },
        { "drag it back", [&] { editor.Drag(2, 0); }, false },
        { "add below", [&] { editor.AddBelow(0); }, true },
        { "delete it", [&] { editor.Delete(1); }, false },
        { "move the mark", [&] { editor.Tick(2); }, true },
        { "and back", [&] { editor.Tick(1); }, false },
        { "UTF-8", [&] { editor.ChangeEncoding(MenuEncoding::Utf8); }, true },
        { "Windows-1251", [&] { editor.ChangeEncoding(MenuEncoding::Windows1251); }, false },
        { "a new menu", [&] { editor.New(); }, false },
        { "undo the new menu", [&] { editor.Undo(); }, true },
        { "redo it", [&] { editor.Redo(); }, false },
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(editor.Modified(), s.modified) << s.what;
    }

    // Saved, the menu is what its file holds.
    editor.Undo();
    ASSERT_TRUE(editor.Modified());
    editor.Save(path);
    EXPECT_FALSE(editor.Modified());
}

} // namespace
