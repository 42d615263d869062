/*
 * Drives the check of the menu's links end to end: a test puts files into the site folder, loads
 * items that point at them, starts the check and reads what came back. Broken links come back as
 * rows of a separate report window, and a check that finds none, or cannot run, comes back as a
 * collected message. Choosing a report row acts on the main window's list and edit fields, so the
 * tests read both windows after a step. Files and items have to be in place before the check
 * starts, and a test that changes them checks again to see the new state.
 */
#include "LinkReportWindow.h"
#include "AnsiText.h"
#include "DirectoryListBox.h"
#include "ErrorDisplay.h"
#include "ItemTables.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "QtPrinters.h"
#include "Unit1.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zorvik::ui;
using namespace zorvik::ui::windowtest;

namespace {

// A fresh window started in a fresh folder, which is the site folder; messages are
// collected instead of shown.
class LinkReportTest : public WindowTest {
protected:
    // Makes an empty file; the folder in its name must exist already, as QFile does not create
    // folders. The assertion leaves only this function when it fails, so the tests wrap the call
    // in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Touch(const QString& name)
    {
        QFile file(site + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Items "caption -> link", shown as opening a file would show them.
    void Load(const std::vector<std::pair<QString, QString>>& items, int selectedNo)
    {
        // The menu is filled first, because the next call copies from it into the window's lists.
        PutItems(*menu, items, selectedNo);
        form->FromArrayToLists();
    }

    // Takes the item's number, caption and link. The fourth column, which says what is wrong with
    // the link, is read directly by the test on letter case.
    std::vector<QStringList> ReportRows() const
    {
        std::vector<QStringList> rows;
        const QTreeWidget* list = form->frmLinkReport->lvwMissing;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows.push_back({ item->text(0), item->text(1), item->text(2) });
        }
        return rows;
    }

    // Sends a real click, so the report's own handling of it is tested. The row must exist, since
    // topLevelItem gives null past the end. The rectangle is in the viewport's coordinates, so the
    // viewport has to receive the click.
    void ClickReportRow(int row)
    {
        QTreeWidget* list = form->frmLinkReport->lvwMissing;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
            list->visualItemRect(list->topLevelItem(row)).center());
    }

    const QString& site = startDir;
};

} // namespace

TEST_F(LinkReportTest, TheServiceMenuStandsBeforeHelp)
{
    QStringList titles;
    for (const QAction* action : form->menuBar()->actions())
        titles << action->text();
    // The whole list is compared, so a menu too many or in another place fails too. The ampersands
    // of the keyboard mnemonics are part of the texts.
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("&Файл"), QStringLiteral("&Правка"),
            QStringLiteral("&Сервис"), QStringLiteral("?") }));
    EXPECT_EQ(form->mniCheckLinks->text(), QStringLiteral("Проверить все ссылки"));
}

TEST_F(LinkReportTest, ListsTheBrokenLinksAndChoosingOneIsAClickOnItsRow)
{
    ASSERT_TRUE(QDir(site).mkdir(QStringLiteral("новости")));
    ASSERT_NO_FATAL_FAILURE(Touch(QStringLiteral("index.htm")));
    ASSERT_NO_FATAL_FAILURE(Touch(QStringLiteral("новости/a.htm")));
    // Items 1 and 3 lead to files, the latter once "#top" is cut off. Item 2 has no file. Item 4
    // names a folder that exists but holds just a.htm, and that still counts as missing; the next
    // test has a folder with an index.php, which counts as found.
    Load({ { QStringLiteral("Главная"), QStringLiteral("index.htm") },
             { QStringLiteral("Старое"), QStringLiteral("old.htm") },
             { QStringLiteral("Новости"), QStringLiteral("новости/a.htm#top") },
             { QStringLiteral("Архив"), QStringLiteral("новости/") } },
        4);

    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_NE(form->frmLinkReport, nullptr);
    EXPECT_TRUE(form->frmLinkReport->isVisible());
    // The main window has to stay usable beside the report, as the steps below go back and forth
    // between the two.
    EXPECT_FALSE(form->frmLinkReport->isModal());
    EXPECT_EQ(
        form->frmLinkReport->windowTitle(), QStringLiteral("Ссылки на несуществующие файлы: 2"));
    // The first column counts items from one, while ItemIndex counts from zero: item 4 of the
    // report is index 3 in the list.
    const std::vector<QStringList> expected = {
        { QStringLiteral("2"), QStringLiteral("Старое"), QStringLiteral("old.htm") },
        { QStringLiteral("4"), QStringLiteral("Архив"), QStringLiteral("новости/") },
    };
    EXPECT_EQ(ReportRows(), expected);
    // Showing the report chooses nothing in the main window.
    EXPECT_EQ(form->lbxList->ItemIndex(), -1);
    EXPECT_EQ(form->ediCaption->text(), QString());

    // Report row 1 is item 4, which was loaded as the selected one, hence the ticked box. Item 2,
    // reached below with the Up key, is not selected and leaves the box clear.
    ClickReportRow(1);
    EXPECT_EQ(form->lbxList->ItemIndex(), 3);
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("Архив"));
    EXPECT_EQ(form->ediLink->text(), QStringLiteral("новости/"));
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл не найден!"));

    // The keyboard steps through the report the same way.
    QTest::keyClick(form->frmLinkReport->lvwMissing, Qt::Key_Up);
    EXPECT_EQ(form->lbxList->ItemIndex(), 1);
    EXPECT_EQ(form->ediCaption->text(), QStringLiteral("Старое"));
    EXPECT_FALSE(form->CheckBox1->isChecked());

    // After moving elsewhere in the main window, a click on the chosen row goes back.
    form->lbxList->SetItemIndex(0);
    // Row 0 is already the report's current row, so this click changes nothing in the report
    // itself. A report that reacted just to a change of the current row would leave the main
    // window at index 0.
    ClickReportRow(0);
    EXPECT_EQ(form->lbxList->ItemIndex(), 1);

    // Fixed links: checking again says so and puts the stale report away.
    ASSERT_NO_FATAL_FAILURE(Touch(QStringLiteral("old.htm")));
    // The two links are mended in different ways: item 2 gets the file it names, item 4 gets a
    // link to a page that exists. SetLink counts items from one.
    menu->SetLink(4, ToAnsi(QStringLiteral("новости/a.htm")));
    form->mniCheckLinks->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Information);
    EXPECT_EQ(messages[0].text, QStringLiteral("Все ссылки указывают на существующие файлы."));
    EXPECT_FALSE(form->frmLinkReport->isVisible());
}

TEST_F(LinkReportTest, ExternalAndEmptyLinksAreToldApartAndAreNoMissingFiles)
{
    ASSERT_NO_FATAL_FAILURE(Touch(QStringLiteral("index.htm")));
    ASSERT_TRUE(QDir(site).mkdir(QStringLiteral("forum")));
    ASSERT_NO_FATAL_FAILURE(Touch(QStringLiteral("forum/index.php")));
    // One item for each way a link can be judged: with a query, to a folder with an index page,
    // external, empty, a bare fragment, and missing. The query is cut off before the file is
    // looked for, so "index.htm?from=menu" is found as index.htm.
    Load({ { QStringLiteral("Главная"), QStringLiteral("index.htm?from=menu") },
             { QStringLiteral("Форум"), QStringLiteral("forum/") },
             { QStringLiteral("Почта"), QStringLiteral("mailto:info@example.ru") },
             { QStringLiteral("— выберите раздел —"), QString() },
             { QStringLiteral("Наверх"), QStringLiteral("#top") },
             { QStringLiteral("Старое"), QStringLiteral("old.php?id=1") } },
        0);

    const QColor blue(0, 0, 255), red(255, 0, 0), grey(96, 96, 96);
    // Entry p is what row p of the items above must show, so the two lists have to keep the same
    // order.
    const struct {
        QString text;
        QColor colour;
    } label5[] = {
        { QStringLiteral("Файл существует"), blue },
        { QStringLiteral("Файл существует"), blue },
        { QStringLiteral("Внешняя ссылка"), grey },
        { QStringLiteral("Ссылки нет"), grey },
        { QStringLiteral("Ссылки нет"), grey },
        { QStringLiteral("Файл не найден!"), red },
    };
    // The click handler is called by hand once the index is set, and p is printed on failure to
    // tell which row went wrong.
    for (int p = 0; p < 6; ++p) {
        form->lbxList->SetItemIndex(p);
        form->lbxListClick();
        EXPECT_EQ(form->Label5->text(), label5[p].text) << p;
        EXPECT_EQ(form->Label5->MeantColour(), label5[p].colour) << p;
    }

    // The report lists the missing file alone; its summary counts the others apart.
    form->mniCheckLinks->trigger();
    ASSERT_NE(form->frmLinkReport, nullptr);
    EXPECT_EQ(
        form->frmLinkReport->windowTitle(), QStringLiteral("Ссылки на несуществующие файлы: 1"));
    EXPECT_EQ(ReportRows(),
        (std::vector<QStringList> {
            { QStringLiteral("6"), QStringLiteral("Старое"), QStringLiteral("old.php?id=1") } }));
    // The six items add up as two found, one missing, one external and two without a link. The
    // bare "#top" counts among the last.
    EXPECT_EQ(form->frmLinkReport->lblSummary->text(),
        QStringLiteral("Проверено элементов: 6; ссылок на несуществующие файлы: 1; внешних "
                       "ссылок (не проверялись): 1; элементов без ссылки: 2."));

    // The file is made without "?id=1", which is no part of its name. With no missing file left,
    // the message still has to mention the links that were not checked.
    ASSERT_NO_FATAL_FAILURE(Touch(QStringLiteral("old.php")));
    form->mniCheckLinks->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
        QStringLiteral("Все ссылки указывают на существующие файлы. Внешних ссылок (не "
                       "проверялись): 1; элементов без ссылки: 2."));
    EXPECT_FALSE(form->frmLinkReport->isVisible());
}

TEST_F(LinkReportTest, ASiteFolderThatIsGoneIsReportedAndTheReportStays)
{
    // The site is a folder below the fixture's own, so that it can be removed while the window is
    // open.
    ASSERT_TRUE(QDir(site).mkdir(QStringLiteral("site")));
    form->SetSiteFolder((site + QStringLiteral("/site")).toStdString());
    Load({ { QStringLiteral("A"), QStringLiteral("a.htm") } }, 1);
    form->mniCheckLinks->trigger();
    ASSERT_NE(form->frmLinkReport, nullptr);
    ASSERT_EQ(ReportRows().size(), 1u);

    // rmdir removes just an empty folder, which this one is: a.htm was never made, and that is
    // also why the first check lists one row.
    ASSERT_TRUE(QDir(site).rmdir(QStringLiteral("site")));
    form->mniCheckLinks->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ErrorDisplay::Message::Kind::Error);
    EXPECT_EQ(messages[0].text, QStringLiteral("File not found."));
    EXPECT_TRUE(form->frmLinkReport->isVisible());
    // A check that could not run proves nothing about the links, so the earlier row must remain.
    EXPECT_EQ(ReportRows().size(), 1u);
}

// A link whose file is there in other letter case: the line under the link, the report's row
// and its summary say so with the file's own name, and the report mends all such links in one
// step that undo takes back.
TEST_F(LinkReportTest, ALinkInOtherLetterCaseIsToldWithTheFilesNameAndMendedInOneStep)
{
    // Both the folder and the file differ in case from the link "новости/итоги.htm", so a
    // comparison of the file name alone would not find the match.
    ASSERT_TRUE(QDir(site).mkdir(QStringLiteral("Новости")));
    ASSERT_NO_FATAL_FAILURE(Touch(QStringLiteral("Новости/Итоги.htm")));
    ASSERT_NO_FATAL_FAILURE(Touch(QStringLiteral("index.htm")));
    Load({ { QStringLiteral("Главная"), QStringLiteral("INDEX.htm") },
             { QStringLiteral("Итоги"), QStringLiteral("новости/итоги.htm#2026") },
             { QStringLiteral("Старое"), QStringLiteral("old.htm") } },
        1);
    // Rows count from zero, so this is item 2. The suggested link keeps "#2026", which belongs to
    // the link and not to the file.
    ClickRow(*form, 1);
    EXPECT_EQ(
        form->Label5->text(), QStringLiteral("Регистр букв не совпадает: Новости/Итоги.htm#2026"));

    form->mniCheckLinks->trigger();
    ASSERT_TRUE(form->frmLinkReport);
    const QTreeWidget* list = form->frmLinkReport->lvwMissing;
    // Links that differ in case are listed with the missing ones: two of them and old.htm make
    // three rows.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(
        list->topLevelItem(0)->text(3), QStringLiteral("Регистр букв не совпадает: index.htm"));
    EXPECT_EQ(list->topLevelItem(2)->text(3), QStringLiteral("Файл не найден!"));
    EXPECT_TRUE(form->frmLinkReport->lblSummary->text().contains(
        QStringLiteral("из них регистр букв не совпадает: 2")));
    // Asked relative to the report, so the answer is about the button's own state and does not
    // depend on the report being on screen.
    ASSERT_TRUE(form->frmLinkReport->btnMendCase->isVisibleTo(form->frmLinkReport));

    const std::string before = menu->Text();
    form->frmLinkReport->btnMendCase->click();
    // Lets anything the click left queued run before the results are read.
    QApplication::processEvents();
    // Links counts from one. The third link has no file in any letter case and must come through
    // unchanged.
    EXPECT_EQ(FromAnsi(menu->Tables().Links[1]), QStringLiteral("index.htm"));
    EXPECT_EQ(FromAnsi(menu->Tables().Links[2]), QStringLiteral("Новости/Итоги.htm#2026"));
    EXPECT_EQ(FromAnsi(menu->Tables().Links[3]), QStringLiteral("old.htm"));
    EXPECT_EQ(form->ediLink->text(), QStringLiteral("Новости/Итоги.htm#2026"));
    EXPECT_EQ(form->Label5->text(), QStringLiteral("Файл существует"));
    // The list pointer was taken before the mending, so the report has to refill the same widget
    // and not build another.
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_FALSE(form->frmLinkReport->btnMendCase->isVisibleTo(form->frmLinkReport));

    // A single undo must bring back both links; had each been mended as a step of its own, the
    // text would still differ here.
    form->mniUndo->trigger();
    EXPECT_EQ(menu->Text(), before);
    EXPECT_TRUE(messages.empty());
}
