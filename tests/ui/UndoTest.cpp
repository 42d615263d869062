// Undo and redo through the main window, and the menu kept when the window closes unsaved.
#include "AnsiText.h"
#include "ErrorDisplay.h"
#include "ItemTables.h"
#include "KeptMenuChooser.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "MenuHistory.h"
#include "QtPrinters.h"
#include "SampleBox.h"
#include "SpeedButton.h"
#include "Unit1.h"
#include "Win1251.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace zorvik::ui;
using namespace zorvik::ui::windowtest;

namespace {

using Button = SpeedButton* TForm1::*;

// What the user sees of the menu and what a save would write. The fields count only while a
// row is current: with none, they show whatever they showed last and edit nothing.
struct Shown {
    std::string bytes;
    int selectedNo = 0;
    std::vector<QString> rows;
    int current = -1;
    QString sample;
    QString caption;
    QString link;
    bool ticked = false;
};

// Names what differs, rather than printing two whole menus.
::testing::AssertionResult Same(const Shown& now, const Shown& expected)
{
    std::string differ;
    auto text = [](const QString& s) { return '"' + s.toStdString() + '"'; };
    if (now.bytes != expected.bytes) {
        std::size_t at = 0;
        while (at < now.bytes.size() && at < expected.bytes.size()
            && now.bytes[at] == expected.bytes[at])
            ++at;
        const std::size_t line = expected.bytes.rfind('\n', at);
        const std::size_t from = line == std::string::npos ? 0 : line + 1;
        differ += "\n  bytes from " + std::to_string(from) + ": "
            + zorvik::Cp1251ToUtf8(now.bytes.substr(from, 120))
            + "\n     expected: " + zorvik::Cp1251ToUtf8(expected.bytes.substr(from, 120));
    }
    if (now.selectedNo != expected.selectedNo)
        differ += "\n  selectedNo " + std::to_string(now.selectedNo) + ", expected "
            + std::to_string(expected.selectedNo);
    if (now.rows != expected.rows)
        differ += "\n  rows differ";
    if (now.current != expected.current)
        differ += "\n  current row " + std::to_string(now.current) + ", expected "
            + std::to_string(expected.current);
    if (now.sample != expected.sample)
        differ += "\n  sample " + text(now.sample) + ", expected " + text(expected.sample);
    if (now.caption != expected.caption || now.link != expected.link
        || now.ticked != expected.ticked)
        differ += "\n  fields " + text(now.caption) + " " + text(now.link)
            + (now.ticked ? " ticked" : " unticked") + ", expected " + text(expected.caption) + " "
            + text(expected.link) + (expected.ticked ? " ticked" : " unticked");
    if (differ.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ;
}

// Each test in a fresh folder that is also the user's data folder, with a fresh window on a
// fresh menu; messages are collected instead of shown.
class UndoTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        dir = temp.path();
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir + QStringLiteral("/data")));
        ErrorDisplay::SetSink([this](const ErrorDisplay::Message& m) { messages.push_back(m); });
        ASSERT_NO_FATAL_FAILURE(CreateForm());
    }

    void TearDown() override
    {
        form.reset();
        ErrorDisplay::SetSink({});
    }

    // A new window, as at the program's next start, on a menu with these items and nothing to
    // undo.
    void CreateForm(const std::vector<QString>& captions = {}, int selectedNo = 0)
    {
        form.reset();
        editor = std::make_unique<zorvik::MenuEditor>();
        menu = &editor->Items();
        Fill(captions, selectedNo);
        editor->History().Clear();
        form = std::make_unique<TForm1>(*editor);
        form->FromArrayToLists();
        form->show();
    }

    // The menus kept at close, newest first: in the user's data folder, here the test's own.
    std::vector<zorvik::KeptMenu> Kept() const { return editor->Kept().List(); }

    void Fill(const std::vector<QString>& captions, int selectedNo)
    {
        PutItems(*menu, PagesOf(captions), selectedNo);
    }

    // A menu put into the window from outside its commands, as the command line opens one.
    void Load(const std::vector<QString>& captions, int selectedNo)
    {
        Fill(captions, selectedNo);
        form->FromArrayToLists();
    }

    void ClickRow(int row) { windowtest::ClickRow(*form, row); }

    void Press(Button button) { QTest::mouseClick(form.get()->*button, Qt::LeftButton); }

    void ClickCheckBox() { windowtest::ClickCheckBox(*form); }

    // Keys at the end of a field, as the user types them.
    void Type(QLineEdit* field, const QString& text)
    {
        field->end(false);
        TypeText(field, text);
    }

    void Open(const std::string& bytes)
    {
        const QString path = dir + QStringLiteral("/open.js");
        WriteFile(path, bytes);
        form->OpenDialog1.AnswerNext(path);
        form->mnuOpen->trigger();
    }

    Shown Now() const
    {
        Shown s;
        s.bytes = menu->Text();
        s.selectedNo = menu->Tables().SelectedNo;
        for (int i = 0; i < form->lbxList->count(); ++i)
            s.rows.push_back(form->lbxList->ItemText(i));
        s.current = form->lbxList->ItemIndex();
        s.sample = form->cbxList->currentText();
        if (s.current >= 0) {
            s.caption = form->ediCaption->text();
            s.link = form->ediLink->text();
            s.ticked = form->CheckBox1->isChecked();
        }
        return s;
    }

    QTemporaryDir temp;
    QString dir;
    std::vector<ErrorDisplay::Message> messages;
    std::unique_ptr<zorvik::MenuEditor> editor;
    zorvik::Menu* menu = nullptr;
    std::unique_ptr<TForm1> form;
};

// --- Sequences undone to the first state and redone to the last ---------------------------

enum class Makes {
    Step, // a step of its own
    Joins, // part of the step before
    Nothing, // no step: choosing a row, leaving a field
};

struct Action {
    Makes makes;
    std::function<void(UndoTest&)> run;
};

Action Do(Button button)
{
    return { Makes::Step, [button](UndoTest& t) { t.Press(button); } };
}
Action Click(int row)
{
    return { Makes::Nothing, [row](UndoTest& t) { t.ClickRow(row); } };
}
Action TypeCaption(const char* text, Makes makes = Makes::Step)
{
    return { makes, [text](UndoTest& t) { t.Type(t.form->ediCaption, QString::fromUtf8(text)); } };
}
Action TypeLink(const char* text, Makes makes = Makes::Step)
{
    return { makes, [text](UndoTest& t) { t.Type(t.form->ediLink, QString::fromUtf8(text)); } };
}
Action Backspace(Makes makes = Makes::Joins)
{
    return { makes, [](UndoTest& t) { QTest::keyClick(t.form->ediCaption, Qt::Key_Backspace); } };
}
Action LeaveTheField()
{
    return { Makes::Nothing, [](UndoTest& t) {
                t.form->ediLink->setFocus();
                t.form->ediCaption->setFocus();
            } };
}
const Action Tick { Makes::Step, [](UndoTest& t) { t.ClickCheckBox(); } };
const Action New { Makes::Step, [](UndoTest& t) { t.form->mnuNew->trigger(); } };
const Action OpenTwo { Makes::Step,
    [](UndoTest& t) { t.Open(ItemLine(false, "x.htm", "X") + ItemLine(true, "y.htm", "Y")); } };
// What the list's model asks for when a row is dropped.
Action Drag(int from, int to)
{
    return { Makes::Step, [from, to](UndoTest& t) { t.form->lbxListDragDrop(from, to); } };
}

struct SequenceCase {
    const char* name;
    std::vector<QString> rows;
    int selectedNo;
    std::vector<Action> actions;
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class UndoSequence : public UndoTest, public ::testing::WithParamInterface<SequenceCase> { };

TEST_P(UndoSequence, UndoesToTheFirstStateAndRedoesToTheLast)
{
    const SequenceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(CreateForm(c.rows, c.selectedNo));
    // What undoing each step must show: the window just before the step began.
    std::vector<Shown> before;
    for (std::size_t i = 0; i < c.actions.size(); ++i) {
        const Action& action = c.actions[i];
        if (action.makes == Makes::Step)
            before.push_back(Now());
        action.run(*this);
        ASSERT_EQ(form->History().UndoSteps(), before.size()) << "after action " << i;
    }
    const Shown last = Now();
    EXPECT_FALSE(form->mniRedo->isEnabled());

    for (std::size_t i = before.size(); i-- > 0;) {
        ASSERT_TRUE(form->mniUndo->isEnabled());
        form->mniUndo->trigger();
        EXPECT_TRUE(Same(Now(), before[i])) << "undoing step " << i;
    }
    EXPECT_FALSE(form->mniUndo->isEnabled());
    for (std::size_t i = 0; i < before.size(); ++i) {
        ASSERT_TRUE(form->mniRedo->isEnabled());
        form->mniRedo->trigger();
        EXPECT_TRUE(Same(Now(), i + 1 < before.size() ? before[i + 1] : last))
            << "redoing step " << i;
    }
    EXPECT_FALSE(form->mniRedo->isEnabled());
    EXPECT_TRUE(messages.empty());
}

const std::vector<QString> ABCD
    = { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") };

INSTANTIATE_TEST_SUITE_P(Undo, UndoSequence,
    ::testing::Values(
        SequenceCase { "EachItemCommand", ABCD, 2,
            { Click(1), Do(&TForm1::sbnAddUp), Do(&TForm1::sbnAddDown), Do(&TForm1::sbnUp),
                Do(&TForm1::sbnDown), Do(&TForm1::sbnBkw), Do(&TForm1::sbnBkw), Do(&TForm1::sbnFrw),
                Click(3), Tick, Do(&TForm1::sbnDel) } },
        SequenceCase { "DeletingThePreselectedLastItemAndTheOneBefore", ABCD, 4,
            { Click(3), Do(&TForm1::sbnDel), Click(2), Do(&TForm1::sbnDel) } },
        SequenceCase { "TheFirstItemFromTheFieldsAndItsMark", {}, 0,
            { TypeCaption("Первый", Makes::Nothing), Do(&TForm1::sbnAddUp),
                Do(&TForm1::sbnAddDown) } },
        SequenceCase { "TypingInBothFields", ABCD, 2,
            { Click(1), TypeCaption("xy"), TypeCaption("z", Makes::Joins), Backspace(),
                TypeLink("#top"), TypeCaption("!"), Click(2), TypeCaption("?"), LeaveTheField(),
                TypeCaption("?", Makes::Joins), Click(2), TypeCaption("?") } },
        SequenceCase { "TypingRightAfterAdding", ABCD, 1,
            { Click(0), Do(&TForm1::sbnAddDown), TypeCaption(" changed"), Do(&TForm1::sbnDown),
                TypeCaption(" again") } },
        SequenceCase { "NewAndOpen", ABCD, 3,
            { Click(2), TypeCaption("!"), New, TypeCaption("Z", Makes::Nothing),
                Do(&TForm1::sbnAddUp), OpenTwo, Click(0), Tick, OpenTwo, New } },
        SequenceCase { "ADragAmongCommands", ABCD, 1,
            { Click(0), Drag(0, 3), TypeCaption("1"), Drag(3, 1), Do(&TForm1::sbnUp) } }),
    [](const auto& test) { return std::string(test.param.name); });

// --- A long random run --------------------------------------------------------------------

TEST_F(UndoTest, ARandomRunOfCommandsUndoesAndRedoesToWhatItShowedBefore)
{
    const unsigned seed = std::getenv("ZORVIK_SEED")
        ? unsigned(std::atoi(std::getenv("ZORVIK_SEED")))
        : 20261217u; // fixed, so that a failure repeats
    SCOPED_TRACE("seed " + std::to_string(seed) + " (ZORVIK_SEED=" + std::to_string(seed)
        + " repeats this run)");
    std::mt19937 random(seed);
    auto below = [&](int n) { return int(random() % unsigned(n)); };

    std::vector<QString> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back(QStringLiteral("Пункт %1").arg(i));
    ASSERT_NO_FATAL_FAILURE(CreateForm(rows, 7));

    // Each step as the window showed it before the step began, which undo goes back to, and
    // as it showed it when the step was last undone, which redo comes back to.
    struct Step {
        Shown before;
        Shown after;
    };
    std::vector<Step> steps;
    std::size_t at = 0;
    const Button buttons[] = { &TForm1::sbnAddUp, &TForm1::sbnAddDown, &TForm1::sbnUp,
        &TForm1::sbnDown, &TForm1::sbnDel, &TForm1::sbnBkw, &TForm1::sbnFrw };
    auto undo = [&] {
        steps[at - 1].after = Now();
        form->mniUndo->trigger();
        --at;
        return Same(Now(), steps[at].before);
    };
    auto redo = [&] {
        form->mniRedo->trigger();
        ++at;
        return Same(Now(), steps[at - 1].after);
    };
    // The field typed into by the action before, joined by typing on into it: -1 after any
    // other action.
    int typedInto = -1;
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE("action " + std::to_string(i));
        const int pick = below(20);
        if (pick < 4 && at > 0) {
            ASSERT_TRUE(undo()) << "undo";
            typedInto = -1;
            continue;
        }
        if (pick < 7 && at < steps.size()) {
            ASSERT_TRUE(redo()) << "redo";
            typedInto = -1;
            continue;
        }
        const Shown before = Now();
        const std::size_t done = form->History().UndoSteps();
        bool moved = false;
        if (pick < 10 && menu->Count() > 0)
            ClickRow(below(menu->Count()));
        else if (pick < 16) {
            const int button = below(7);
            // Moving an item past its neighbour is a step even where the two are alike.
            const int row = form->lbxList->ItemIndex(), count = menu->Count();
            moved = (button == 2 && row > 0) || (button == 3 && row >= 0 && row < count - 1);
            Press(buttons[button]);
        } else if (pick < 17)
            Type(form->ediCaption, QString(QChar(char16_t(u'а' + below(32)))));
        else if (pick < 18)
            Type(form->ediLink, QString(QChar(char16_t(u'a' + below(26)))));
        else if (pick < 19)
            ClickCheckBox();
        else if (below(4) == 0)
            form->mnuNew->trigger();
        const Shown now = Now();
        // Every action that changes the menu is a step of its own, but typing on into the
        // field typed into just before, which joins that step; nothing else is a step.
        const bool typing = pick == 16 || pick == 17;
        const bool joins = typing && typedInto == pick;
        const bool step = (now.bytes != before.bytes || moved) && !joins;
        typedInto = typing && (joins || step) ? pick : -1;
        ASSERT_EQ(form->History().UndoSteps(), done + (step ? 1 : 0))
            << (step ? "a change without a step of its own" : "a step that changed nothing");
        if (step) {
            steps.resize(at);
            steps.push_back({ before, now });
            ++at;
        }
        ASSERT_EQ(form->History().RedoSteps(), steps.size() - at);
    }
    while (at > 0)
        ASSERT_TRUE(undo()) << "undoing all, at " << at;
    while (at < steps.size())
        ASSERT_TRUE(redo()) << "redoing all, at " << at;
    EXPECT_TRUE(messages.empty());
}

// --- The keys -------------------------------------------------------------------------------

TEST_F(UndoTest, TheKeysUndoTheMenuWhereverTheFocusIs)
{
    ASSERT_NO_FATAL_FAILURE(CreateForm(ABCD, 1));
    ClickRow(1);
    ASSERT_NO_FATAL_FAILURE(ShowActive(*form));
    form->ediCaption->setFocus();
    Type(form->ediCaption, QStringLiteral("x"));
    // Leaving the field and coming back goes on with the same step: focus draws no line.
    form->ediLink->setFocus();
    form->ediCaption->setFocus();
    Type(form->ediCaption, QStringLiteral("y"));
    EXPECT_EQ(form->History().UndoSteps(), 1u);
    form->mniUndo->trigger();
    EXPECT_EQ(form->lbxList->ItemText(1), QStringLiteral("B"));
    form->mniRedo->trigger();
    Press(&TForm1::sbnDel);
    const Shown deleted = Now();

    struct Key {
        QWidget* widget;
        QKeyCombination key;
        const char* expected; // the second row afterwards
    };
    const Key keys[] = {
        { form->ediCaption, Qt::CTRL | Qt::Key_Z, "Bxy" },
        { form->ediLink, Qt::CTRL | Qt::Key_Z, "B" },
        { form->cbxList->lineEdit(), Qt::CTRL | Qt::Key_Y, "Bxy" },
        { form->lbxList, Qt::CTRL | Qt::SHIFT | Qt::Key_Z, "C" },
    };
    for (const Key& key : keys) {
        key.widget->setFocus();
        QTest::keyClick(key.widget, key.key.key(), key.key.keyboardModifiers());
        EXPECT_EQ(form->lbxList->ItemText(1), QString::fromUtf8(key.expected))
            << key.widget->metaObject()->className();
    }
    EXPECT_TRUE(Same(Now(), deleted));
    // The field's own undo had nothing to do with it.
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("Bxy"));

    EXPECT_EQ(form->mnuEdit->actions().value(0), form->mniUndo);
    EXPECT_EQ(form->mnuEdit->actions().value(1), form->mniRedo);
}

// --- The menu kept at close ---------------------------------------------------------------

TEST_F(UndoTest, EveryWindowClosedUnsavedKeepsItsOwnMenuToBringBack)
{
    Open(ItemLine(false, "a.htm", "A") + ItemLine(true, "b.htm", "B"));
    ClickRow(0);
    Type(form->ediCaption, QStringLiteral("Ж"));
    const std::string first = menu->Text();
    EXPECT_FALSE(form->mnuRestore->isEnabled());
    EXPECT_FALSE(form->lblKept->isVisible());
    form->close();

    // The next session changes another menu: its menu is kept beside the first, not over it.
    ASSERT_NO_FATAL_FAILURE(CreateForm());
    Open(ItemLine(true, "c.htm", "C"));
    ClickRow(0);
    Type(form->ediLink, QStringLiteral("x"));
    const std::string second = menu->Text();
    form->close();

    ASSERT_NO_FATAL_FAILURE(CreateForm());
    EXPECT_EQ(form->lbxList->count(), 0) << "the window starts empty";
    ASSERT_TRUE(form->mnuRestore->isEnabled());
    EXPECT_TRUE(form->lblKept->isVisible());
    EXPECT_EQ(form->lblKept->text(),
        QStringLiteral("Несохранённых меню: 2 — Файл → Восстановить несохранённое"));
    const std::vector<zorvik::KeptMenu> kept = Kept();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept[0].path.starts_with((dir + QStringLiteral("/data/")).toStdString()));
    EXPECT_EQ(ReadFile(QString::fromStdString(kept[0].path)), second);
    EXPECT_EQ(ReadFile(QString::fromStdString(kept[1].path)), first);
    EXPECT_EQ(kept[1].items, 2);
    EXPECT_EQ(kept[1].origin, (dir + QStringLiteral("/open.js")).toStdString());
    EXPECT_TRUE(KeptMenuChooser::Describe(kept[1]).endsWith(QStringLiteral("элементов: 2")));

    Load({ QStringLiteral("other") }, 1);
    std::vector<zorvik::KeptMenu> offered;
    form->RestoreDialog->AnswerNext([&](const std::vector<zorvik::KeptMenu>& menus) {
        offered = menus;
        return std::optional<std::size_t>(1);
    });
    form->mnuRestore->trigger();
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_EQ(menu->Text(), first);
    EXPECT_EQ(form->lbxList->ItemText(0), QStringLiteral("AЖ"));
    EXPECT_EQ(form->cbxList->currentText(), QStringLiteral("B"));
    // Back in the window, it is kept no more; the menu it replaced is kept in its stead.
    ASSERT_EQ(Kept().size(), 2u);
    EXPECT_EQ(
        ReadFile(QString::fromStdString(Kept()[0].path)), ItemLine(true, "other.htm", "other"));
    EXPECT_EQ(ReadFile(QString::fromStdString(Kept()[1].path)), second);
    EXPECT_EQ(form->lblKept->text(),
        QStringLiteral("Прежнее меню с несохранёнными изменениями сохранено: Файл → "
                       "Восстановить несохранённое."));
    // One step, as an open is.
    form->mniUndo->trigger();
    EXPECT_EQ(form->lbxList->ItemText(0), QStringLiteral("other"));
    form->mniRedo->trigger();
    EXPECT_EQ(menu->Text(), first);

    // Saved with the same bytes, a kept menu is safe; the other one stays.
    const QString saved = dir + QStringLiteral("/saved.js");
    form->SaveDialog1.AnswerNext(saved);
    form->mnuSave->trigger();
    EXPECT_EQ(ReadFile(saved), first);
    EXPECT_EQ(form->lblKept->text(),
        QStringLiteral("Несохранённых меню: 2 — Файл → Восстановить несохранённое"));
    form->close();
    ASSERT_EQ(Kept().size(), 2u) << "a saved menu keeps nothing";
    EXPECT_EQ(ReadFile(QString::fromStdString(Kept()[1].path)), second);
    EXPECT_TRUE(messages.empty());
}

TEST_F(UndoTest, AMenuThatIsAsItWasOpenedOrSavedKeepsNothing)
{
    const std::vector<std::function<void()>> sessions = {
        [] {}, // never changed
        [this] { Open(ItemLine(true, "a.htm", "A")); },
        [this] { // changed and undone
            Open(ItemLine(true, "a.htm", "A"));
            ClickRow(0);
            Press(&TForm1::sbnDel);
            form->mniUndo->trigger();
        },
        [this] { // changed and saved
            Load({ QStringLiteral("A") }, 0);
            form->SaveDialog1.AnswerNext(dir + QStringLiteral("/saved.js"));
            form->mnuSave->trigger();
        },
    };
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(CreateForm());
        sessions[i]();
        form->close();
        EXPECT_TRUE(Kept().empty()) << "session " << i;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(UndoTest, AKeptMenuThatCannotBeReadIsReportedAndStays)
{
    Load({ QStringLiteral("A") }, 1);
    form->close();
    ASSERT_NO_FATAL_FAILURE(CreateForm());
    Load({ QStringLiteral("B") }, 1);
    ASSERT_EQ(Kept().size(), 1u);
    const QString keptFile = QString::fromStdString(Kept()[0].path);
    // Between the start and the command, the file became unreadable.
    ASSERT_TRUE(QFile::remove(keptFile));
    ASSERT_TRUE(QDir().mkdir(keptFile));
    form->RestoreDialog->AnswerNext(
        [](const std::vector<zorvik::KeptMenu>&) { return std::optional<std::size_t>(0); });
    form->mnuRestore->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].informativeText, keptFile);
    EXPECT_TRUE(QFileInfo(keptFile).isDir());
    EXPECT_EQ(menu->Text(), ItemLine(true, "b.htm", "B"));
    EXPECT_EQ(form->History().UndoSteps(), 1u) << "only the menu loaded before";
}

} // namespace
