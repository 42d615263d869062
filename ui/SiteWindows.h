#pragma once

#include "HtmlPages.h"
#include "SitePages.h"

#include <QObject>
#include <QTreeWidget>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QLabel;
class QPushButton;

namespace zorvik::ui {

class TForm1;

// The system's browser, as the preview opens it. Tests stand in for it.
namespace Browser {
// Opens the page (a path, bytes) and returns at once; false when no browser took it.
bool Open(const std::string& page);
// Hands every page to open to opener instead; an empty one gives the system's browser back.
using Opener = std::function<bool(const std::string& page)>;
void SetOpener(Opener opener);
} // namespace Browser

// Asks which of a page's drop-down lists to import, each told by its name and first entries.
class SelectChooser : public QObject {
    Q_OBJECT
public:
    explicit SelectChooser(QWidget* parent);

    // The index of the chosen list, or nothing for a cancel.
    std::optional<std::size_t> Execute(const std::vector<zorvik::PageSelect>& selects);

    // Lets a test stand in for the user: the next Execute shows nothing and takes this answer.
    using Answerer
        = std::function<std::optional<std::size_t>(const std::vector<zorvik::PageSelect>&)>;
    void AnswerNext(Answerer answer) { m_nextAnswer = std::move(answer); }

private:
    QWidget* m_parent;
    Answerer m_nextAnswer;
};

// A window, never modal, listing the site's pages that no item links to, with a box to tick
// on each, each page's date, the newest first when asked, and a line that keeps the pages
// whose path or title holds what is typed; Добавить asks for the ticked ones to be added, and
// they leave the list once they are. The list is a snapshot, brought up to date by asking
// again. Escape and Закрыть close it.
class TfrmSitePages : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSitePages(QWidget* parent = nullptr);

    void ShowPages(std::vector<zorvik::SitePage> pages);
    // The ticked pages, in list order.
    std::vector<zorvik::SitePage> Ticked() const;
    // The first count ticked pages were added: they are reached now.
    void RemoveTicked(int count);

    QLineEdit* ediFilter;
    QCheckBox* chkRecent;
    QTreeWidget* lvwPages;
    QLabel* lblSummary;
    QPushButton* btnAdd;
    QPushButton* btnClose;

signals:
    void AddRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The rows in the order chosen: by path, or the newest first.
    void Order();
    // Only the rows whose path or title holds the filter's text show.
    void Filter();
    void UpdateSummary();

    std::vector<zorvik::SitePage> m_pages;
};

// The main window's commands about the site: Файл → Импорт из страницы…, Сервис → Страницы
// сайта вне меню… and Сервис → Просмотр в браузере. Each hands its input to one call of the
// editor core and shows what it answers in the main window.
class SiteCommands : public QObject {
    Q_OBJECT
public:
    explicit SiteCommands(TForm1& form);

    QAction* mnuImport;
    QAction* mniUnlistedPages;
    QAction* mniPreview;
    SelectChooser* ImportChooser;
    // Made on the first use of mniUnlistedPages.
    TfrmSitePages* frmSitePages = nullptr;
    // How long the search goes on before it shows its progress, in ms; tests set 0.
    qint64 ProgressDelay = 500;

    void mnuImportClick();
    void mniUnlistedPagesClick();
    void mniPreviewClick();
    void AddTickedPages();

private:
    TForm1& m_form;
};

} // namespace zorvik::ui
