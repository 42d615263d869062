#include "LinkReportWindow.h"

#include "AnsiText.h"
#include "LinkReport.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zorvik::ui {

namespace {

enum Column { NumberColumn, CaptionColumn, LinkColumn };

} // namespace

LinkReportList::LinkReportList(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(3);
    setHeaderLabels({ QStringLiteral("№"), QStringLiteral("Название"), QStringLiteral("Ссылка") });
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setSectionResizeMode(NumberColumn, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
    // A caption may be as long as a file allows; the column keeps its width and the
    // text is cut short with an ellipsis instead.
    header()->resizeSection(CaptionColumn, 240);
}

int LinkReportList::ChosenNumber() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : selected.constFirst()->data(NumberColumn, Qt::UserRole).toInt();
}

void LinkReportList::keyPressEvent(QKeyEvent* event)
{
    const int before = ChosenNumber();
    QTreeWidget::keyPressEvent(event);
    if (const int after = ChosenNumber(); after != before && after > 0)
        emit Chosen(after);
}

void LinkReportList::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    // A click on the row already chosen chooses it again: the user may have moved to
    // another item in the main window since.
    const bool onRow = itemAt(event->position().toPoint()) != nullptr;
    if (onRow && event->button() == Qt::LeftButton && ChosenNumber() > 0)
        emit Chosen(ChosenNumber());
}

TfrmLinkReport::TfrmLinkReport(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    lvwMissing = new LinkReportList(this);
    lblSummary = new QLabel(this);
    lblSummary->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lvwMissing);
    layout->addWidget(lblSummary);
    resize(520, 260);
    connect(lvwMissing, &LinkReportList::Chosen, this, &TfrmLinkReport::ItemChosen);
}

void TfrmLinkReport::ShowReport(const zorvik::LinkReport& report, zorvik::MenuEncoding encoding)
{
    const std::vector<zorvik::MissingLink>& missing = report.missing;
    setWindowTitle(QStringLiteral("Ссылки на несуществующие файлы: %1").arg(missing.size()));
    lblSummary->setText(QString::fromStdString(zorvik::LinkReportSummary(report)));
    lvwMissing->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(missing.size()));
    for (const zorvik::MissingLink& item : missing) {
        auto* row = new QTreeWidgetItem({ QString::number(item.number),
            ShownCaption(item.caption, encoding), FromMenuText(item.link, encoding) });
        row->setData(NumberColumn, Qt::UserRole, item.number);
        row->setTextAlignment(NumberColumn, Qt::AlignRight | Qt::AlignVCenter);
        rows.append(row);
    }
    lvwMissing->addTopLevelItems(rows);
    show();
    raise();
    activateWindow();
}

} // namespace zorvik::ui
