// A long seeded run of what a user does in the window, held against the simplest model of
// undo there is: the bytes a save would write after every action, where every command is one
// step and typing on in one field of one item joins the step it began. Whatever the window
// or the core do to draw the line between steps, Ctrl+Z must walk back through exactly these
// states and Ctrl+Y forward through them again.
//
// The seed is fixed so that a failure repeats; ZORVIK_SEED=n runs another.
#include "ErrorDisplay.h"
#include "KeptMenuChooser.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "SampleBox.h"
#include "SpeedButton.h"
#include "TextEncoding.h"
#include "Unit1.h"
#include "Win1251.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace zorvik::ui;
using namespace zorvik::ui::windowtest;

namespace {

constexpr unsigned DefaultSeed = 20261217;
constexpr int Actions = 2000;
constexpr int MostRows = 60;

unsigned Seed()
{
    const char* seed = std::getenv("ZORVIK_SEED");
    return seed ? unsigned(std::strtoul(seed, nullptr, 10)) : DefaultSeed;
}

// What a save would write, and in which encoding: switching a menu of plain ASCII changes no
// byte of it and is still a step.
struct State {
    std::string bytes;
    zorvik::MenuEncoding encoding = zorvik::MenuEncoding::Windows1251;
    bool operator==(const State&) const = default;
};

// Where two states part, rather than two whole menus.
std::string Difference(const State& now, const State& expected)
{
    if (now.encoding != expected.encoding)
        return "the encoding differs";
    std::size_t at = 0;
    while (
        at < now.bytes.size() && at < expected.bytes.size() && now.bytes[at] == expected.bytes[at])
        ++at;
    const std::size_t from = at < 60 ? 0 : at - 60;
    return "bytes part at " + std::to_string(at) + " of " + std::to_string(now.bytes.size()) + "/"
        + std::to_string(expected.bytes.size()) + ":\n  now:      "
        + zorvik::MenuTextToUtf8(now.bytes.substr(from, 160), now.encoding) + "\n  expected: "
        + zorvik::MenuTextToUtf8(expected.bytes.substr(from, 160), expected.encoding);
}

// What the user did, as far as the model cares.
struct Done {
    enum Kind { Command, Typing, Undo, Redo, Nothing } kind = Command;
    // For typing: which field of which row.
    std::pair<int, int> key { 0, -1 };
    std::string what;
    // An item moved past one just like it leaves the same bytes, and is a step all the same.
    bool moves = false;
};

class UndoModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        dir = temp.path();
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir + QStringLiteral("/data")));
        ErrorDisplay::SetSink([](const ErrorDisplay::Message&) {});
        editor = std::make_unique<zorvik::MenuEditor>();
        form = std::make_unique<TForm1>(*editor);
        form->FromArrayToLists();
        ASSERT_NO_FATAL_FAILURE(ShowActive(*form));
    }

    void TearDown() override
    {
        form.reset();
        ErrorDisplay::SetSink({});
    }

    int Below(int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); }
    bool OneIn(int n) { return Below(n) == 0; }

    State Now() const { return { editor->Items().Text(), editor->Items().Format().encoding }; }
    int Rows() const { return editor->Items().Count(); }
    int Current() const { return form->lbxList->ItemIndex(); }

    // A menu as a file holds it: 0 to 60 items of Cyrillic, markup and quotes, some indented;
    // in UTF-8 some hold a character Windows-1251 has not.
    std::string RandomMenuFile()
    {
        const bool utf8 = OneIn(3);
        const int count = OneIn(8) ? 0 : 1 + Below(MostRows);
        const int selected = Below(count + 1);
        static const char* const words[] = { "Главная", "Новости", "Цены &amp; скидки",
            "О &quot;нас&quot;", "Архив", "Contacts", "R&amp;D", "Фото" };
        static const char* const links[] = { "index.htm", "news/", "price.htm#top", "",
            "http://example.com/", "a b.htm?x=1", "../up.htm" };
        std::string text;
        for (int i = 0; i < count; ++i) {
            std::string caption = OneIn(4) ? "&nbsp;&nbsp;" : "";
            caption += words[Below(8)] + (" " + std::to_string(i));
            if (utf8 && OneIn(5))
                caption += " ☕";
            text += ItemLine(i + 1 == selected, links[Below(7)], caption);
        }
        return utf8 ? text : zorvik::Utf8ToCp1251(text);
    }

    QString RandomText()
    {
        static const char16_t* const pieces[] = { u"а", u"Ж", u"ё", u"x", u"Q", u" ", u"&", u"<",
            u"\"", u"'", u"\\", u"7", u"☕", u"é" };
        QString text;
        for (int n = 1 + Below(3); n-- > 0;)
            text += QString::fromUtf16(pieces[Below(14)]);
        return text;
    }

    QLineEdit* Field(int field) const { return field == 0 ? form->ediCaption : form->ediLink; }

    // One item command, as a button, as the menu's action, or as its key on the list.
    Done ItemCommand()
    {
        struct Way {
            const char* name;
            SpeedButton* TForm1::*button;
            QAction* TForm1::*action;
            QKeyCombination key;
        };
        static const Way ways[] = {
            { "add above", &TForm1::sbnAddUp, &TForm1::mniAddUp, Qt::SHIFT | Qt::Key_Insert },
            { "add below", &TForm1::sbnAddDown, &TForm1::mniAddDown,
                QKeyCombination(Qt::Key_Insert) },
            { "delete", &TForm1::sbnDel, &TForm1::mniDel, QKeyCombination(Qt::Key_Delete) },
            { "up", &TForm1::sbnUp, &TForm1::mniUp, Qt::ALT | Qt::Key_Up },
            { "down", &TForm1::sbnDown, &TForm1::mniDown, Qt::ALT | Qt::Key_Down },
            { "indent", &TForm1::sbnBkw, &TForm1::mniBkw, Qt::ALT | Qt::Key_Right },
            { "outdent", &TForm1::sbnFrw, &TForm1::mniFrw, Qt::ALT | Qt::Key_Left },
        };
        // Adding and deleting keep the menu around its size limit of this run.
        int pick = Below(7);
        if (pick < 2 && Rows() >= MostRows)
            pick = 2;
        const Way& way = ways[pick];
        // The chosen rows move but for a run of them from the top (to the bottom), which stays.
        const std::vector<int> chosen = form->lbxList->SelectedRows();
        const bool run
            = !chosen.empty() && chosen.back() - chosen.front() + 1 == int(chosen.size());
        const bool moves = !chosen.empty()
            && ((pick == 3 && !(run && chosen.front() == 0))
                || (pick == 4 && !(run && chosen.back() == Rows() - 1)));
        switch (Below(3)) {
        case 0:
            QTest::mouseClick(form.get()->*way.button, Qt::LeftButton);
            return { Done::Command, {}, std::string(way.name) + " (button)", moves };
        case 1:
            (form.get()->*way.action)->trigger();
            return { Done::Command, {}, std::string(way.name) + " (menu)", moves };
        default:
            form->lbxList->setFocus();
            QTest::keyClick(form->lbxList, way.key.key(), way.key.keyboardModifiers());
            return { Done::Command, {}, std::string(way.name) + " (key)", moves };
        }
    }

    Done Act()
    {
        const int pick = Below(100);
        if (pick < 10 && Rows() > 0) {
            const int row = Below(Rows());
            ClickRow(*form, row);
            return { Done::Command, {}, "click row " + std::to_string(row) };
        }
        if (pick < 13 && Rows() > 0) {
            const int row = Current();
            form->lbxList->setFocus();
            QTest::keyClick(form->lbxList, OneIn(2) ? Qt::Key_Down : Qt::Key_Up);
            // An arrow at the end of the list moves nowhere, and typing goes on.
            return { row == Current() ? Done::Nothing : Done::Command, {},
                "arrow key in the list" };
        }
        if (pick < 25) {
            const int field = Below(2);
            const std::pair key { field, Current() };
            QLineEdit* edit = Field(field);
            const int how = Below(6);
            if (how == 0) {
                QTest::keyClick(edit, Qt::Key_Backspace);
                return { Done::Typing, key, "backspace in field " + std::to_string(field) };
            }
            const QString text = RandomText();
            if (how == 1)
                Retype(edit, text);
            else {
                edit->end(false);
                TypeText(edit, text);
            }
            return { Done::Typing, key,
                "typed \"" + text.toStdString() + "\" in field " + std::to_string(field) };
        }
        if (pick < 30) {
            if (OneIn(2)) {
                ClickCheckBox(*form);
                return { Done::Command, {}, "tick by click" };
            }
            form->CheckBox1->setFocus();
            QTest::keyClick(form->CheckBox1, Qt::Key_Space);
            return { Done::Command, {}, "tick by Space" };
        }
        if (pick < 33 && Rows() > 0) {
            // The arrow completes the next entry in the field; the choice is made as the user
            // leaves it.
            int changes = 0;
            const auto counting
                = QObject::connect(form->cbxList, &SampleBox::Change, [&] { ++changes; });
            form->cbxList->setFocus();
            QTest::keyClick(form->cbxList, OneIn(2) ? Qt::Key_Down : Qt::Key_Up);
            form->lbxList->setFocus();
            QObject::disconnect(counting);
            return { changes > 0 ? Done::Command : Done::Nothing, {}, "choice in the sample" };
        }
        if (pick < 53)
            return ItemCommand();
        if (pick < 63)
            return BlockCommand();
        if (pick < 66 && Rows() > 1) {
            const int from = Below(Rows());
            const int to = Below(Rows());
            form->lbxListDragDrop(from, to);
            return { Done::Command, {},
                "drag " + std::to_string(from) + " to " + std::to_string(to), from != to };
        }
        if (pick < 68) {
            (OneIn(2) ? form->mnuUtf8 : form->mnuWindows1251)->trigger();
            return { Done::Command, {}, "encoding switch" };
        }
        if (pick < 69) {
            form->mnuNew->trigger();
            return { Done::Command, {}, "new" };
        }
        if (pick < 71) {
            const QString path = dir + QStringLiteral("/open.js");
            WriteFile(path, RandomMenuFile());
            form->OpenDialog1.AnswerNext(path);
            form->mnuOpen->trigger();
            return { Done::Command, {}, "open" };
        }
        if (pick < 72) {
            // Another window closed unsaved now and then, so that there is a menu to bring back.
            std::vector<zorvik::KeptMenu> kept = editor->Kept().List();
            if (kept.empty() || OneIn(3)) {
                editor->Kept().Keep(RandomMenuFile(), {}, 0);
                kept = editor->Kept().List();
            }
            const std::size_t chosen = std::size_t(Below(int(kept.size())));
            form->RestoreDialog->AnswerNext(
                [chosen](const std::vector<zorvik::KeptMenu>&) { return chosen; });
            // The window learns of menus kept by others when it next looks; till then the
            // command is off, and does nothing.
            const bool on = form->mnuRestore->isEnabled();
            form->mnuRestore->trigger();
            return { on ? Done::Command : Done::Nothing, {}, "restore" };
        }
        if (pick < 73) {
            const QString path = dir + QStringLiteral("/saved.js");
            form->SaveDialog1.AnswerNext(path);
            form->mnuSave->trigger();
            saved = ReadFile(path);
            return { Done::Command, {}, "save" };
        }
        if (pick < 88) {
            form->lbxList->setFocus();
            QTest::keyClick(form->lbxList, Qt::Key_Z, Qt::ControlModifier);
            return { Done::Undo, {}, "Ctrl+Z" };
        }
        form->lbxList->setFocus();
        if (OneIn(2))
            QTest::keyClick(form->lbxList, Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(form->lbxList, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        return { Done::Redo, {}, "Ctrl+Y" };
    }

    // A command over several items: the rows chosen widened, the clipboard, a section's
    // indent.
    Done BlockCommand()
    {
        form->lbxList->setFocus();
        switch (Below(6)) {
        case 0: {
            if (Rows() == 0)
                return { Done::Nothing, {}, "no rows to choose" };
            QTest::keyClick(form->lbxList, OneIn(2) ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
            return { Done::Command, {}, "rows chosen with Shift" };
        }
        case 1:
            form->mniCut->trigger();
            return { Done::Command, {}, "cut" };
        case 2:
            form->mniCopy->trigger();
            return { Done::Command, {}, "copy" };
        case 3:
            // What was cut or copied, or a line of text as another program leaves it.
            if (OneIn(4))
                QGuiApplication::clipboard()->setText(RandomText() + QStringLiteral("\tx.htm"));
            form->mniPaste->trigger();
            return { Done::Command, {}, "paste" };
        case 4:
            form->mniSectionBkw->trigger();
            return { Done::Command, {}, "section indented" };
        default:
            form->mniSectionFrw->trigger();
            return { Done::Command, {}, "section outdented" };
        }
    }

    QTemporaryDir temp;
    QString dir;
    std::unique_ptr<zorvik::MenuEditor> editor;
    std::unique_ptr<TForm1> form;
    std::mt19937 random { Seed() };
    std::string saved;
};

TEST_F(UndoModelTest, EveryActionIsUndoneAndRedoneToTheStateItLeft)
{
    const unsigned seed = Seed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (ZORVIK_SEED=" + std::to_string(seed)
        + " repeats this run)");
    // The model: the states steps leave, the one shown now, and the typing still open.
    std::vector<State> states { Now() };
    std::size_t at = 0;
    // The field and row of the typing still open; none after anything but typing.
    const std::pair NoTyping { -1, -2 };
    std::pair<int, int> typing = NoTyping;
    std::vector<std::string> log;

    for (int i = 0; i < Actions; ++i) {
        const Done done = Act();
        QCoreApplication::processEvents();
        log.push_back(std::to_string(i) + ": " + done.what);
        const State now = Now();
        auto context = [&] {
            std::string recent;
            for (std::size_t k = log.size() > 8 ? log.size() - 8 : 0; k < log.size(); ++k)
                recent += "\n  " + log[k];
            return recent;
        };
        switch (done.kind) {
        // With nothing to take back or do again the key does nothing, and typing goes on.
        case Done::Undo:
            if (at > 0) {
                --at;
                typing = NoTyping;
            }
            ASSERT_TRUE(now == states[at]) << Difference(now, states[at]) << context();
            break;
        case Done::Redo:
            if (at + 1 < states.size()) {
                ++at;
                typing = NoTyping;
            }
            ASSERT_TRUE(now == states[at]) << Difference(now, states[at]) << context();
            break;
        case Done::Typing:
            if (now == states[at])
                break;
            if (typing == done.key && at + 1 == states.size()) {
                states[at] = now;
                break;
            }
            states.resize(at + 1);
            states.push_back(now);
            ++at;
            typing = done.key;
            break;
        case Done::Nothing:
            ASSERT_TRUE(now == states[at]) << Difference(now, states[at]) << context();
            break;
        case Done::Command:
            typing = NoTyping;
            if (now == states[at] && !done.moves)
                break;
            states.resize(at + 1);
            states.push_back(now);
            ++at;
            break;
        }
        // No command may put text of one encoding into a menu of the other.
        if (now.encoding == zorvik::MenuEncoding::Utf8) {
            ASSERT_TRUE(zorvik::IsValidUtf8(now.bytes)) << "text that is not UTF-8" << context();
        }
        ASSERT_EQ(form->History().UndoSteps(), at) << context();
        ASSERT_EQ(form->History().RedoSteps(), states.size() - 1 - at) << context();
        if (done.what == "save") {
            ASSERT_EQ(saved, now.bytes) << "what was saved is not what the window holds";
        }
    }

    // Back to the start one Ctrl+Z at a time, wherever the focus is, and forward again.
    QWidget* const keys[] = { form->lbxList, form->ediCaption, form->ediLink };
    for (std::size_t step = at; step-- > 0;) {
        QWidget* widget = keys[step % 3];
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(Now() == states[step]) << "undoing to state " << step << " of " << states.size()
                                           << ": " << Difference(Now(), states[step]);
    }
    ASSERT_FALSE(form->History().CanUndo());
    for (std::size_t step = 1; step < states.size(); ++step) {
        form->lbxList->setFocus();
        if (step % 2)
            QTest::keyClick(form->lbxList, Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(form->lbxList, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(Now() == states[step]) << "redoing to state " << step << " of " << states.size()
                                           << ": " << Difference(Now(), states[step]);
    }
    ASSERT_FALSE(form->History().CanRedo());
}

} // namespace
