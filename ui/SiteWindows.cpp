/*
 * Adds three commands to the main form's menus: importing a menu from a drop-down list on a page,
 * listing the site's pages outside the menu, and previewing in a browser. The handlers pass the
 * work to the form's editor, and after a change they refill the form's lists from it. Paths stay
 * bytes, becoming QString only for dialogs, labels and URLs. The list of pages is a window that is
 * reused between searches; its rows refer to m_pages by number, so both have to be replaced
 * together.
 */
#include "SiteWindows.h"

#include "ChooseOne.h"
#include "DropdownScript.h"
#include "ErrorDisplay.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "Notes.h"
#include "PathText.h"
#include "ReadProgress.h"
#include "SitePreview.h"
#include "TextEncoding.h"
#include "Unit1.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zorvik::ui {

namespace {

const QString ImportTitle = QStringLiteral("Выбор страницы с выпадающим списком");
const QString PageFilter = QStringLiteral(
    "Страницы HTML (*.htm;*.html;*.shtml;*.php)|*.htm;*.html;*.shtml;*.php|Все файлы (*.*)|*.*");

// One opener serves the whole program. As a local static it is built at first use, whatever order
// other static objects are built in.
Browser::Opener& CurrentOpener()
{
    static Browser::Opener opener;
    return opener;
}

// The progress of a search of the site: out of sight while it is short, then a dialog with
// a bar and Cancel, which is modal so that nothing changes the menu meanwhile.
class SearchProgress {
public:
    SearchProgress(QWidget* parent, qint64 showAfter)
        : m_parent(parent)
        , m_showAfter(showAfter)
    {
        // The delay counts from construction, not from the first report.
        m_elapsed.start();
    }

    // Returns false once Cancel has been pressed. With the dialog up, calls less than 50 ms after
    // the last repaint return early, except when done has reached total, so the final state is
    // still drawn.
    bool Report(std::size_t done, std::size_t total)
    {
        // Painting every page of ten thousand would cost more than titling it.
        if (m_dialog && m_sinceShown.isValid() && m_sinceShown.elapsed() < 50 && done < total)
            return !m_dialog->wasCanceled();
        // A maximum of 0 makes the bar a busy indicator, as nothing can be measured yet.
        if (!m_dialog && m_elapsed.elapsed() >= m_showAfter)
            m_dialog = ShowProgressDialog(m_parent, QStringLiteral("Поиск страниц сайта…"), 0);
        if (!m_dialog)
            return true;
        m_sinceShown.start();
        // While folders are searched the count of pages is not known yet.
        m_dialog->setMaximum(int(std::min<std::size_t>(total, 1 << 30)));
        // The maximum is set first because a progress bar ignores a value beyond its range. While
        // total is 0 the value stays 0 too, and the bar keeps showing that it is busy.
        m_dialog->setValue(int(std::min(done, total)));
        if (total > 0)
            m_dialog->setLabelText(QStringLiteral("Чтение заголовков страниц: %1 из %2…")
                                       .arg(qulonglong(done))
                                       .arg(qulonglong(total)));
        // Lets the dialog repaint and take a click on Cancel before the next line asks for it.
        QCoreApplication::processEvents();
        return !m_dialog->wasCanceled();
    }

private:
    QWidget* m_parent;
    qint64 m_showAfter;
    QElapsedTimer m_elapsed, m_sinceShown;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

// --- Browser -------------------------------------------------------------------------------

bool Browser::Open(const std::string& page)
{
    // A set opener replaces the system's browser entirely, its result included; setting an empty
    // one brings the system's browser back.
    if (const Opener& opener = CurrentOpener())
        return opener(page);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(PathToText(page)));
}

void Browser::SetOpener(Opener opener)
{
    CurrentOpener() = std::move(opener);
}

// --- SelectChooser -------------------------------------------------------------------------

SelectChooser::SelectChooser(QWidget* parent)
    : QObject(parent)
    , m_parent(parent)
{
}

// Gives the index of the chosen select, or nothing when there is none to choose.
std::optional<std::size_t> SelectChooser::Execute(const std::vector<zorvik::PageSelect>& selects)
{
    // An answer prepared beforehand is used once: exchange empties the member before the answer
    // runs, so the next call asks the user again.
    if (m_nextAnswer)
        return std::exchange(m_nextAnswer, {})(selects);
    if (selects.empty())
        return std::nullopt;
    QStringList rows;
    // The rows keep the order of selects, since the caller uses the answer as an index into that
    // vector.
    for (const zorvik::PageSelect& select : selects)
        rows.append(ErrorDisplay::ShortenedInTheMiddle(
            Utf8Text(zorvik::DescribeSelect(select)), ErrorDisplay::MaxShownPath));
    return ChooseOne(m_parent, QStringLiteral("Импорт из страницы"),
        QStringLiteral("На странице несколько выпадающих списков. Какой из них сделать меню?"),
        rows, QStringLiteral("Импортировать"));
}

// --- TfrmSitePages -------------------------------------------------------------------------

namespace {

// Which page of m_pages a row shows.
constexpr int PageRole = Qt::UserRole;

// The number stays right when rows are sorted or removed, because m_pages itself is left alone
// then; only ShowPages replaces it, along with the rows.
std::size_t PageOf(const QTreeWidgetItem* row)
{
    return std::size_t(row->data(0, PageRole).toULongLong());
}

} // namespace

TfrmSitePages::TfrmSitePages(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Страницы сайта вне меню"));
    resize(760, 440);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Найти:"), this);
    ediFilter = new QLineEdit(this);
    ediFilter->setPlaceholderText(QStringLiteral("часть пути или заголовка"));
    ediFilter->setClearButtonEnabled(true);
    filterLabel->setBuddy(ediFilter);
    top->addWidget(filterLabel);
    top->addWidget(ediFilter, 1);
    chkRecent = new QCheckBox(QStringLiteral("Сначала &новые"), this);
    top->addWidget(chkRecent);
    layout->addLayout(top);
    lvwPages = new QTreeWidget(this);
    lvwPages->setColumnCount(3);
    lvwPages->setHeaderLabels(
        { QStringLiteral("Страница"), QStringLiteral("Заголовок"), QStringLiteral("Изменена") });
    lvwPages->setRootIsDecorated(false);
    lvwPages->setUniformRowHeights(true);
    lvwPages->header()->setStretchLastSection(false);
    lvwPages->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvwPages->setColumnWidth(0, 260);
    lvwPages->setColumnWidth(2, 130);
    layout->addWidget(lvwPages);
    auto* row = new QHBoxLayout;
    lblSummary = new QLabel(this);
    row->addWidget(lblSummary, 1);
    btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
    btnAdd->setToolTip(QStringLiteral("Добавить отмеченные страницы в меню после выбранного "
                                      "элемента; заголовок станет названием"));
    row->addWidget(btnAdd);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    row->addWidget(btnClose);
    layout->addLayout(row);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSitePages::AddRequested);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Ticking a box arrives as itemChanged, which keeps the counts and the Add button up to date.
    // Code that rebuilds the rows blocks this signal and, where the counts may differ, calls
    // UpdateSummary itself.
    connect(lvwPages, &QTreeWidget::itemChanged, this, [this] { UpdateSummary(); });
    connect(ediFilter, &QLineEdit::textChanged, this, [this] { Filter(); });
    connect(chkRecent, &QCheckBox::toggled, this, [this] { Order(); });
}

void TfrmSitePages::keyPressEvent(QKeyEvent* event)
{
    // Escape closes it, as a dialog closes; the list and the line pass it on to here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmSitePages::ShowPages(std::vector<zorvik::SitePage> pages)
{
    // From here until clear, the old rows carry numbers meant for the previous vector, so nothing
    // may look up a page through them.
    m_pages = std::move(pages);
    {
        const QSignalBlocker blocker(lvwPages);
        lvwPages->clear();
        QList<QTreeWidgetItem*> rows;
        for (std::size_t p = 0; p < m_pages.size(); ++p) {
            const zorvik::SitePage& page = m_pages[p];
            auto* item = new QTreeWidgetItem;
            item->setData(0, PageRole, qulonglong(p));
            item->setText(0, PathForDisplay(page.path));
            item->setCheckState(0, Qt::Unchecked);
            // A problem takes precedence over the title, so a page that has both shows the problem
            // in red.
            if (!page.problem.empty()) {
                item->setText(1, Utf8Text(page.problem));
                item->setForeground(1, QColor(255, 0, 0));
            } else if (page.title.empty()) {
                item->setText(1, QStringLiteral("(без заголовка)"));
                item->setForeground(1, QColor(96, 96, 96));
            } else {
                item->setText(1, ErrorDisplay::ShortenedInTheMiddle(Utf8Text(page.title), 2000));
            }
            // A time of 0 leaves the cell empty, and with the newest first such a page comes after
            // those with a positive time.
            if (page.modified != 0)
                item->setText(2,
                    QDateTime::fromSecsSinceEpoch(page.modified)
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
            rows << item;
        }
        lvwPages->addTopLevelItems(rows);
    }
    Order();
    Filter();
    UpdateSummary();
    show();
    raise();
    activateWindow();
}

// Takes the rows out, sorts them and puts the same items back, so their ticks survive.
void TfrmSitePages::Order()
{
    const QSignalBlocker blocker(lvwPages);
    std::vector<QTreeWidgetItem*> rows;
    while (lvwPages->topLevelItemCount() > 0)
        rows.push_back(lvwPages->takeTopLevelItem(0));
    // The pages come sorted by path, so their own order is the order by path.
    const bool recent = chkRecent->isChecked();
    // Pages 0, 1 and 2 with times 5, 9 and 5 come out as 1, 0, 2 with the newest first, and as 0,
    // 1, 2 otherwise. Equal times fall back on the page number, so the result doesn't depend on
    // the order before.
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const zorvik::SitePage& first = m_pages[PageOf(a)];
        const zorvik::SitePage& second = m_pages[PageOf(b)];
        return recent && first.modified != second.modified ? first.modified > second.modified
                                                           : PageOf(a) < PageOf(b);
    });
    for (QTreeWidgetItem* row : rows)
        lvwPages->addTopLevelItem(row);
    // The view holds the hidden state, not the item, so rows that were taken out come back
    // visible.
    Filter();
}

// Looks for the text in the path and title columns as shown, ignoring case; blank text shows every
// row. Hiding leaves ticks alone, so Ticked still returns a hidden row that is ticked.
void TfrmSitePages::Filter()
{
    const QString text = ediFilter->text().trimmed();
    for (int r = 0; r < lvwPages->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = lvwPages->topLevelItem(r);
        row->setHidden(!text.isEmpty() && !row->text(0).contains(text, Qt::CaseInsensitive)
            && !row->text(1).contains(text, Qt::CaseInsensitive));
    }
}

// The pages come in the order of the rows on screen, which is also the order AddPages gets them
// in.
std::vector<zorvik::SitePage> TfrmSitePages::Ticked() const
{
    std::vector<zorvik::SitePage> ticked;
    for (int r = 0; r < lvwPages->topLevelItemCount(); ++r)
        if (lvwPages->topLevelItem(r)->checkState(0) == Qt::Checked)
            ticked.push_back(m_pages[PageOf(lvwPages->topLevelItem(r))]);
    return ticked;
}

// Deletes the first count ticked rows from the top, matching the order of Ticked, so the rows must
// not be sorted or ticked differently between the two calls. With A, C and D ticked among A, B, C,
// D and a count of 2, B and D remain.
void TfrmSitePages::RemoveTicked(int count)
{
    const QSignalBlocker blocker(lvwPages);
    for (int r = 0; r < lvwPages->topLevelItemCount() && count > 0;) {
        if (lvwPages->topLevelItem(r)->checkState(0) != Qt::Checked) {
            ++r;
            continue;
        }
        // Taking a row hands its ownership over, hence the delete. The next row moves up to r, so
        // r stays.
        delete lvwPages->takeTopLevelItem(r);
        --count;
    }
    UpdateSummary();
}

// The first number counts filtered-out rows as well, since they are hidden and not removed.
void TfrmSitePages::UpdateSummary()
{
    lblSummary->setText(QStringLiteral("Страниц вне меню: %1; отмечено: %2.")
                            .arg(lvwPages->topLevelItemCount())
                            .arg(qulonglong(Ticked().size())));
    btnAdd->setEnabled(!Ticked().empty());
}

// --- SiteCommands --------------------------------------------------------------------------

SiteCommands::SiteCommands(TForm1& form)
    : QObject(&form)
    , m_form(form)
{
    mnuImport = new QAction(QStringLiteral("Импорт из страницы…"), this);
    // insertAction places the new entry directly before mnuRestore.
    form.mnuFile->insertAction(form.mnuRestore, mnuImport);
    mniUnlistedPages = form.mnuService->addAction(QStringLiteral("Страницы сайта вне меню…"));
    mniPreview = form.mnuService->addAction(QStringLiteral("Просмотр в браузере"));
    ImportChooser = new SelectChooser(&form);
    // The handlers throw when something fails, so they are connected through ErrorDisplay and not
    // by a plain connect; exceptions should not escape into Qt's event loop.
    const auto on = [this](QAction* action, void (SiteCommands::*handler)()) {
        ErrorDisplay::On(action, &QAction::triggered, this, handler);
    };
    on(mnuImport, &SiteCommands::mnuImportClick);
    on(mniUnlistedPages, &SiteCommands::mniUnlistedPagesClick);
    on(mniPreview, &SiteCommands::mniPreviewClick);
}

// Lets the user pick a page, reads its selects and imports one. Each way out before Import leaves
// the menu unchanged.
void SiteCommands::mnuImportClick()
{
    TOpenDialog& dialog = m_form.OpenDialog1;
    dialog.Title = ImportTitle;
    dialog.Filter = PageFilter;
    dialog.InitialDir = PathToText(m_form.Editor().Directory());
    dialog.FileName.clear();
    if (!dialog.Execute())
        return;
    // Restores the exact bytes of the name, including any that are not UTF-8.
    const std::string path = TextToPath(dialog.FileName);
    std::vector<zorvik::PageSelect> selects;
    // The progress dialog lives only inside this block, so it has closed before the chooser or a
    // message opens.
    try {
        // A page can be a gigabyte: it is read with progress and Cancel, as a menu is.
        ReadProgressDialog progress(&m_form, dialog.FileName, m_form.ReadProgressDelay);
        selects = zorvik::MenuEditor::PageSelects(
            path, [&progress](std::uint64_t done, std::uint64_t size) {
                return progress.Report(done, size);
            });
    } catch (const zorvik::ReadCancelled&) {
        // The user stopped it and knows; the menu is as it was.
        return;
    }
    if (selects.empty())
        throw ErrorDisplay::FileError(Utf8Text(zorvik::notes::NoSelectOnPage()), path);
    // A single select is taken without asking.
    std::size_t chosen = 0;
    if (selects.size() > 1) {
        const std::optional<std::size_t> answer = ImportChooser->Execute(selects);
        // An index outside selects is treated like a cancelled choice, which keeps the access
        // below within bounds.
        if (!answer || *answer >= selects.size())
            return;
        chosen = *answer;
    }
    const zorvik::ImportedMenu menu = m_form.Editor().Import(selects[chosen]);
    // The lists show the imported menu before the message about left-out items opens over them.
    m_form.FromArrayToLists();
    if (menu.leftOut > 0)
        ErrorDisplay::ShowInformation(Utf8Text(zorvik::notes::ImportLeftOut(menu.leftOut)));
}

void SiteCommands::mniUnlistedPagesClick()
{
    std::vector<zorvik::SitePage> pages;
    try {
        SearchProgress progress(&m_form, ProgressDelay);
        pages = m_form.Editor().UnlistedPages([&progress](std::size_t done, std::size_t total) {
            return progress.Report(done, total);
        });
    } catch (const zorvik::ReadCancelled&) {
        // The user stopped it and knows.
        return;
    }
    if (pages.empty()) {
        // A list still open from an earlier search no longer tells the truth.
        if (frmSitePages)
            frmSitePages->hide();
        ErrorDisplay::ShowInformation(Utf8Text(zorvik::notes::NoUnlistedPages()));
        return;
    }
    // The window is made and connected once. Connecting again at each search would add the ticked
    // pages several times for one click.
    if (!frmSitePages) {
        frmSitePages = new TfrmSitePages(&m_form);
        connect(frmSitePages, &TfrmSitePages::AddRequested, this,
            [this] { ErrorDisplay::Guarded([this] { AddTickedPages(); }); });
    }
    frmSitePages->ShowPages(std::move(pages));
}

// Adds the ticked pages at the selected item and takes those added off the list.
void SiteCommands::AddTickedPages()
{
    zorvik::MenuEditor& editor = m_form.Editor();
    const zorvik::PagesAdded added
        = editor.AddPages(m_form.lbxList->ItemIndex(), frmSitePages->Ticked());
    // Thrown before the lists are refilled or rows removed, so the ticks remain for another try.
    if (added.refused) {
        throw std::runtime_error(zorvik::notes::PageRefused(
            PathForDisplay(added.refused->path).toStdString(), added.refused->character));
    }
    m_form.FromArrayToLists();
    m_form.Show(editor.View());
    // Only as many rows go as were added; pages left out stay in the list, still ticked.
    frmSitePages->RemoveTicked(added.added);
    if (added.leftOut > 0)
        ErrorDisplay::ShowInformation(Utf8Text(zorvik::notes::PagesLeftOut(added.leftOut)));
}

void SiteCommands::mniPreviewClick()
{
    // The preview is written to the temporary directory, and its path comes back as bytes for Open
    // and for the error text.
    const std::string page = m_form.Editor().Preview(zorvik::TemporaryDirectory());
    if (!Browser::Open(page))
        throw ErrorDisplay::FileError(Utf8Text(zorvik::notes::BrowserFailed()), page);
}

} // namespace zorvik::ui
