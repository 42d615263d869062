#include "MenuEditor.h"
#include "TestFiles.h"
#include "Win1251.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zorvik;
using testfiles::ReadBytes;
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

// A backslash that stood alone in the file stays alone through whatever leaves its text as
// it was, and a text the user types has every backslash doubled.
TEST(MenuEditorTest, BackslashesKeepTheirWritingWhileTheirTextStays)
{
    TempDir dir;
    const std::string path = dir.file("menu.js");
    const std::string bytes = Line(false, R"(C:\site\a.htm)", R"(C:\dir)")
        + Line(true, "b.htm", R"(a\\b)") + Line(false, "c.htm", "C");
    WriteBytes(path, bytes);
    MenuEditor editor;
    editor.Open(path);
    editor.MoveDown(0);
    editor.Delete(1);
    editor.Undo();
    editor.MoveUp(1);
    editor.ChangeEncoding(MenuEncoding::Utf8);
    editor.ChangeEncoding(MenuEncoding::Windows1251);
    editor.Drag(0, 2);
    editor.Drag(2, 0);
    editor.Save(path);
    EXPECT_EQ(ReadBytes(path), bytes);

    editor.TypeCaption(2, "C:\\users");
    editor.Save(path);
    EXPECT_EQ(ReadBytes(path),
        Line(false, R"(C:\site\a.htm)", R"(C:\dir)") + Line(true, "b.htm", R"(a\\b)")
            + Line(false, "c.htm", R"(C:\\users)"));

    // The same texts written the other way are another file: opened, they are what a save
    // writes.
    const std::string doubled = Line(false, R"(C:\\site\\a.htm)", R"(C:\\dir)")
        + Line(true, "b.htm", R"(a\\b)") + Line(false, "c.htm", R"(C:\\users)");
    WriteBytes(path, doubled);
    editor.Open(path);
    editor.Save(path);
    EXPECT_EQ(ReadBytes(path), doubled);
}

// A caption too long for its field is shown there by its beginning, without a copy of the
// rest: nothing typed there can cut it short, and indenting takes the whole of it.
TEST(MenuEditorTest, ACaptionLongerThanTheFieldIsShownInPart)
{
    TempDir dir;
    const std::string path = dir.file("menu.js");
    // Two-byte characters, with the limit falling inside one: the part shown stays UTF-8.
    std::string caption = "x";
    while (caption.size() <= ItemFields::CaptionLimit + 10)
        caption += "\xD0\x96";
    WriteBytes(path, "\xEF\xBB\xBF" + Line(true, "a.htm", caption));
    MenuEditor editor;
    editor.Open(path);
    ASSERT_EQ(editor.Items().Format().encoding, MenuEncoding::Utf8);

    const ItemFields& fields = editor.ChooseRow(0).fields;
    EXPECT_TRUE(fields.captionCut);
    EXPECT_EQ(fields.caption.size(), ItemFields::CaptionLimit - 1);
    EXPECT_TRUE(caption.starts_with(fields.caption));

    editor.TypeCaption(0, "x");
    EXPECT_TRUE(editor.Items().Tables().Captions[0] == caption) << "typing cut it short";
    editor.Indent(0);
    EXPECT_TRUE(editor.Items().Tables().Captions[0] == Cp1251ToUtf8(IndentUnit) + caption);
    EXPECT_TRUE(editor.View().fields.captionCut);

    // The field keeps showing a removed item, and an item made from it takes all of it.
    editor.Delete(0);
    EXPECT_FALSE(editor.View().fields.captionCut);
    editor.AddAbove(-1);
    ASSERT_EQ(editor.Items().Count(), 1);
    EXPECT_TRUE(editor.Items().Tables().Captions[0] == Cp1251ToUtf8(IndentUnit) + caption);
}

} // namespace
