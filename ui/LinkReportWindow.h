#pragma once

#include "LinkReport.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "TextEncoding.h"

#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace zorvik::ui {

// The items of a report as rows of number, caption and link. Like the item list it tells
// the user's choices apart from the program's: Chosen is emitted when the user clicks a
// row or moves to one with the keyboard, never when the program fills the list, and not
// when the list merely takes the focus.
class LinkReportList : public QTreeWidget {
    Q_OBJECT
public:
    explicit LinkReportList(QWidget* parent = nullptr);

    // The item number of the chosen row, or 0.
    int ChosenNumber() const;

signals:
    void Chosen(int number);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// A small window, never modal, listing the items whose link names no file, with their
// count in the title and the report's summary below. Choosing a row asks the main window to
// make that item current. While it is shown it follows the menu it reports on: a change of
// the menu checks its links again once the command that made it is over, so that a link
// mended in the main window leaves the list at once, and the row chosen stays chosen.
class TfrmLinkReport : public QWidget, private zorvik::MenuListener {
    Q_OBJECT
public:
    // Reports on the editor's menu, which must outlive the window.
    explicit TfrmLinkReport(zorvik::MenuEditor& editor, QWidget* parent = nullptr);
    ~TfrmLinkReport() override;

    // Fills the list, the title and the summary from report and shows the window in front.
    // The report's texts are in encoding, the menu's.
    void ShowReport(const zorvik::LinkReport& report, zorvik::MenuEncoding encoding);
    // Checks the menu's links again while the window is shown. A site folder that cannot be
    // searched leaves the report as it was: the next check by the user tells why.
    void Refresh();

    LinkReportList* lvwMissing;
    QLabel* lblSummary;
    // Shown while some link's file is there in other letter case.
    QPushButton* btnMendCase;

signals:
    // Item number, from 1.
    void ItemChosen(int number);
    // The user asks for every link in other letter case to name its file as it is named.
    void MendCaseAsked();

private:
    void MenuChanging(const zorvik::MenuChange&) override { }
    void MenuChanged(const zorvik::MenuChange& change) override;
    // Fills the list, keeping the chosen item chosen, or the row where it stood.
    void Fill(const zorvik::LinkReport& report, zorvik::MenuEncoding encoding);

    zorvik::MenuEditor& m_editor;
    std::vector<zorvik::MissingLink> m_shown;
    bool m_refreshDue = false;
};

} // namespace zorvik::ui
