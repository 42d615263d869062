// The window's commands about the site: its pages out of the menu added by ticking them, a
// page's drop-down imported, the preview handed to the browser.
#include "SiteWindows.h"
#include "ErrorDisplay.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "QtPrinters.h"
#include "SampleBox.h"
#include "Unit1.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/time.h>

#include <memory>
#include <vector>

using namespace zorvik::ui;
using namespace zorvik::ui::windowtest;

namespace {

// A fresh window started in a fresh folder, which is the site folder; messages are collected
// instead of shown, and pages for the browser instead of opened.
class SiteWindowsTest : public WindowTest {
protected:
    // The opener is replaced before the window exists, so no page can reach a real browser. It
    // captures this and therefore has to be taken out again in TearDown.
    void SetUp() override
    {
        Browser::SetOpener([this](const std::string& page) {
            opened.push_back(page);
            return true;
        });
        WindowTest::SetUp();
        // A fatal failure in the base SetUp merely returns from it, so the window may not be
        // there.
        if (form)
            form->Site->ProgressDelay = 0;
    }

    void TearDown() override
    {
        // The window goes first, while the opener it may call still points at a living fixture.
        WindowTest::TearDown();
        Browser::SetOpener({});
    }

    // Makes the folders in the name as needed. The bytes are written as given, so a test can
    // choose a page's encoding itself.
    void Write(const QString& name, const std::string& bytes)
    {
        const QString path = site + QLatin1Char('/') + name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_NO_FATAL_FAILURE(WriteFile(path, bytes));
    }

    void Load(const std::vector<std::pair<QString, QString>>& items, int selectedNo)
    {
        PutItems(editor->Items(), items, selectedNo);
        form->FromArrayToLists();
        // Loading must not count as a step: the tests undo once to get back to these items, or
        // check that there is nothing to undo.
        editor->History().Clear();
    }

    // Reads the list box and not the menu, so a window that was not refreshed after a change is
    // noticed.
    QStringList ListRows() const
    {
        QStringList rows;
        for (int r = 0; r < form->lbxList->count(); ++r)
            rows << form->lbxList->ItemText(r);
        return rows;
    }

    const QString& site = startDir;
    std::vector<std::string> opened;
};

TEST_F(SiteWindowsTest, PagesOutOfTheMenuAreTickedAndAddedAsOneStep)
{
    // The titles come in different encodings: UTF-8 with no declaration, windows-1251 declared
    // through http-equiv, and koi8-r through a charset attribute. A title read in the wrong one
    // would not match the texts below.
    Write(QStringLiteral("index.htm"), "<title>Главная</title>");
    Write(QStringLiteral("news/a.htm"),
        "<meta http-equiv=Content-Type content='text/html; charset=windows-1251'>"
        "<title>\xCD\xEE\xE2\xEE\xF1\xF2\xE8</title>");
    Write(QStringLiteral("news/b.htm"),
        "<meta charset=koi8-r><title>\xE1\xD2\xC8\xC9\xD7</title>"); // Архив
    Write(QStringLiteral("news/c.htm"), "<title>Контакты</title>");
    // "./" has to be understood as index.htm. Were it not, that page would be offered too and the
    // list would have four rows.
    Load({ { QStringLiteral("Главная"), QStringLiteral("./") },
             { QStringLiteral("Конец"), QStringLiteral("end.htm") } },
        1);
    // The chosen row decides where the pages go: after the first item and before "Конец".
    ClickRow(*form, 0);

    form->Site->mniUnlistedPages->trigger();
    ASSERT_TRUE(form->Site->frmSitePages);
    QTreeWidget* list = form->Site->frmSitePages->lvwPages;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const QStringList titles = { list->topLevelItem(0)->text(1), list->topLevelItem(1)->text(1),
        list->topLevelItem(2)->text(1) };
    EXPECT_EQ(titles,
        QStringList(
            { QStringLiteral("Новости"), QStringLiteral("Архив"), QStringLiteral("Контакты") }));
    // Nothing is ticked yet, so there is nothing to add.
    EXPECT_FALSE(form->Site->frmSitePages->btnAdd->isEnabled());

    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(form->Site->frmSitePages->btnAdd, Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ListRows(),
        QStringList({ QStringLiteral("Главная"), QStringLiteral("Новости"), QStringLiteral("Архив"),
            QStringLiteral("Конец") }));
    // Links counts from one and ItemIndex from zero, so link 3 and index 2 are the same item, the
    // last one added.
    EXPECT_EQ(editor->Items().Tables().Links[3], "news/b.htm");
    EXPECT_EQ(form->lbxList->ItemIndex(), 2);
    // The added pages leave the list; the one left is still there to tick.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("news/c.htm"));

    // One undo takes back both pages, as they were added in one step.
    form->mniUndo->trigger();
    EXPECT_EQ(ListRows(), QStringList({ QStringLiteral("Главная"), QStringLiteral("Конец") }));
}

// The pages window shows each page's date, lists the newest first when asked, keeps the pages
// whose path or title holds what is typed, adds them into the section of the chosen row,
// and closes by Escape and by Закрыть.
TEST_F(SiteWindowsTest, ThePagesWindowDatesOrdersFiltersAndAddsIntoTheSection)
{
    // The dates run in another order than the names: newest first gives b, c, a. Both orders can
    // thus be told apart.
    const std::pair<const char*, qint64> pages[]
        = { { "a.htm", 1600000000 }, { "b.htm", 1750000000 }, { "news/c.htm", 1700000000 } };
    for (const auto& [name, when] : pages) {
        Write(QString::fromUtf8(name), std::string("<title>") + name + "</title>");
        // Set by hand, since files written one after another would carry nearly the same time. The
        // page's date is the second value, the time of modification.
        const timeval times[2] = { { when, 0 }, { when, 0 } };
        ASSERT_EQ(::utimes((site + QLatin1Char('/') + QString::fromUtf8(name)).toUtf8().constData(),
                      times),
            0);
    }
    Load({ { QStringLiteral("Раздел"), QStringLiteral("index.htm") },
             { QStringLiteral("\u00A0 \u00A0 Пункт"), QStringLiteral("x.htm") } },
        0);
    ClickRow(*form, 0);
    form->Site->mniUnlistedPages->trigger();
    TfrmSitePages* window = form->Site->frmSitePages;
    ASSERT_TRUE(window);
    QTreeWidget* list = window->lvwPages;
    // Filtering hides rows and does not remove them, so hidden ones are skipped here but still
    // count in the list's own numbering.
    const auto shown = [list] {
        QStringList rows;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (!list->topLevelItem(r)->isHidden())
                rows << list->topLevelItem(r)->text(0);
        return rows;
    };
    EXPECT_EQ(shown().join(QLatin1Char(',')), QStringLiteral("a.htm,b.htm,news/c.htm"));
    // The expected text is formatted in local time as well, so the test holds in any time zone.
    EXPECT_EQ(list->topLevelItem(1)->text(2),
        QDateTime::fromSecsSinceEpoch(1750000000).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    window->chkRecent->click();
    EXPECT_EQ(shown().join(QLatin1Char(',')), QStringLiteral("b.htm,news/c.htm,a.htm"));
    // Typed in capitals against "news/c.htm": the filter ignores letter case.
    QTest::keyClicks(window->ediFilter, QStringLiteral("NEWS"));
    EXPECT_EQ(shown().join(QLatin1Char(',')), QStringLiteral("news/c.htm"));
    window->ediFilter->clear();
    QTest::keyClicks(window->ediFilter, QStringLiteral("a.h"));
    EXPECT_EQ(shown().join(QLatin1Char(',')), QStringLiteral("a.htm"));

    // Index 2 is a.htm: the newest-first order still holds, and the two rows hidden by the filter
    // are counted.
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(window->btnAdd, Qt::LeftButton);
    // After the head of a section, the page joins the section.
    EXPECT_EQ(editor->Items().Tables().Captions[1], std::string(zorvik::IndentUnit) + "a.htm");
    // The same item as in the line above: Captions counts from zero, Links from one.
    EXPECT_EQ(editor->Items().Tables().Links[2], "a.htm");

    window->show();
    // The key goes to the filter field, where the typing happens, and has to close the window from
    // there.
    QTest::keyClick(window->ediFilter, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    window->show();
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SiteWindowsTest, ASiteWhollyInTheMenuIsSaidSo)
{
    Write(QStringLiteral("index.htm"), "<title>Главная</title>");
    // "#top" is cut off before the comparison, so this link covers index.htm and no page is left
    // to offer.
    Load({ { QStringLiteral("Главная"), QStringLiteral("index.htm#top") } }, 1);
    form->Site->mniUnlistedPages->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("На все страницы сайта ведут элементы меню."));
}

TEST_F(SiteWindowsTest, APagesDropDownImportsAsOneStep)
{
    Load({ { QStringLiteral("Старое"), QStringLiteral("old.htm") } }, 1);
    // Two drop-downs, so that one has to be chosen, and in the second an option before the group
    // as well as one inside it.
    Write(QStringLiteral("page.htm"),
        "<select name=lang><option>RU</select>"
        "<select id=nav><option value=a.htm>Первая<optgroup label=Архив>"
        "<option value=b.htm selected>Вторая</select>");
    std::vector<std::string> offered;
    // The answers to the chooser and to the file dialog are prepared before the command starts,
    // because both are asked for while it runs. The returned 1 counts from zero and picks "nav".
    form->Site->ImportChooser->AnswerNext(
        [&](const std::vector<zorvik::PageSelect>& selects) -> std::optional<std::size_t> {
            for (const auto& select : selects)
                offered.push_back(select.name);
            return 1;
        });
    form->OpenDialog1.AnswerNext(site + QStringLiteral("/page.htm"));
    form->Site->mnuImport->trigger();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(offered, (std::vector<std::string> { "lang", "nav" }));
    // The import replaces the old item. The group's label becomes a row of its own, and the option
    // in it is indented below.
    EXPECT_EQ(ListRows(),
        QStringList({ QStringLiteral("Первая"), QStringLiteral("Архив"),
            QStringLiteral("\u00A0 \u00A0 Вторая") }));
    // The option marked selected on the page becomes the menu's selected item.
    EXPECT_EQ(form->cbxList->currentText(), QStringLiteral("\u00A0 \u00A0 Вторая"));
    form->mniUndo->trigger();
    EXPECT_EQ(ListRows(), QStringList({ QStringLiteral("Старое") }));
}

TEST_F(SiteWindowsTest, APageWithoutADropDownChangesNothing)
{
    Load({ { QStringLiteral("Старое"), QStringLiteral("old.htm") } }, 1);
    Write(QStringLiteral("page.htm"), "<title>no select</title>");
    form->OpenDialog1.AnswerNext(site + QStringLiteral("/page.htm"));
    form->Site->mnuImport->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("На странице нет выпадающего списка")))
        << messages[0].text.toStdString();
    EXPECT_EQ(ListRows(), QStringList({ QStringLiteral("Старое") }));
    // Loading cleared the history, so a step found here could come only from the failed import.
    EXPECT_FALSE(editor->History().CanUndo());
}

TEST_F(SiteWindowsTest, ThePreviewIsWrittenApartAndHandedToTheBrowser)
{
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    // Puts TMPDIR back when the test ends, also when an assertion leaves it early. Being declared
    // after the folder, it runs before the folder is removed.
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("TMPDIR", value); }
    } restore { oldTemp };
    Load({ { QStringLiteral("Главная"), QStringLiteral("index.htm") } }, 1);
    form->Site->mniPreview->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(QString::fromStdString(opened[0]).startsWith(temp.path()));
    const QString folder = QFileInfo(QString::fromStdString(opened[0])).path();
    // The menu lies beside the opened page with the very bytes of the menu's text.
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/menu.js")), editor->Items().Text());
    // The site folder has to stay empty: a preview must leave nothing among the site's files.
    EXPECT_EQ(QDir(site).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

    // A browser that does not start is told, and the window goes on.
    Browser::SetOpener([](const std::string&) { return false; });
    // The first preview gave no message, so the one counted next comes from this failed start.
    form->Site->mniPreview->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].text, QStringLiteral("Не удалось открыть страницу просмотра в браузере."));
    EXPECT_TRUE(form->isVisible());
}

} // namespace
