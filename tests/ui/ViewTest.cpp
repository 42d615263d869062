// The main window as a view of a long menu: finding items and going to one, a window that
// grows, its title, the link label on any palette, and what a screen reader is told.
#include "AnsiText.h"
#include "DirectoryListBox.h"
#include "ErrorDisplay.h"
#include "FindBar.h"
#include "LinkReportWindow.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "PathText.h"
#include "QtPrinters.h"
#include "SampleBox.h"
#include "SpeedButton.h"
#include "Unit1.h"
#include "Version.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace zorvik::ui;
using namespace zorvik::ui::windowtest;

namespace {

// One indent step as the widgets show it.
const QString Indent = QStringLiteral("\u00A0 \u00A0 ");
const QString Program = QStringLiteral("Зорвик v") + QLatin1String(zorvik::Version);

// A fresh window in a fresh folder, which is where the program starts and the site folder;
// messages are collected instead of shown.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = QDir::currentPath();
        ASSERT_TRUE(m_temp.isValid());
        dir = QFileInfo(m_temp.path()).canonicalFilePath();
        ASSERT_TRUE(QDir::setCurrent(dir));
        ErrorDisplay::SetSink([this](const ErrorDisplay::Message& m) { messages.push_back(m); });
        editor = std::make_unique<zorvik::MenuEditor>();
        form = std::make_unique<TForm1>(*editor);
        ASSERT_NO_FATAL_FAILURE(ShowActive(*form));
    }

    void TearDown() override
    {
        form.reset();
        ErrorDisplay::SetSink({});
        QDir::setCurrent(m_oldDir);
    }

    void Load(const std::vector<std::pair<QString, QString>>& items, int selectedNo = 0)
    {
        PutItems(editor->Items(), items, selectedNo);
        form->FromArrayToLists();
    }

    void Touch(const QString& name)
    {
        QFile file(dir + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    int Current() const { return form->lbxList->ItemIndex(); }
    QString Found() const { return form->pnlFind->lblFound->text(); }
    std::vector<int> Marked() const
    {
        std::vector<int> rows;
        const auto* marks = static_cast<const FoundRowsDelegate*>(form->lbxList->itemDelegate());
        for (int row = 0; row < form->lbxList->count(); ++row)
            if (marks->Marked(row))
                rows.push_back(row);
        return rows;
    }

    QString m_oldDir;
    QTemporaryDir m_temp;
    QString dir;
    std::vector<ErrorDisplay::Message> messages;
    std::unique_ptr<zorvik::MenuEditor> editor;
    std::unique_ptr<TForm1> form;
};

// --- Find and go to --------------------------------------------------------------------

TEST_F(ViewTest, TheFindLineMarksCountsAndStepsThroughTheRowsFound)
{
    Load({ { QStringLiteral("Главная"), QStringLiteral("index.htm") },
        { Indent + QStringLiteral("Новости"), QStringLiteral("news/index.htm") },
        { Indent + QStringLiteral("Прайс&nbsp;&laquo;Опт&raquo;"), QStringLiteral("price.htm") },
        { QStringLiteral("Контакты"), QStringLiteral("contacts.htm") },
        { Indent + Indent + QStringLiteral("Архив новостей"), QStringLiteral("news/old.htm") } });
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(form->pnlFind->isVisible());
    QLineEdit* find = form->pnlFind->ediFind;
    EXPECT_EQ(QApplication::focusWidget(), find);

    // As the text is typed the choice goes to the first row holding it, and the fields show it.
    TypeText(find, QStringLiteral("НОВОСТ"));
    EXPECT_EQ(Marked(), (std::vector<int> { 1, 4 }));
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(form->ediCaption->text(), Indent + QStringLiteral("Новости"));
    EXPECT_EQ(Found(), QStringLiteral("1 из 2"));

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
        QString found;
    } steps[] = {
        { Qt::Key_F3, Qt::NoModifier, 4, QStringLiteral("2 из 2") },
        { Qt::Key_F3, Qt::NoModifier, 1, QStringLiteral("1 из 2") }, // round the end
        { Qt::Key_F3, Qt::ShiftModifier, 4, QStringLiteral("2 из 2") },
        { Qt::Key_Return, Qt::NoModifier, 1, QStringLiteral("1 из 2") },
        { Qt::Key_Return, Qt::ShiftModifier, 4, QStringLiteral("2 из 2") },
    };
    for (const auto& step : steps) {
        QTest::keyClick(find, step.key, step.modifiers);
        EXPECT_EQ(Current(), step.row) << step.key;
        EXPECT_EQ(Found(), step.found) << step.key;
    }
    EXPECT_EQ(form->ediLink->text(), QStringLiteral("news/old.htm"));

    // The row found is in sight above the line, not under it.
    const QRect rowRect = form->lbxList->visualRect(form->lbxList->model()->index(4, 0));
    EXPECT_TRUE(form->lbxList->viewport()->rect().contains(rowRect));
    EXPECT_GE(form->pnlFind->y(), form->lbxList->viewport()->geometry().bottom());

    // Entities as shown, and links.
    Retype(find, QStringLiteral("айс «опт»"));
    EXPECT_EQ(Marked(), std::vector<int> { 2 });
    Retype(find, QStringLiteral("CONTACTS"));
    EXPECT_EQ(Marked(), std::vector<int> { 3 });
    EXPECT_EQ(Current(), 3);
    // From a row that does not hold it, on to the next that does.
    Retype(find, QStringLiteral("новост"));
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(Found(), QStringLiteral("2 из 2"));

    // The rows found follow the menu.
    form->lbxList->SetItemIndex(4);
    form->lbxListClick();
    form->sbnDelClick();
    EXPECT_EQ(Marked(), std::vector<int> { 1 });
    EXPECT_EQ(Found(), QStringLiteral("— из 1"));
    Retype(find, QStringLiteral("нет такого"));
    EXPECT_EQ(Marked(), std::vector<int> {});
    EXPECT_EQ(Found(), QStringLiteral("не найдено"));

    // Escape closes the line and takes the marks away; the list has the keys again.
    Retype(find, QStringLiteral("новост"));
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(form->pnlFind->isVisible());
    EXPECT_EQ(Marked(), std::vector<int> {});
    EXPECT_EQ(QApplication::focusWidget(), form->lbxList);
    // From the list as well, the line opened again with the text it had.
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Marked(), (std::vector<int> { 1 }));
    form->lbxList->setFocus();
    QTest::keyClick(form->lbxList, Qt::Key_Escape);
    EXPECT_FALSE(form->pnlFind->isVisible());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ViewTest, GoToTakesTheItemNumberAndChoosesItsRow)
{
    std::vector<std::pair<QString, QString>> items;
    for (int n = 1; n <= 300; ++n)
        items.emplace_back(QStringLiteral("Пункт %1").arg(n), QStringLiteral("p%1.htm").arg(n));
    Load(items);
    const struct {
        std::optional<int> answer;
        int row;
    } cases[] = { { 250, 249 }, { std::nullopt, 249 }, { 301, 249 }, { 0, 249 }, { 1, 0 } };
    for (const auto& c : cases) {
        int askedCount = 0;
        form->GoToDialog->AnswerNext([&](int count) {
            askedCount = count;
            return c.answer;
        });
        QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(askedCount, 300);
        EXPECT_EQ(Current(), c.row) << c.answer.value_or(-1);
        EXPECT_EQ(form->ediLink->text(), items[std::size_t(c.row)].second);
    }
    const QRect row = form->lbxList->visualRect(form->lbxList->model()->index(0, 0));
    EXPECT_TRUE(form->lbxList->viewport()->rect().contains(row));
}

TEST_F(ViewTest, TypingInTheListPassesOverTheIndent)
{
    Load({ { QStringLiteral("Главная"), QString() },
        { Indent + QStringLiteral("Новости"), QString() },
        { Indent + Indent + QStringLiteral("Архив"), QString() } });
    qint64 now = 10'000;
    form->lbxList->SetClock([&now] { return now; });
    form->lbxList->setFocus();
    TypeText(form->lbxList, QStringLiteral("н"));
    EXPECT_EQ(Current(), 1);
    now += ListBox::TypingPause;
    TypeText(form->lbxList, QStringLiteral("ар"));
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(form->ediCaption->text(), Indent + Indent + QStringLiteral("Архив"));
}

// --- A window that grows ----------------------------------------------------------------

struct Place {
    QWidget* control;
    QRect atStart;
    // What the control does with the room a larger window gives: move right, move down, grow
    // wide, grow tall.
    bool right, down, wide, tall;
};

// Every control, where it has always stood at the start size.
std::vector<Place> Places(const TForm1& f)
{
    return {
        { f.lbxList, { 8, 8, 265, 345 }, false, false, true, true },
        { f.GroupBox1, { 8, 359, 541, 57 }, false, true, true, false },
        { f.cbxList, { 11, 21, 518, 21 }, false, false, true, false },
        { f.GroupBox2, { 284, 8, 265, 345 }, true, false, false, true },
        { f.Label3, { 8, 18, 249, 13 }, false, false, false, false },
        { f.ediCaption, { 8, 34, 249, 21 }, false, false, false, false },
        { f.Label1, { 9, 61, 249, 13 }, false, false, false, false },
        { f.dlbLocalHomeDir, { 8, 77, 249, 103 }, false, false, false, true },
        { f.Label4, { 8, 186, 249, 13 }, false, true, false, false },
        { f.ediLink, { 8, 202, 227, 21 }, false, true, false, false },
        { f.sbnSelect, { 235, 202, 21, 21 }, false, true, false, false },
        { f.Label5, { 8, 229, 249, 13 }, false, true, false, false },
        { f.sbnAddUp, { 10, 251, 24, 24 }, false, true, false, false },
        { f.sbnUp, { 40, 251, 24, 24 }, false, true, false, false },
        { f.sbnFrw, { 10, 281, 24, 24 }, false, true, false, false },
        { f.sbnDel, { 40, 281, 24, 24 }, false, true, false, false },
        { f.sbnBkw, { 70, 281, 24, 24 }, false, true, false, false },
        { f.CheckBox1, { 102, 284, 73, 17 }, false, true, false, false },
        { f.sbnAddDown, { 10, 311, 24, 24 }, false, true, false, false },
        { f.sbnDown, { 40, 311, 24, 24 }, false, true, false, false },
        { f.lblCurDirPrg, { 218, 326, 41, 13 }, false, true, false, false },
    };
}

QRect Grown(const Place& place, int dx, int dy)
{
    QRect r = place.atStart;
    r.translate(place.right ? dx : 0, place.down ? dy : 0);
    r.setSize(r.size() + QSize(place.wide ? dx : 0, place.tall ? dy : 0));
    return r;
}

// A second window open at the same time opens beside the first, not exactly over it; once the
// first is closed, the next one takes its place again.
TEST_F(ViewTest, ASecondWindowOpensBesideTheFirst)
{
    // Places of this test's own, whatever windows other tests hold open meanwhile.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("runtime")));
    qputenv("XDG_RUNTIME_DIR", (dir + QStringLiteral("/runtime")).toUtf8());
    zorvik::MenuEditor first, second, third;
    auto a = std::make_unique<TForm1>(first);
    auto b = std::make_unique<TForm1>(second);
    EXPECT_EQ(b->pos(), a->pos() + QPoint(30, 30));
    const QPoint place = a->pos();
    a.reset();
    const TForm1 c(third);
    EXPECT_EQ(c.pos(), place);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

// Where a shown control reaches out of the window's visible area, or nothing at all when every
// one is wholly in view with no scroll bar.
std::string OutOfView(const TForm1& f)
{
    std::string out;
    const QRect visible = f.ClientArea->viewport()->rect();
    QList<QWidget*> controls = f.Canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    controls += f.GroupBox2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* control : controls) {
        if (control->isHidden())
            continue;
        const QRect at(control->mapTo(f.ClientArea->viewport(), QPoint()), control->size());
        if (!visible.contains(at))
            out += control->metaObject()->className() + std::string(" ")
                + control->objectName().toStdString() + " at " + std::to_string(at.x()) + ","
                + std::to_string(at.y()) + " " + std::to_string(at.width()) + "x"
                + std::to_string(at.height()) + "; ";
    }
    if (f.ClientArea->horizontalScrollBar()->isVisible())
        out += "a sideways scroll bar; ";
    if (f.ClientArea->verticalScrollBar()->isVisible())
        out += "an upright scroll bar; ";
    return out;
}

TEST_F(ViewTest, TheControlsStandWhereTheyAlwaysHaveAtTheStartSizeAndUseTheRoomOfALargerWindow)
{
    ASSERT_EQ(form->frameGeometry().size(), QSize(565, 471));
    for (const Place& place : Places(*form))
        EXPECT_EQ(place.control->geometry(), place.atStart)
            << place.control->metaObject()->className();
    EXPECT_EQ(OutOfView(*form), "");

    const QSize start = form->size();
    const struct {
        int dx, dy;
    } sizes[] = { { 200, 100 }, { 0, 300 }, { 0, 0 } };
    for (const auto& size : sizes) {
        form->resize(start + QSize(size.dx, size.dy));
        QApplication::processEvents();
        for (const Place& place : Places(*form))
            EXPECT_EQ(place.control->geometry(), Grown(place, size.dx, size.dy))
                << place.control->metaObject()->className() << " " << size.dx << "," << size.dy;
        EXPECT_EQ(OutOfView(*form), "") << size.dx << "," << size.dy;
    }

    // Somewhat smaller, the lists give up the room and everything stays in view.
    form->resize(start - QSize(100, 40));
    QApplication::processEvents();
    EXPECT_EQ(OutOfView(*form), "");
    EXPECT_LT(form->lbxList->width(), 265);
    EXPECT_EQ(form->GroupBox2->width(), 265);

    // Much smaller, the window scrolls, and everything can be scrolled to.
    form->resize(300, 250);
    QApplication::processEvents();
    EXPECT_TRUE(form->ClientArea->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(form->ClientArea->verticalScrollBar()->isVisible());
    EXPECT_GE(form->Canvas->width(), form->GroupBox2->geometry().right() + 1);
    EXPECT_GE(form->Canvas->height(), form->GroupBox1->geometry().bottom() + 1);
}

// Long captions widen the window by their rule, but never past the screen, and never so that a
// control of the item group or the line under the sample leaves the window: the item list gives
// up the room, at the opening size and at any larger one.
TEST_F(ViewTest, EveryControlIsInViewWhateverTheCaptions)
{
    const QString longCaption = QStringLiteral("Очень длинное название раздела ").repeated(10);
    std::vector<std::pair<QString, QString>> longMenu;
    for (int i = 0; i < 40; ++i)
        longMenu.emplace_back(longCaption + QString::number(i), QStringLiteral("p.htm"));
    const struct {
        const char* what;
        std::vector<std::pair<QString, QString>> items;
        bool kept;
    } menus[] = {
        { "no menu", {}, false },
        { "a short menu, a kept one", PagesOf({ QStringLiteral("Главная") }), true },
        { "40 long captions", longMenu, false },
        { "40 long captions, a kept one", longMenu, true },
    };
    for (const auto& menu : menus) {
        SCOPED_TRACE(menu.what);
        if (menu.kept)
            editor->Kept().Keep(ItemLine(true, "k.htm", "K"), {}, 1);
        form.reset();
        editor = std::make_unique<zorvik::MenuEditor>();
        form = std::make_unique<TForm1>(*editor);
        ASSERT_NO_FATAL_FAILURE(ShowActive(*form));
        Load(menu.items);
        QApplication::processEvents();
        ASSERT_EQ(form->lblKept->isVisible(), menu.kept);
        EXPECT_LE(form->frameGeometry().width(), form->screen()->availableGeometry().width());
        EXPECT_EQ(OutOfView(*form), "") << "at the opening size";
        form->resize(1500, 900);
        QApplication::processEvents();
        EXPECT_EQ(OutOfView(*form), "") << "at 1500 x 900";
        // The list takes the room that is left.
        EXPECT_GE(form->lbxList->width(), 1500 - 300);
        EXPECT_GE(form->GroupBox2->geometry().right(), form->ClientArea->viewport()->width() - 20);
        for (const zorvik::KeptMenu& kept : editor->Kept().List())
            editor->Kept().Remove(kept);
    }
}

TEST_F(ViewTest, ALongCaptionWidensTheControlsOfALargerWindowFromTheirOwnPlaces)
{
    form->resize(form->size() + QSize(0, 100));
    QApplication::processEvents();
    // The widening rule, as at the start size; the height the user gave stays, and the list
    // takes what the item group leaves of the width.
    Load({ { QString(60, u'b'), QString() } });
    QApplication::processEvents();
    EXPECT_EQ(form->OuterWidth(), 580);
    EXPECT_EQ(form->lbxList->height(), 445);
    EXPECT_EQ(form->GroupBox1->y(), 459);
    EXPECT_EQ(form->GroupBox2->geometry().right(), form->ClientArea->viewport()->width() - 9);
    EXPECT_EQ(OutOfView(*form), "");
    // Wider still, the list takes the room from there.
    const int list = form->lbxList->width();
    form->resize(form->size() + QSize(100, 0));
    QApplication::processEvents();
    EXPECT_EQ(form->lbxList->width(), list + 100);
    EXPECT_EQ(OutOfView(*form), "");
}

// --- The title and saving back -----------------------------------------------------------

TEST_F(ViewTest, TheTitleNamesTheFileAndMarksChangesAndTheSaveDialogOffersTheFile)
{
    EXPECT_EQ(form->windowTitle(), Program);
    const std::string bytes = ItemLine(true, "a.htm", "A");
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir + QStringLiteral("/menu.js"), bytes));
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("site")));
    // Opened by a name relative to the folder it was started in, which the site folder then
    // moves away from.
    form->OpenScriptPath("menu.js");
    form->SetSiteFolder(TextToPath(dir + QStringLiteral("/site")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("menu.js — ") + Program);

    form->lbxList->SetItemIndex(0);
    form->sbnAddDownClick();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("menu.js* — ") + Program);
    form->mniUndoClick();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("menu.js — ") + Program);
    form->mniRedoClick();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("menu.js* — ") + Program);

    // Saving takes the file the menu came from; confirmed as offered, it is saved back.
    std::optional<QString> offered;
    form->SaveDialog1.AnswerNext([&](const FileDialog& dialog) {
        offered = dialog.FileName;
        return std::optional<QString>(dialog.FileName);
    });
    form->mnuSave->trigger();
    EXPECT_EQ(offered, dir + QStringLiteral("/menu.js"));
    EXPECT_EQ(ReadFile(dir + QStringLiteral("/menu.js")),
        bytes
            + ItemLine(false, ToAnsi(QStringLiteral("Новая гиперссылка")),
                ToAnsi(QStringLiteral("Новая строка"))));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("menu.js — ") + Program);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/site/menu.js")));

    // A new menu has no file: its first save starts where menus are opened from, under no
    // other menu's name.
    form->mnuNew->trigger();
    EXPECT_EQ(form->windowTitle(), Program);
    form->SaveDialog1.AnswerNext([&](const FileDialog& dialog) {
        EXPECT_EQ(dialog.FileName, QString());
        EXPECT_EQ(dialog.InitialDir, dir);
        return std::optional<QString>(dir + QStringLiteral("/new.js"));
    });
    form->mnuSave->trigger();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("new.js — ") + Program);
    EXPECT_TRUE(messages.empty());
}

// --- The link label on any palette --------------------------------------------------------

QPalette DarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    return palette;
}

// The contrast ratio of the web's guidelines, worked out here on its own.
double ContrastOf(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(ViewTest, TheLinkLabelReadsInEveryStateOnLightAndDarkPalettes)
{
    ASSERT_NO_FATAL_FAILURE(Touch(QStringLiteral("there.htm")));
    Load({ { QStringLiteral("Есть"), QStringLiteral("there.htm") },
        { QStringLiteral("Нет"), QStringLiteral("gone.htm") },
        { QStringLiteral("Внешняя"), QStringLiteral("https://example.com/") },
        { QStringLiteral("Пустая"), QString() } });
    const QPalette light = QApplication::style()->standardPalette();
    enum Hue { Blue, Red, Grey };
    const struct {
        int row; // -1: a character the menu cannot hold typed into the caption
        Hue hue;
    } states[] = { { 0, Blue }, { 1, Red }, { 2, Grey }, { 3, Grey }, { -1, Red } };
    for (const auto& [name, palette] : { std::pair(QStringLiteral("light"), light),
             std::pair(QStringLiteral("dark"), DarkPalette()) }) {
        form->setPalette(palette);
        ASSERT_LT(ContrastOf(QColor(0, 0, 255), palette.color(QPalette::Window)) > 4.5
                ? 0
                : ContrastOf(QColor(255, 0, 0), palette.color(QPalette::Window)),
            4.5)
            << "the palette must put the plain colours to the test";
        for (const auto& state : states) {
            if (state.row >= 0) {
                form->lbxList->SetItemIndex(state.row);
                form->lbxListClick();
            } else {
                form->ediCaption->setFocus();
                TypeText(form->ediCaption, QStringLiteral("☕"));
            }
            const QColor shown = form->Label5->palette().color(QPalette::WindowText);
            const QColor ground = form->Label5->palette().color(QPalette::Window);
            const std::string what = name.toStdString() + " " + form->Label5->text().toStdString();
            EXPECT_GE(ContrastOf(shown, ground), 4.5) << what;
            // The colour keeps its meaning.
            const int r = shown.red(), g = shown.green(), b = shown.blue();
            switch (state.hue) {
            case Blue:
                EXPECT_TRUE(b > r && b > g) << what;
                break;
            case Red:
                EXPECT_TRUE(r > g && r > b) << what;
                break;
            case Grey:
                EXPECT_TRUE(r == g && g == b) << what;
                break;
            }
            if (name == QLatin1String("light") && state.row == 0) {
                EXPECT_EQ(shown, QColor(0, 0, 255)) << "blue as always where it reads";
            }
        }
    }
    // A palette changed while a note is shown recolours it.
    form->lbxList->SetItemIndex(1);
    form->lbxListClick();
    form->setPalette(light);
    const QColor onLight = form->Label5->palette().color(QPalette::WindowText);
    form->setPalette(DarkPalette());
    EXPECT_NE(form->Label5->palette().color(QPalette::WindowText), onLight);
    EXPECT_GE(ContrastOf(form->Label5->palette().color(QPalette::WindowText),
                  DarkPalette().color(QPalette::Window)),
        4.5);
}

// --- Screen readers and the report ---------------------------------------------------------

TEST_F(ViewTest, ScreenReadersHearCaptionsWithTheirLevelAndTheSampleByItsName)
{
    Load({ { QStringLiteral("Главная"), QString() },
             { Indent + QStringLiteral("Новости"), QString() },
             { Indent + Indent + QStringLiteral("&laquo;Архив&raquo;"), QString() },
             { QStringLiteral("&nbsp;&nbsp;Вне уровня"), QString() } },
        2);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->lbxList);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    const QString spoken[]
        = { QStringLiteral("Главная, уровень 1"), QStringLiteral("Новости, уровень 2"),
              QStringLiteral("«Архив», уровень 3"), QStringLiteral("Вне уровня, уровень 1") };
    for (int row = 0; row < 4; ++row) {
        QAccessibleInterface* cell = list->tableInterface()->cellAt(row, 0);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->text(QAccessible::Name), spoken[row]);
    }
    // What is shown stays as it was.
    EXPECT_EQ(form->lbxList->ItemText(1), Indent + QStringLiteral("Новости"));

    // The sample is named for what it is, and holds the pre-selected caption as its value.
    ASSERT_EQ(form->cbxList->currentText(), Indent + QStringLiteral("Новости"));
    QAccessibleInterface* sample = QAccessible::queryAccessibleInterface(form->cbxList);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->role(), QAccessible::ComboBox);
    EXPECT_EQ(sample->text(QAccessible::Name), QStringLiteral("Образец"));
    EXPECT_EQ(sample->text(QAccessible::Value), Indent + QStringLiteral("Новости"));
}

TEST_F(ViewTest, TheReportFollowsTheMenuAndKeepsItsChosenRow)
{
    ASSERT_NO_FATAL_FAILURE(Touch(QStringLiteral("there.htm")));
    Load({ { QStringLiteral("A"), QStringLiteral("a.htm") },
        { QStringLiteral("B"), QStringLiteral("b.htm") },
        { QStringLiteral("C"), QStringLiteral("c.htm") },
        { QStringLiteral("D"), QStringLiteral("there.htm") } });
    form->mniCheckLinks->trigger();
    TfrmLinkReport* report = form->frmLinkReport;
    ASSERT_NE(report, nullptr);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(report->lvwMissing);
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->text(QAccessible::Name).isEmpty());
    const auto numbers = [report] {
        std::vector<int> shown;
        for (int i = 0; i < report->lvwMissing->topLevelItemCount(); ++i)
            shown.push_back(report->lvwMissing->topLevelItem(i)->text(0).toInt());
        return shown;
    };
    ASSERT_EQ(numbers(), (std::vector<int> { 1, 2, 3 }));

    // B chosen in the report and mended in the window: it leaves at once, and the row where it
    // stood, now C's, is chosen; the window's current row stays B.
    report->lvwMissing->setCurrentItem(report->lvwMissing->topLevelItem(1));
    emit report->ItemChosen(2);
    ASSERT_EQ(form->lbxList->ItemIndex(), 1);
    form->ediLink->setFocus();
    Retype(form->ediLink, QStringLiteral("there.htm"));
    QApplication::processEvents();
    EXPECT_EQ(numbers(), (std::vector<int> { 1, 3 }));
    EXPECT_EQ(report->lvwMissing->ChosenNumber(), 3);
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Ссылки на несуществующие файлы: 2"));
    EXPECT_EQ(form->lbxList->ItemIndex(), 1);

    // A link broken elsewhere joins the list; the chosen item stays chosen.
    form->lbxList->SetItemIndex(3);
    form->lbxListClick();
    Retype(form->ediLink, QStringLiteral("gone.htm"));
    QApplication::processEvents();
    EXPECT_EQ(numbers(), (std::vector<int> { 1, 3, 4 }));
    EXPECT_EQ(report->lvwMissing->ChosenNumber(), 3);
    // A move renumbers the items.
    form->sbnUpClick();
    QApplication::processEvents();
    EXPECT_EQ(numbers(), (std::vector<int> { 1, 3, 4 }));
    EXPECT_EQ(report->lvwMissing->topLevelItem(1)->text(2), QStringLiteral("gone.htm"));
    EXPECT_TRUE(messages.empty());
}

} // namespace
