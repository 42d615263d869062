#pragma once

#include "TextEncoding.h"

#include <QTreeWidget>
#include <QWidget>

#include <vector>

class QLabel;

namespace zorvik {
struct LinkReport;
}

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
// make that item current. The report is a snapshot: it is brought up to date by checking
// again.
class TfrmLinkReport : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLinkReport(QWidget* parent = nullptr);

    // Fills the list, the title and the summary from report and shows the window in front.
    // The report's texts are in encoding, the menu's.
    void ShowReport(const zorvik::LinkReport& report, zorvik::MenuEncoding encoding);

    LinkReportList* lvwMissing;
    QLabel* lblSummary;

signals:
    // Item number, from 1.
    void ItemChosen(int number);
};

} // namespace zorvik::ui
