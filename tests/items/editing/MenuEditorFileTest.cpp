#include "MenuEditor.h"
#include "TestFiles.h"
#include "Win1251.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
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

// The promise of a file written by hand: whatever the window does that leaves a text as it
// was read, the save writes its backslashes as they were read, and a text the user types has
// them doubled. Random menus of lone, doubled and escaping backslashes go through random
// moves, drags, deletions undone, round trips through UTF-8, indents taken back, texts typed
// and typed back, and new texts typed; after each step the save must be the model's bytes.
// The seed is fixed so that a failure repeats; ZORVIK_SEED=n runs another.
TEST(MenuEditorTest, BackslashesReadAreSavedAsReadThroughRandomEditing)
{
    const char* given = std::getenv("ZORVIK_SEED");
    const unsigned seed = given ? unsigned(std::strtoul(given, nullptr, 10)) : 20261217u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto below = [&](std::size_t n) { return std::size_t(random() % n); };

    // A text as the file holds it: no quote, tag or item word, and no backslash alone at the
    // end or before x or u, which a save doubles by design.
    const std::string plain = "abcdXYZ09:.-_ \xC0\xE1\xE2\xFF\xA8";
    const auto rawText = [&](const std::string& head) {
        std::string raw = head;
        for (std::size_t k = 0, n = below(8); k < n; ++k) {
            switch (below(5)) {
            case 0:
                raw += "\\\\";
                break;
            case 1:
                raw += "\\'";
                break;
            case 2:
                raw += '\\';
                raw += plain[below(plain.size())];
                break;
            default:
                raw += plain[below(plain.size())];
            }
        }
        return raw;
    };
    struct Item {
        std::string link, caption;
    };
    std::vector<Item> model;
    int selected = 0;
    const auto bytes = [&] {
        std::string out;
        for (std::size_t p = 0; p < model.size(); ++p)
            out += Line(int(p) + 1 == selected, model[p].link, model[p].caption);
        return out;
    };
    const auto typed = [](const std::string& text) {
        std::string raw;
        for (const char c : text) {
            if (c == '\\' || c == '\'')
                raw += '\\';
            raw += c;
        }
        return raw;
    };

    TempDir dir;
    const std::string path = dir.file("menu.js");
    for (int round = 0; round < 5; ++round) {
        model.clear();
        for (int p = 0; p < 12; ++p)
            model.push_back(
                { rawText("p" + std::to_string(p) + "/"), rawText("i" + std::to_string(p) + " ") });
        selected = int(below(13));
        WriteBytes(path, bytes());
        MenuEditor editor;
        editor.Open(path);
        for (int step = 0; step < 60; ++step) {
            const int count = int(model.size());
            const int row = int(below(std::size_t(count)));
            const std::string caption
                = Cp1251ToUtf8(editor.Items().Tables().Captions[std::size_t(row)]);
            std::string what;
            switch (below(7)) {
            case 0:
                what = "move down";
                editor.MoveDown(row);
                if (row + 1 < count) {
                    std::swap(model[std::size_t(row)], model[std::size_t(row) + 1]);
                    selected = selected == row + 1 ? row + 2
                        : selected == row + 2      ? row + 1
                                                   : selected;
                }
                break;
            case 1: {
                what = "drag";
                const int to = int(below(std::size_t(count)));
                editor.Drag(row, to);
                const Item item = model[std::size_t(row)];
                model.erase(model.begin() + row);
                model.insert(model.begin() + to, item);
                if (selected == row + 1)
                    selected = to + 1;
                else if (row + 1 < selected && selected <= to + 1)
                    --selected;
                else if (to + 1 <= selected && selected < row + 1)
                    ++selected;
                break;
            }
            case 2:
                what = "delete undone";
                editor.Delete(row);
                editor.Undo();
                break;
            case 3:
                what = "UTF-8 and back";
                editor.ChangeEncoding(MenuEncoding::Utf8);
                editor.ChangeEncoding(MenuEncoding::Windows1251);
                break;
            case 4:
                what = "indent undone";
                editor.ChooseRow(row);
                editor.Indent(row);
                editor.Undo();
                break;
            case 5:
                what = "typed and typed back";
                editor.ChooseRow(row);
                editor.TypeCaption(row, caption + "x");
                editor.TypeCaption(row, caption);
                break;
            default: {
                what = "a new text typed";
                const std::string text = "t" + std::to_string(round * 100 + step) + " C:\\users";
                editor.ChooseRow(row);
                editor.TypeCaption(row, text);
                model[std::size_t(row)].caption = typed(text);
            }
            }
            editor.Save(path);
            ASSERT_EQ(ReadBytes(path), bytes())
                << "round " << round << ", step " << step << ": " << what << " of row " << row;
        }
    }
}

} // namespace
