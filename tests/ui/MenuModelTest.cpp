/*
 * Checks that a Qt item model over a menu tells its views exactly what changed. A test fills a
 * menu, sets the model on it, changes the menu directly and compares the rows read through the
 * model with the signals recorded on the way. Moves asked for by a view go the other way: the
 * model emits a request, a listener moves the item in the menu, and the model's rows follow from
 * that. The menu has to outlive the model, and recording starts after the filling so that the log
 * holds the tested change alone.
 */
#include "MenuModel.h"
#include "AnsiText.h"
#include "Menu.h"
#include "ModelTester.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zorvik::ui;
using namespace Qt::StringLiterals;
using testfiles::FillMenu;

namespace {

// Reads through the model's display role, as a view would, and not from the menu.
QStringList Rows(const QAbstractItemModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, 0).data().toString();
    return rows;
}

// What the views hear of a change, one line per signal that changes what they show.
class Signals {
public:
    // The context object is the receiver of the connections, so they end with this object and no
    // lambda is called with a dangling this.
    explicit Signals(QAbstractItemModel& model)
    {
        using M = QAbstractItemModel;
        QObject::connect(&model, &M::rowsInserted, &m_context,
            [this](const QModelIndex&, int first, int last) { Add("inserted", first, last); });
        QObject::connect(&model, &M::rowsRemoved, &m_context,
            [this](const QModelIndex&, int first, int last) { Add("removed", first, last); });
        // The last number is the row before which the moved one goes, counted as the rows stood
        // before the move: the first of three rows moved to the end gives "before 3".
        QObject::connect(&model, &M::rowsMoved, &m_context,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
                Add("moved", first, last, before);
            });
        QObject::connect(&model, &M::dataChanged, &m_context,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                Add("changed", topLeft.row(), bottomRight.row());
            });
        QObject::connect(&model, &M::modelReset, &m_context, [this] { log << u"reset"_s; });
        QObject::connect(&model, &M::layoutChanged, &m_context, [this] { log << u"layout"_s; });
    }

    QStringList log;

private:
    // Rows count from zero and last is inclusive, so one row inserted second reads "inserted 1-1".
    // The default of -1 leaves out the "before" part.
    void Add(const char* what, int first, int last, int before = -1)
    {
        QString line = QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last);
        if (before >= 0)
            line += QStringLiteral(" before %1").arg(before);
        log << line;
    }

    // Declared after the log and so destroyed before it: the connections are cut while the log
    // still exists.
    QObject m_context;
};

// One change made to a menu of A, B and C, with the rows and the signals expected after it.
struct ModelCase {
    const char* name;
    std::function<void(zorvik::Menu&)> change;
    QStringList rows;
    QStringList heard;
};

// Found by GoogleTest through the type's namespace; without it a failed case would be printed as
// raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuModelTest : public ::testing::TestWithParam<ModelCase> { };

TEST_P(MenuModelTest, RowsFollowEveryChangeOfTheMenu)
{
    const ModelCase& c = GetParam();
    zorvik::Menu menu;
    // Filled before the model and the recorder exist, so the filling leaves no line in the log.
    FillMenu(menu, { "A", "B", "C" }, 2);
    MenuModel model(menu);
    const ModelTester tester(&model);
    Signals heard(model);
    c.change(menu);
    EXPECT_EQ(Rows(model), c.rows);
    // The whole log is compared, so a needless or doubled signal fails even when the rows are
    // right.
    EXPECT_EQ(heard.log, c.heard);
}

// The caption of a row inserted with a position and no text.
const QString N = QStringLiteral("Новая строка");

// Mind the two ways of counting: Insert and Remove take positions from one, so Insert(2) is heard
// as row 1, while Move, Swap and SetCaption count from zero. Swap(1) exchanges rows 1 and 2 and is
// heard as a move of row 1 before row 3.
INSTANTIATE_TEST_SUITE_P(MenuModel, MenuModelTest,
    ::testing::Values(ModelCase { "Insert", [](zorvik::Menu& m) { m.Insert(2); },
                          { u"A"_s, N, u"B"_s, u"C"_s }, { u"inserted 1-1"_s } },
        ModelCase { "InsertAtTheEnd", [](zorvik::Menu& m) { m.Insert(4, "D", "d.htm"); },
            { u"A"_s, u"B"_s, u"C"_s, u"D"_s }, { u"inserted 3-3"_s } },
        ModelCase { "Remove", [](zorvik::Menu& m) { m.Remove(1); }, { u"B"_s, u"C"_s },
            { u"removed 0-0"_s } },
        ModelCase { "MoveDown", [](zorvik::Menu& m) { m.Move(0, 2); }, { u"B"_s, u"C"_s, u"A"_s },
            { u"moved 0-0 before 3"_s } },
        ModelCase { "MoveUp", [](zorvik::Menu& m) { m.Move(2, 1); }, { u"A"_s, u"C"_s, u"B"_s },
            { u"moved 2-2 before 1"_s } },
        ModelCase { "Swap", [](zorvik::Menu& m) { m.Swap(1); }, { u"A"_s, u"C"_s, u"B"_s },
            { u"moved 1-1 before 3"_s } },
        ModelCase { "Caption", [](zorvik::Menu& m) { m.SetCaption(1, "Z"); },
            { u"A"_s, u"Z"_s, u"C"_s }, { u"changed 1-1"_s } },
        // Neither is shown in the rows.
        ModelCase { "LinkAndMark",
            [](zorvik::Menu& m) {
                m.SetLink(2, "z.htm");
                m.SetSelectedNo(3);
            },
            { u"A"_s, u"B"_s, u"C"_s }, {} },
        ModelCase { "Clear", [](zorvik::Menu& m) { m.Clear(); }, {}, { u"reset"_s } },
        ModelCase { "Replace", [](zorvik::Menu& m) { FillMenu(m, { "X" }, 0); }, { u"X"_s },
            { u"reset"_s } },
        ModelCase { "EmptiedAndFilledAgain",
            [](zorvik::Menu& m) {
                // Goes from the last item down, so each position is still valid when its turn
                // comes. The menu is then empty, and the insertions must be heard as rows 0 and 1
                // and not as a reset.
                for (int n = 3; n >= 1; --n)
                    m.Remove(n);
                m.Insert(1, "First", "f.htm");
                m.Insert(2);
            },
            { u"First"_s, N },
            { u"removed 2-2"_s, u"removed 1-1"_s, u"removed 0-0"_s, u"inserted 0-0"_s,
                u"inserted 1-1"_s } }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MenuModel, ShowsCaptionsAsTheListsShowThem)
{
    zorvik::Menu menu;
    // One character over the limit, the shortest caption that has to be cut.
    const std::string longCaption(ShownCaptionLimit + 1, 'x');
    FillMenu(menu, { "\xA0 \xA8\xE6", longCaption }, 0);
    MenuModel model(menu);
    const QModelIndex first = model.index(0);
    const QModelIndex second = model.index(1);
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QStringLiteral("\u00A0 Ёж"));
    // The sample's edit field reads the edit role.
    EXPECT_EQ(first.data(Qt::EditRole).toString(), QStringLiteral("\u00A0 Ёж"));
    // The ellipsis comes on top of the limit, so the cut text is again as long as the original.
    EXPECT_EQ(second.data().toString(),
        QString(qsizetype(ShownCaptionLimit), QLatin1Char('x')) + QChar(0x2026));
    EXPECT_FALSE(first.data(Qt::ToolTipRole).isValid());
    // A row has no children; views that take the model for a tree rely on this zero.
    EXPECT_EQ(model.rowCount(first), 0);
}

TEST(MenuModel, AViewMovesARowOnlyByAskingForTheMenusMove)
{
    struct Case {
        int source, count, before; // Qt's terms: the row goes before row `before`
        bool asked; // MoveRequested, with the positions below
        int from, to;
        QStringList rows;
    };
    // Qt names the row to go before, the menu the final position. Moving down, the row's own
    // removal shifts the rest, so 0 before 3 becomes Move(0, 2); moving up, 2 before 0 stays
    // Move(2, 0). With three rows a target may be 0 to 3, so 4 is refused.
    const Case cases[] = {
        { 0, 1, 3, true, 0, 2, { u"B"_s, u"C"_s, u"A"_s } },
        { 2, 1, 0, true, 2, 0, { u"C"_s, u"A"_s, u"B"_s } },
        { 1, 1, 1, false, 0, 0, { u"A"_s, u"B"_s, u"C"_s } }, // onto itself
        { 1, 1, 2, false, 0, 0, { u"A"_s, u"B"_s, u"C"_s } }, // just after itself
        { 0, 1, 4, false, 0, 0, { u"A"_s, u"B"_s, u"C"_s } },
        { 0, 2, 3, false, 0, 0,
            { u"A"_s, u"B"_s, u"C"_s } }, // the list holds one chosen row at most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " before " << c.before);
        zorvik::Menu menu;
        FillMenu(menu, { "A", "B", "C" }, 0);
        MenuModel model(menu);
        const ModelTester tester(&model);
        std::vector<std::pair<int, int>> asked;
        // The listener makes the move while moveRows is still running, so the call can report
        // whether it happened.
        QObject::connect(&model, &MenuModel::MoveRequested, [&](int from, int to) {
            asked.emplace_back(from, to);
            menu.Move(from, to);
        });
        EXPECT_EQ(model.moveRows({}, c.source, c.count, {}, c.before), c.asked);
        using Asked = std::vector<std::pair<int, int>>;
        const Asked expected = c.asked ? Asked { { c.from, c.to } } : Asked {};
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(Rows(model), c.rows);
    }

    // Asked with nobody to make the move, the view learns that nothing moved.
    zorvik::Menu menu;
    FillMenu(menu, { "A", "B" }, 0);
    MenuModel model(menu);
    // The move itself is valid, since 2 is the end of two rows; it fails just for want of a
    // listener.
    EXPECT_FALSE(model.moveRows({}, 0, 1, {}, 2));
    EXPECT_EQ(Rows(model), (QStringList { u"A"_s, u"B"_s }));
    EXPECT_TRUE(model.flags(model.index(0)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(model.flags(model.index(0)) & Qt::ItemIsDropEnabled) << "drops go between rows";
    // The invalid index stands for the space between and below the rows, where a drop is accepted.
    EXPECT_TRUE(model.flags({}) & Qt::ItemIsDropEnabled);
}

TEST(MenuModel, GoesOnWithoutTheModelOnceItIsGone)
{
    zorvik::Menu menu;
    {
        // The model ends before the menu here; if the menu still called into it, the insertion
        // after this block would reach a destroyed object.
        MenuModel model(menu);
        menu.Insert(1);
    }
    // Nothing listens any more.
    menu.Insert(1);
    EXPECT_EQ(menu.Count(), 2);
}

} // namespace
