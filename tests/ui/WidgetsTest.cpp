/*
 * Drives live widgets (a folder list, a picture button, an editable combo box and an about window)
 * with simulated mouse and key input, and reads back their text, signals and drawn pixels. The
 * folder tests share a fixture that builds a temporary tree and sends each move through one
 * function, which resolves a value against the folder shown and hands the result to the list. The
 * picture tests render icons at a stated pixel ratio and reduce them to measures such as contrast,
 * coverage and centre of weight, so no reference images are needed. A pair of palettes, one light
 * and one dark, serves both the folder list and the buttons.
 */
#include "DirectoryListBox.h"
#include "IoError.h"
#include "QtPrinters.h"
#include "SampleBox.h"
#include "Settings.h"
#include "SpeedButton.h"
#include "Unit2.h"
#include "Version.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace zorvik::ui;
using namespace Qt::StringLiterals;

namespace {

QStringList rowTexts(const DirectoryListBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.item(i)->text();
    return texts;
}

// Matches the exact text, case included, and returns the topmost hit. Path levels come before
// subfolders, so a level of the same name would win. The result is -1 when no row matches, so
// check it before using it as an index.
int rowOf(const DirectoryListBox& box, const QString& text)
{
    for (int i = 0; i < box.count(); ++i)
        if (box.item(i)->text() == text)
            return i;
    return -1;
}

// The picture a row shows, as drawn at its size on the screen.
QImage pictureOf(const DirectoryListBox& box, int row)
{
    // The ratio 1.0 makes one image pixel equal one unit of the icon size whatever the screen's
    // scale; tests that read a fixed pixel depend on it.
    return box.item(row)->icon().pixmap(box.iconSize(), 1.0).toImage();
}

// A light and a dark theme, as a desktop gives them: text and ground of buttons and lists,
// and the greyed text of disabled controls.
struct Theme {
    const char* name;
    QPalette palette;
};

// Active and inactive groups get the same colours, so a result does not depend on whether the
// window has the focus. The disabled group differs only in its text. Roles not set here stay as a
// default-built palette has them.
QPalette themePalette(QColor ground, QColor list, QColor text, QColor greyed)
{
    QPalette palette;
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Button, ground);
        palette.setColor(group, QPalette::Window, ground);
        palette.setColor(group, QPalette::Base, list);
        for (const QPalette::ColorRole role :
            { QPalette::ButtonText, QPalette::WindowText, QPalette::Text })
            palette.setColor(group, role, text);
    }
    palette.setColor(QPalette::Disabled, QPalette::Button, ground);
    palette.setColor(QPalette::Disabled, QPalette::Base, list);
    for (const QPalette::ColorRole role :
        { QPalette::ButtonText, QPalette::WindowText, QPalette::Text })
        palette.setColor(QPalette::Disabled, role, greyed);
    return palette;
}

const Theme Themes[] = {
    { "light", themePalette({ 239, 239, 239 }, Qt::white, Qt::black, { 190, 190, 190 }) },
    { "dark", themePalette({ 53, 53, 53 }, { 35, 35, 35 }, { 230, 230, 230 }, { 120, 120, 120 }) },
};

// Contrast ratio of two colours as accessibility guidelines measure it: 1 for equal
// colours, 21 for black on white; 4.5 is what they ask of text.
qreal contrast(const QColor& a, const QColor& b)
{
    // Weights the linear channels by how bright the eye finds them. The weights add up to 1, so
    // white gives 1 and black gives 0. Alpha is not looked at, so callers must pass opaque
    // colours.
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve, which is a straight line near black and a power above it;
        // weighting the stored values directly would give wrong ratios.
        const auto linear
            = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const qreal la = luminance(a), lb = luminance(b);
    // Lighter over darker, so the order of the arguments does not matter. The 0.05 keeps the
    // division finite on black: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The box moved as the window moves it, through EnterDirectory from the folder shown; the
// process's current directory never moves with it.
class DirectoryListBoxTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, while TearDown still runs, so
    // TearDown has to cope with a box that was never made.
    void SetUp() override
    {
        // Taken before anything else, so that TearDown compares with the state before the test
        // touched any folder.
        m_startDir = zorvik::CurrentDirectory();
        ASSERT_TRUE(m_temp.isValid());
        // Expected paths are built from this string and compared as text, so it must hold no
        // doubled or trailing separators.
        m_root = QDir::cleanPath(m_temp.path());
        QDir root(m_root);
        // The names mix case, include a hidden folder and one in Cyrillic, and are created out of
        // order, so that sorting, filtering and encoding all show in the rows.
        for (const char* name : { "gamma", "Beta", "alpha", ".hidden", "Папка", "Beta/inner" })
            ASSERT_TRUE(root.mkpath(QString::fromUtf8(name)));
        QFile file(root.filePath(QStringLiteral("notes.txt")));
        // Creates an empty file: it must not turn up as a row, and one of the value cases opens it
        // by name.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        box = std::make_unique<DirectoryListBox>();
        Open(m_root.toStdString());
    }

    void TearDown() override
    {
        // The box goes first, so the check after it also covers what its destructor does.
        box.reset();
        EXPECT_EQ(zorvik::CurrentDirectory(), m_startDir);
    }

    void Open(const std::string& value)
    {
        // EnterDirectory runs before ShowDirectory is called. If it throws, the box is not
        // touched, which is what the test of folders that cannot be entered relies on.
        box->ShowDirectory(zorvik::EnterDirectory(box->Directory(), value));
    }

    // The rows of the path from the root down to folder.
    static QStringList levelsOf(const QString& folder)
    {
        // "/tmp/x" gives "/", "tmp", "x". Skipping empty parts drops the piece before the leading
        // slash, so "/" alone gives one level and not several.
        return QStringList { QStringLiteral("/") }
        + folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }

    QString sub(const QString& name) const { return m_root + QLatin1Char('/') + name; }

    std::string m_startDir;
    // Deletes the whole tree when the fixture is destroyed, which is after TearDown has released
    // the box.
    QTemporaryDir m_temp;
    QString m_root;
    std::unique_ptr<DirectoryListBox> box;
};

TEST_F(DirectoryListBoxTest, ShowsPathLevelsThenSortedVisibleSubfolders)
{
    const QStringList levels = levelsOf(m_root);
    // Splits the rows: 0 to depth - 2 are the levels above, depth - 1 is the folder shown and
    // depth is the first subfolder. For "/tmp/x" depth is 3, so rows 0 and 1 are above, row 2 is
    // shown and row 3 is a subfolder.
    const auto depth = static_cast<int>(levels.size());
    // Comparing the whole list also proves that .hidden and notes.txt are absent. Plain byte order
    // would put "Beta" before "alpha", so the sort must ignore case.
    EXPECT_EQ(rowTexts(*box),
        levels + (QStringList { u"alpha"_s, u"Beta"_s, u"gamma"_s, QString::fromUtf8("Папка") }));
    EXPECT_EQ(box->currentRow(), depth - 1);

    // Three pictures: an open folder for each level above, the folder shown, a closed
    // folder for each subfolder.
    const QImage open = pictureOf(*box, 0);
    const QImage shown = pictureOf(*box, depth - 1);
    const QImage closed = pictureOf(*box, depth);
    EXPECT_FALSE(open.isNull());
    EXPECT_NE(open, shown);
    EXPECT_NE(open, closed);
    EXPECT_NE(shown, closed);
    for (int i = 0; i < box->count(); ++i) {
        SCOPED_TRACE(box->item(i)->text().toStdString());
        const QImage& expected = i < depth - 1 ? open : i == depth - 1 ? shown : closed;
        EXPECT_EQ(pictureOf(*box, i), expected);
        EXPECT_EQ(box->visualItemRect(box->item(i)).height(), DirectoryListBox::RowHeight);
    }
}

TEST_F(DirectoryListBoxTest, FolderOutlinesStandOutOnALightAndADarkTheme)
{
    // An empty list would let the loops below pass without checking a single picture.
    ASSERT_GE(box->count(), 3);
    for (const Theme& theme : Themes) {
        // The same list in turn: its pictures follow a change of theme.
        box->setPalette(theme.palette);
        for (int row = 0; row < box->count(); ++row) {
            SCOPED_TRACE(testing::Message() << theme.name << " row " << row);
            // The left edge of every folder picture.
            const QColor outline = pictureOf(*box, row).pixelColor(1, 9);
            // contrast ignores alpha, so a half-transparent edge would be judged by a colour
            // nobody sees.
            ASSERT_EQ(outline.alpha(), 255);
            // On the white list the outline's luminance may be at most about 0.18 (1.05 / 4.5 -
            // 0.05). On the dark one, whose own luminance is about 0.017, it must be at least
            // about 0.25. No single colour meets both, so the pictures have to follow the palette.
            EXPECT_GE(contrast(outline, theme.palette.color(QPalette::Base)), 4.5);
        }
    }
}

TEST_F(DirectoryListBoxTest, RootShowsOnlyItselfAsLevel)
{
    // Reference pictures, taken while the temporary folder is still shown: the current row is the
    // folder shown and the last row is a subfolder.
    const QImage shown = pictureOf(*box, box->currentRow());
    const QImage closed = pictureOf(*box, box->count() - 1);
    Open("/");
    EXPECT_EQ(box->Directory(), "/");
    EXPECT_EQ(box->item(0)->text(), u"/"_s);
    EXPECT_EQ(pictureOf(*box, 0), shown);
    for (int i = 1; i < box->count(); ++i)
        EXPECT_EQ(pictureOf(*box, i), closed) << box->item(i)->text().toStdString();
    // A subfolder row opens that folder of the root.
    const int tmp = rowOf(*box, u"tmp"_s);
    // Rules out both -1, no such row, and 0, the row of the root itself.
    ASSERT_GT(tmp, 0);
    Open(box->RowPath(tmp));
    EXPECT_EQ(box->Directory(), "/tmp");
}

// Qt has separate codes for the main Return key and the keypad's Enter, so a list that handles one
// may miss the other.
enum class Gesture { DoubleClick, Return, Enter };

struct OpenCase {
    const char* name;
    Gesture gesture;
    const char* row; // nullptr: the level just above the folder shown
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OpenCase. Without it a failing case is printed as raw bytes.
void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture's SetUp runs for every case, so each gesture starts from a fresh tree and a fresh
// box.
class DirectoryListBoxOpenTest : public DirectoryListBoxTest,
                                 public ::testing::WithParamInterface<OpenCase> { };

TEST_P(DirectoryListBoxOpenTest, OpensRowByMouseOrKeyboard)
{
    // Wired as the main window wires it: the window runs the open under its error handler.
    QObject::connect(box.get(), &DirectoryListBox::openRequested, box.get(),
        [this](int row) { Open(box->RowPath(row)); });
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));

    const OpenCase& c = GetParam();
    // With n levels the folder shown is row n - 1 and its parent row n - 2. For "/tmp/x" n is 3,
    // so row 1, "tmp", is opened and "/tmp" is expected.
    const int row = c.row ? rowOf(*box, QString::fromUtf8(c.row))
                          : static_cast<int>(levelsOf(m_root).size()) - 2;
    ASSERT_GE(row, 0);
    const QString expected = c.row ? sub(QString::fromUtf8(c.row)) : QFileInfo(m_root).path();
    // Created after SetUp has opened the folder, so it counts only the change the gesture causes.
    QSignalSpy changed(box.get(), &DirectoryListBox::directoryChanged);

    if (c.gesture == Gesture::DoubleClick) {
        // An item view takes mouse events on its viewport, and visualItemRect is in the viewport's
        // coordinates; the keys below go to the box itself.
        QTest::mouseDClick(
            box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(row)).center());
    } else {
        // A key press carries no position, so the row has to be current before the key is sent.
        box->setCurrentRow(row);
        QTest::keyClick(box.get(), c.gesture == Gesture::Return ? Qt::Key_Return : Qt::Key_Enter);
    }

    EXPECT_EQ(QString::fromStdString(box->Directory()), expected);
    // Exactly one signal, so a gesture handled twice is caught. It is an ASSERT because the next
    // check reads the first signal's argument.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), expected);
    // Only the leading rows are compared: when the parent is opened, the subfolders after them
    // depend on what else lies beside the temporary folder.
    EXPECT_EQ(rowTexts(*box).mid(0, levelsOf(expected).size()), levelsOf(expected));
}

INSTANTIATE_TEST_SUITE_P(Gestures, DirectoryListBoxOpenTest,
    ::testing::Values(OpenCase { "DoubleClickSubfolder", Gesture::DoubleClick, "Beta" },
        OpenCase { "ReturnOnCyrillicSubfolder", Gesture::Return, "Папка" },
        OpenCase { "EnterOnSubfolder", Gesture::Enter, "alpha" },
        OpenCase { "DoubleClickParent", Gesture::DoubleClick, nullptr },
        OpenCase { "ReturnOnParent", Gesture::Return, nullptr }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DirectoryListBoxTest, DoubleClickBelowTheRowsOpensNothing)
{
    // Nothing is connected to the signal in this test, so the request itself is counted rather
    // than a change of folder.
    QSignalSpy requested(box.get(), &DirectoryListBox::openRequested);
    box->resize(200, 1000);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const QRect last = box->visualItemRect(box->item(box->count() - 1));
    // A full row height under the last row. The tall resize makes room for the point, and the
    // ASSERT below confirms that it lies inside the viewport, where a user could click.
    const QPoint below(last.center().x(), last.bottom() + last.height());
    ASSERT_TRUE(box->viewport()->rect().contains(below));
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(requested.count(), 0);
}

TEST_F(DirectoryListBoxTest, FolderThatCannotBeEnteredChangesNothing)
{
    const QStringList before = rowTexts(*box);
    QSignalSpy changed(box.get(), &DirectoryListBox::directoryChanged);
    // The first value is absolute, the second relative to the folder shown. The code tells a
    // missing last part from a missing folder on the way to it.
    const std::pair<QString, int> cases[] = {
        { sub(u"missing"_s), 2 }, // File not found
        { QStringLiteral("missing/deeper"), 3 }, // Invalid filename: a folder above is missing
    };
    for (const auto& [bad, code] : cases) {
        SCOPED_TRACE(bad.toStdString());
        // Caught by hand rather than with EXPECT_THROW, because the code inside the error is
        // checked too.
        try {
            Open(bad.toStdString());
            ADD_FAILURE() << "no IoError";
        } catch (const zorvik::IoError& e) {
            EXPECT_EQ(e.code(), code);
        }
        EXPECT_EQ(QString::fromStdString(box->Directory()), m_root);
        EXPECT_EQ(rowTexts(*box), before);
    }
    // A listed folder that has gone since.
    const int gone = rowOf(*box, u"gamma"_s);
    // Removed behind the box's back: the row stays listed and RowPath still answers for it. The
    // later comparison with the earlier rows, gamma included, shows that a failed open does not
    // reread the list.
    ASSERT_TRUE(QDir(m_root).rmdir(u"gamma"_s));
    EXPECT_THROW(Open(box->RowPath(gone)), zorvik::IoError);
    EXPECT_EQ(QString::fromStdString(box->Directory()), m_root);
    EXPECT_EQ(rowTexts(*box), before);
    EXPECT_EQ(changed.count(), 0);
}

struct ValueCase {
    const char* name;
    const char* value;
    const char* expected; // relative to the temporary folder; "" for itself
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.value;
}

class DirectoryListBoxValueTest : public DirectoryListBoxTest,
                                  public ::testing::WithParamInterface<ValueCase> { };

TEST_P(DirectoryListBoxValueTest, ValueIsTakenFromTheFolderShown)
{
    const ValueCase& c = GetParam();
    Open(c.value);
    const QString expected = *c.expected ? sub(QString::fromUtf8(c.expected)) : m_root;
    EXPECT_EQ(QString::fromStdString(box->Directory()), expected);
    // Directory alone would not show that the list followed, so the current row's text is compared
    // as well.
    EXPECT_EQ(box->item(box->currentRow())->text(), QFileInfo(expected).fileName());
}

// The tree holds no .js file, so the wildcard case shows that the pattern need not match anything
// for its folder to be entered.
INSTANTIATE_TEST_SUITE_P(Values, DirectoryListBoxValueTest,
    ::testing::Values(ValueCase { "Subfolder", "Beta", "Beta" },
        ValueCase { "CyrillicSubfolder", "Папка", "Папка" },
        ValueCase { "DotDot", "Beta/inner/..", "Beta" },
        ValueCase { "Dot", "./Beta/inner", "Beta/inner" },
        ValueCase { "FileMeansItsFolder", "notes.txt", "" },
        ValueCase { "WildcardMeansItsFolder", "Beta/*.js", "Beta" }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SpeedButtonTest, TabReachesItSpacePressesItAClickLeavesTheFocus)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* button = new SpeedButton(SpeedButton::Glyph::TriangleUp, u"Переместить выше"_s, &window);
    // Below the field, so that the two do not overlap. The window owns both children and deletes
    // them with itself.
    button->move(0, 40);
    // A fatal failure inside a helper only leaves the helper; this wrapper ends the test as well.
    // The window must be active, since Qt gives the keyboard focus only within the active window.
    ASSERT_NO_FATAL_FAILURE(windowtest::ShowActive(window));
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));

    QSignalSpy clicked(button, &SpeedButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(edit->hasFocus());

    // Tab follows the order in which the children were created, so the button comes right after
    // the field.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
    // The spy keeps counting: one click from the mouse and one from the space bar.
    EXPECT_EQ(clicked.count(), 2);
}

TEST(SpeedButtonTest, HintIsTooltipAndWhatAScreenReaderSays)
{
    // A screen reader names the button by its hint, whether it shows a picture or "...".
    const auto spokenName = [](SpeedButton& button) {
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&button);
        // A missing interface yields an empty name, so the comparison fails instead of the test
        // crashing.
        return spoken ? spoken->text(QAccessible::Name) : QString();
    };
    SpeedButton pictured(SpeedButton::Glyph::Cross, u"Удалить"_s);
    EXPECT_EQ(pictured.toolTip(), u"Удалить"_s);
    EXPECT_EQ(spokenName(pictured), u"Удалить"_s);
    EXPECT_FALSE(pictured.icon().isNull());

    SpeedButton caption(SpeedButton::Glyph::None, u"Выбрать файл"_s);
    caption.setText(u"..."_s);
    EXPECT_EQ(caption.toolTip(), u"Выбрать файл"_s);
    EXPECT_EQ(spokenName(caption), u"Выбрать файл"_s);
    EXPECT_TRUE(caption.icon().isNull());
}

// How much of a picture is covered, where the coverage's weight lies (as a fraction of the
// side) and the colour of its most opaque pixel.
struct Ink {
    // Sum of alpha in pixels: an opaque pixel adds 1, a half-covered one 0.5.
    qreal coverage = 0;
    // Stays at (0, 0) when nothing is covered.
    QPointF centre;
    QColor colour;
};

Ink inkOf(const QImage& image)
{
    Ink ink;
    QPointF sum;
    // Starts at 0 and is only beaten by a larger alpha, so transparent pixels never supply the
    // colour, and among equally opaque ones the first in reading order does.
    int opaquest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            ink.coverage += pixel.alphaF();
            // Measures to pixel centres. In an 18-pixel row with only pixels 0 and 17 covered,
            // (0.5 + 17.5) / 2 = 9, which is 0.5 of the side; without the halves it would come out
            // as 0.472.
            sum += pixel.alphaF() * QPointF(x + 0.5, y + 0.5);
            if (pixel.alpha() > opaquest) {
                opaquest = pixel.alpha();
                ink.colour = pixel;
            }
        }
    // Avoids dividing by zero on an empty picture. Both axes are divided by the width, so the
    // picture has to be square.
    if (ink.coverage > 0)
        ink.centre = sum / ink.coverage / image.width();
    return ink;
}

TEST(SpeedButtonTest, GlyphsStandOutOnALightAndADarkTheme)
{
    using G = SpeedButton::Glyph;
    for (const G glyph : { G::DoubleChevronUp, G::TriangleUp, G::TriangleLeft, G::Cross,
             G::TriangleRight, G::DoubleChevronDown, G::TriangleDown }) {
        // The same button in turn: its picture follows a change of theme.
        SpeedButton button(glyph, u"hint"_s);
        for (const Theme& theme : Themes) {
            SCOPED_TRACE(testing::Message() << theme.name << " glyph " << static_cast<int>(glyph));
            button.setPalette(theme.palette);
            const QColor ground = theme.palette.color(QPalette::Button);
            const Ink ink = inkOf(button.icon().pixmap(QSize(18, 18), 1.0).toImage());
            ASSERT_EQ(ink.colour.alpha(), 255);
            EXPECT_GE(contrast(ink.colour, ground), 4.5);

            // Greyed as the theme greys a disabled button's text.
            const Ink greyed
                = inkOf(button.icon().pixmap(QSize(18, 18), 1.0, QIcon::Disabled).toImage());
            // rgb() leaves alpha out, so only red, green and blue have to match the palette.
            EXPECT_EQ(greyed.colour.rgb(),
                theme.palette.color(QPalette::Disabled, QPalette::ButtonText).rgb());
        }
    }
}

TEST(SpeedButtonTest, GlyphsAreDistinctShapesInTheButtonTextColour)
{
    using G = SpeedButton::Glyph;
    // Where each shape's weight lies, as a fraction of the side: pointed shapes are heavier
    // away from their tip.
    struct Case {
        G glyph;
        int dx; // -1 left of centre, 0 centred, +1 right
        int dy;
    };
    // y grows downwards, so a triangle pointing up, with its broad base below, has dy 1. One
    // reaching from y 3 to 15 would have its weight two thirds down, at 11, or 0.61 of the side.
    const Case cases[] = { { G::DoubleChevronUp, 0, 0 }, { G::TriangleUp, 0, 1 },
        { G::TriangleLeft, 1, 0 }, { G::Cross, 0, 0 }, { G::TriangleRight, -1, 0 },
        { G::DoubleChevronDown, 0, 0 }, { G::TriangleDown, 0, -1 } };
    // The band from 0.47 to 0.53 is about half a pixel either way at 18 pixels, so uneven edge
    // smoothing does not make a symmetrical shape count as off centre.
    auto side = [](qreal at) { return at < 0.47 ? -1 : at > 0.53 ? 1 : 0; };

    QList<QImage> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.glyph));
        SpeedButton button(c.glyph, u"hint"_s);
        EXPECT_EQ(button.iconSize(), QSize(18, 18));
        const QImage normal = button.icon().pixmap(QSize(18, 18), 1.0).toImage();
        ASSERT_EQ(normal.size(), QSize(18, 18));
        // A clear corner means the picture brings no background of its own and the button's ground
        // shows through.
        EXPECT_EQ(normal.pixelColor(0, 0).alpha(), 0);
        const Ink ink = inkOf(normal);
        // Out of 324 pixels. A nearly empty picture would have a centre that says nothing about
        // its shape.
        ASSERT_GT(ink.coverage, 12);
        EXPECT_EQ(ink.colour.rgba(), button.palette().color(QPalette::ButtonText).rgba());
        EXPECT_EQ(side(ink.centre.x()), c.dx);
        EXPECT_EQ(side(ink.centre.y()), c.dy);
        // Needed beside the balance check: both double chevrons and the cross are centred, so only
        // comparing the images tells them apart.
        EXPECT_FALSE(seen.contains(normal));
        seen << normal;

        // Drawn anew at device resolution, not an 18-pixel picture blown up.
        const QPixmap dense = button.icon().pixmap(QSize(18, 18), 2.0);
        EXPECT_EQ(dense.size(), QSize(36, 36));
        EXPECT_EQ(dense.deviceIndependentSize(), QSizeF(18, 18));
        // Twice the side means four times the pixels. With a coverage of 50 the dense picture must
        // come to 200, give or take 5.
        EXPECT_NEAR(inkOf(dense.toImage()).coverage, 4 * ink.coverage, 0.1 * ink.coverage);

        const Ink grey = inkOf(button.icon().pixmap(QSize(18, 18), 1.0, QIcon::Disabled).toImage());
        // Equal coverage means the disabled picture keeps the shape and opacity and changes only
        // the colour.
        EXPECT_NEAR(grey.coverage, ink.coverage, 0.01);
        EXPECT_NE(grey.colour.rgb(), ink.colour.rgb());
    }
}

TEST(SampleBoxTest, TheFieldKeepsItsTextWhateverTheEntriesDo)
{
    // Declared before the box, so it is destroyed after it; setModel does not hand over ownership.
    QStringListModel entries({ u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"Delta"_s });
    SampleBox box(13);
    box.setModel(&entries);
    // Listens before FollowEntry and SetText, so the zero expected further down covers those calls
    // too, not just the changes to the model.
    QSignalSpy changed(&box, &SampleBox::Change);
    // The entry the combo box counts as current is the one each change below aims at: that is
    // where Qt copies an entry's text into the field.
    box.FollowEntry(1, u"Beta"_s);
    box.SetText(u"shown"_s);

    // The changes run in order on one model, each starting from what the last one left: Bravo
    // takes Beta's place, moves to the top and is removed, a blank row is inserted there, then all
    // rows give way to two blanks. The reset must stay last, as the typing below needs Gamma to
    // complete from.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "rename", [&] { entries.setData(entries.index(1), u"Bravo"_s); } },
        { "move", [&] { entries.moveRows({}, 1, 1, {}, 0); } },
        { "remove", [&] { entries.removeRows(0, 1); } },
        { "insert", [&] { entries.insertRows(0, 1); } },
        { "empty and fill",
            [&] {
                entries.removeRows(0, entries.rowCount());
                entries.insertRows(0, 2);
            } },
        { "reset",
            [&] {
                entries.setStringList({ u"Alpha"_s, u"Beta"_s, u"Gamma"_s });
            } },
    };
    for (const auto& [name, change] : changes) {
        change();
        EXPECT_EQ(box.currentText(), u"shown"_s) << name;
    }
    EXPECT_EQ(changed.count(), 0);

    // The user's typing is a change, and completes from the model's entries.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    // Selects the old text so that typing replaces it instead of adding to it.
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), u"ga"_s);
    // Completed as typed; the window puts the entry's own spelling in its place.
    EXPECT_EQ(box.currentText(), u"gamma"_s);
    // A lower bound, since typing two letters and completing them may signal more than once. The
    // count is then kept to show that the Down key adds to it.
    EXPECT_GE(changed.count(), 1);
    const int typed = int(changed.count());
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_GT(changed.count(), typed);
}

class AboutTest : public ::testing::Test {
protected:
    // Built anew for each test and hidden until ShowAbout, so no test sees a window another one
    // left open.
    TfrmAbout about;
};

TEST_F(AboutTest, PictureAndWholeTextInAWindowOfFixedSize)
{
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.windowTitle(), u"О программе"_s);
    // Equal minimum and maximum sizes are how a Qt window is kept from being resized.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    about.ShowAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));

    // The picture whole, left of the text, both inside the window.
    const QRect picture = about.imgAuthor->geometry();
    const QRect text = about.memAbout->geometry();
    EXPECT_TRUE(about.rect().contains(picture));
    EXPECT_TRUE(about.rect().contains(text));
    EXPECT_LT(picture.right(), text.left());
    // Compared in device-independent units, so the picture fills its label exactly, neither
    // cropped nor padded, at any pixel ratio.
    EXPECT_EQ(about.imgAuthor->pixmap().deviceIndependentSize(), QSizeF(picture.size()));
    // Every line shows without scrolling, and typing changes nothing.
    EXPECT_LE(about.memAbout->document()->size().height(), about.memAbout->viewport()->height());
    const QString written = about.memAbout->toPlainText();
    QTest::keyClicks(about.memAbout, u"x"_s);
    EXPECT_EQ(about.memAbout->toPlainText(), written);

    const QStringList lines = about.memAbout->toPlainText().split(u'\n');
    // More than the three opening lines compared next, so the window must also have text after its
    // name, version and blank line.
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines.mid(0, 3),
        (QStringList { u"Зорвик"_s, u"версия "_s + QLatin1String(zorvik::Version), u""_s }));
    for (QTextBlock b = about.memAbout->document()->begin(); b.isValid(); b = b.next())
        EXPECT_TRUE(b.blockFormat().alignment() & Qt::AlignHCenter) << b.text().toStdString();

    // The text lies on the window's own ground: an empty corner of the text area has the
    // colour of the gap beside it.
    const QImage shot = about.grab().toImage();
    // Half way between the picture's right edge and the text's left edge, where only the window
    // itself is drawn.
    const QPoint gap((picture.right() + text.left()) / 2, picture.center().y());
    // Six pixels in from the corner keeps clear of the text area's edge. Widget coordinates serve
    // as image coordinates here, which holds at a device pixel ratio of 1.
    EXPECT_EQ(shot.pixelColor(text.bottomRight() - QPoint(6, 6)), shot.pixelColor(gap));
}

TEST_F(AboutTest, ShownCentredAndStaysShownWhenShownAgain)
{
    about.ShowAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const QRect screen = about.screen()->availableGeometry();
    // Centres are whole pixels and odd sizes round, so one pixel of drift on each axis is allowed.
    EXPECT_LE((about.frameGeometry().center() - screen.center()).manhattanLength(), 2);

    about.ShowAbout();
    EXPECT_TRUE(about.isVisible());
    // No modal widget means the about window leaves the rest of the program usable while it is
    // open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutTest, EscAndEnterHideIt)
{
    // Each key is sent to the window and to the text area, since a text area may use up a key
    // before its window sees it. That makes six rounds, each showing the window again after the
    // last key hid it.
    for (const Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter })
        for (QWidget* target :
            { static_cast<QWidget*>(&about), static_cast<QWidget*>(about.memAbout) }) {
            SCOPED_TRACE(testing::Message() << key << " " << target->objectName().toStdString());
            about.ShowAbout();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
            QTest::keyClick(target, key);
            EXPECT_FALSE(about.isVisible());
        }
    // Other keys leave it.
    about.ShowAbout();
    QTest::keyClick(about.memAbout, Qt::Key_Down);
    QTest::keyClick(&about, Qt::Key_Space);
    EXPECT_TRUE(about.isVisible());
}

TEST_F(AboutTest, AnyClickHidesIt)
{
    struct Target {
        const char* name;
        QWidget* widget;
    };
    // The text area takes clicks on its viewport, not on the outer frame widget, so the viewport
    // is the target.
    const Target targets[] = { { "memAbout", about.memAbout->viewport() },
        { "imgAuthor", about.imgAuthor }, { "window", &about } };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        about.ShowAbout();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        // The window itself: the gap between the picture and the text.
        const QPoint gap(
            (about.imgAuthor->geometry().right() + about.memAbout->geometry().left()) / 2,
            about.imgAuthor->geometry().center().y());
        // No child at this point, so a user's click there really would reach the window and not
        // the picture or the text.
        ASSERT_EQ(about.childAt(gap), nullptr);
        const QPoint at = t.widget == &about ? gap : t.widget->rect().center();
        QTest::mouseClick(t.widget, Qt::LeftButton, {}, at);
        EXPECT_FALSE(about.isVisible());
    }
}

} // namespace
