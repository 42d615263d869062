/*
 * Lists the links that name no file and keeps that list in step with the menu while the window is
 * visible. A change of the menu arrives in MenuChanged, which queues Refresh; Refresh checks the
 * links again and passes the result to Fill, the one place that rewrites the rows and m_shown.
 * ShowReport goes to Fill directly with a report made elsewhere. In the other direction, the
 * list's Chosen and the button's click leave the window as its own signals, so the window itself
 * changes nothing in the menu.
 */
#include "LinkReportWindow.h"

#include "AnsiText.h"
#include "LinkReport.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik::ui {

namespace {

// The order must match the header labels and the texts Fill gives a row. NumberColumn also carries
// the item number as user data.
enum Column { NumberColumn, CaptionColumn, LinkColumn, FileColumn };

} // namespace

LinkReportList::LinkReportList(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(4);
    setHeaderLabels({ QStringLiteral("№"), QStringLiteral("Название"), QStringLiteral("Ссылка"),
        QStringLiteral("Файл") });
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setSectionResizeMode(NumberColumn, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
    // A caption may be as long as a file allows; the column keeps its width and the
    // text is cut short with an ellipsis instead.
    header()->resizeSection(CaptionColumn, 200);
    header()->resizeSection(LinkColumn, 160);
}

int LinkReportList::ChosenNumber() const
{
    // The number comes from the data Fill stored in the row, not from the row's position, which
    // differs from it. Items count from 1, so 0 is free to mean no row.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : selected.constFirst()->data(NumberColumn, Qt::UserRole).toInt();
}

void LinkReportList::keyPressEvent(QKeyEvent* event)
{
    // Comparing the numbers around the base class's handling leaves out keys that move nothing,
    // such as Up on the first row.
    const int before = ChosenNumber();
    QTreeWidget::keyPressEvent(event);
    if (const int after = ChosenNumber(); after != before && after > 0)
        emit Chosen(after);
}

void LinkReportList::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so that ChosenNumber below already tells the row just pressed.
    QTreeWidget::mousePressEvent(event);
    // A click on the row already chosen chooses it again: the user may have moved to
    // another item in the main window since.
    const bool onRow = itemAt(event->position().toPoint()) != nullptr;
    // Ctrl+click can take the choice away from the row under the mouse; the number is then 0 and
    // nothing is emitted.
    if (onRow && event->button() == Qt::LeftButton && ChosenNumber() > 0)
        emit Chosen(ChosenNumber());
}

TfrmLinkReport::TfrmLinkReport(zorvik::MenuEditor& editor, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_editor(editor)
{
    lvwMissing = new LinkReportList(this);
    lvwMissing->setAccessibleName(QStringLiteral("Элементы со ссылками на несуществующие файлы"));
    lblSummary = new QLabel(this);
    lblSummary->setWordWrap(true);
    btnMendCase = new QPushButton(QStringLiteral("Исправить регистр букв"), this);
    btnMendCase->setToolTip(QStringLiteral(
        "Ссылки, файлы которых есть с другим регистром букв, получат имена файлов как есть"));
    btnMendCase->hide();
    auto* below = new QHBoxLayout;
    below->addWidget(lblSummary, 1);
    below->addWidget(btnMendCase, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lvwMissing);
    layout->addLayout(below);
    resize(640, 260);
    connect(lvwMissing, &LinkReportList::Chosen, this, &TfrmLinkReport::ItemChosen);
    connect(btnMendCase, &QPushButton::clicked, this, &TfrmLinkReport::MendCaseAsked);
    // From here on the menu calls MenuChanging and MenuChanged on this window, until the
    // destructor takes it off again.
    std::as_const(m_editor).Items().AddListener(*this);
}

TfrmLinkReport::~TfrmLinkReport()
{
    std::as_const(m_editor).Items().RemoveListener(*this);
}

void TfrmLinkReport::ShowReport(const zorvik::LinkReport& report, zorvik::MenuEncoding encoding)
{
    Fill(report, encoding);
    show();
    raise();
    activateWindow();
}

void TfrmLinkReport::MenuChanged(const zorvik::MenuChange& change)
{
    // A hidden window needs no check, as ShowReport fills it anew. With m_refreshDue set a Refresh
    // is already queued: a command that makes five changes queues one check, not five.
    if (change.kind == zorvik::MenuChange::Kind::Mark || !isVisible() || m_refreshDue)
        return;
    // One check for all the changes of one command, once it is over and the menu whole.
    m_refreshDue = true;
    QMetaObject::invokeMethod(this, &TfrmLinkReport::Refresh, Qt::QueuedConnection);
}

void TfrmLinkReport::Refresh()
{
    // Cleared before the early returns below; left set by one of them, it would keep MenuChanged
    // from ever queuing another check.
    m_refreshDue = false;
    // The window may have been closed between the queuing and this call.
    if (!isVisible())
        return;
    zorvik::LinkReport report;
    try {
        report = m_editor.CheckLinks();
    } catch (const std::exception&) {
        return;
    }
    Fill(report, m_editor.View().encoding);
}

void TfrmLinkReport::Fill(const zorvik::LinkReport& report, zorvik::MenuEncoding encoding)
{
    const std::vector<zorvik::MissingLink>& missing = report.missing;
    setWindowTitle(QStringLiteral("Ссылки на несуществующие файлы: %1").arg(missing.size()));
    lblSummary->setText(QString::fromStdString(zorvik::LinkReportSummary(report)));
    btnMendCase->setVisible(report.caseDiffers > 0);
    // With the same rows, rebuilding would only disturb the selection and scrolling. The title,
    // summary and button are already set above, since they can change while the rows do not.
    if (missing == m_shown && lvwMissing->topLevelItemCount() == int(missing.size()))
        return;
    m_shown = missing;
    // The choice is read before clear(), which deletes the items that selected points to.
    const int chosen = lvwMissing->ChosenNumber();
    const QList<QTreeWidgetItem*> selected = lvwMissing->selectedItems();
    // The row is remembered as well as the number, for when the chosen item is no longer listed.
    // If the last of five rows, row 4, is mended, four remain and min(4, 3) picks row 3.
    const int chosenRow
        = selected.isEmpty() ? -1 : lvwMissing->indexOfTopLevelItem(selected.constFirst());
    lvwMissing->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(missing.size()));
    QTreeWidgetItem* keep = nullptr;
    for (const zorvik::MissingLink& item : missing) {
        auto* row = new QTreeWidgetItem({ QString::number(item.number),
            ShownCaption(item.caption, encoding), FromMenuText(item.link, encoding),
            QString::fromStdString(zorvik::MissingLinkLine(item)) });
        row->setData(NumberColumn, Qt::UserRole, item.number);
        row->setTextAlignment(NumberColumn, Qt::AlignRight | Qt::AlignVCenter);
        if (item.number == chosen)
            keep = row;
        rows.append(row);
    }
    lvwMissing->addTopLevelItems(rows);
    // The item mended leaves; the row after it, where it stood, is the next to see to.
    if (!keep && chosenRow >= 0 && !rows.isEmpty())
        keep = rows[std::min<qsizetype>(chosenRow, rows.size() - 1)];
    // keep stays null when no row was chosen before or the list is now empty. Making a row current
    // here does not emit Chosen, which comes only from the key and mouse handlers.
    if (keep) {
        lvwMissing->setCurrentItem(keep);
        lvwMissing->scrollToItem(keep);
    }
}

} // namespace zorvik::ui
