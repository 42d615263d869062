/*
 * Shows where a folder lies as one flat list: the chain from the root down to it, then its
 * subfolders one level deeper. ShowDirectory rebuilds the rows, and each row carries its path,
 * level and kind as item data, from which the delegate takes the indent and Directory and RowPath
 * take their answers. A double click or Enter only emits openRequested; moving to the folder is
 * left to the receiver. Paths are handled as bytes and become text just for storage, display and
 * sorting.
 */
#include "DirectoryListBox.h"

#include "PaintedIconEngine.h"
#include "PathText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyledItemDelegate>

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zorvik::ui {

namespace {

// Shifts each row right by its depth; the list itself has no notion of levels.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the left edge of a copied option moves, so the picture and text shift together while
    // the right edge stays. A row of level 2 starts two IndentSteps in.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(shifted.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    // The indent is added to the width so that a deep row is still measured in full; the height is
    // the same for each row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        return QSize(natural.width() + indent(index), DirectoryListBox::RowHeight);
    }

private:
    static int indent(const QModelIndex& index)
    {
        return index.data(DirectoryListBox::LevelRole).toInt() * DirectoryListBox::IndentStep;
    }
};

// The folder pictures in a 16 × 16 design square: yellow folders outlined in the list's text
// colour, which stands out from the list's ground whatever the theme.
class FolderIconEngine : public PaintedIconEngine {
public:
    FolderIconEngine(DirectoryListBox::Kind kind, const QWidget* colours)
        : PaintedIconEngine(16, colours)
        , m_kind(kind)
    {
    }

    // QIcon asks for a copy when it detaches and takes ownership of it; the copy draws its colours
    // from the same widget.
    QIconEngine* clone() const override { return new FolderIconEngine(m_kind, Colours()); }

protected:
    void draw(QPainter& painter, QIcon::Mode mode) const override
    {
        const bool grey = mode == QIcon::Disabled;
        const QColor edge = Ink(mode, QPalette::Text);
        const QColor back = grey ? QColor(180, 180, 180) : QColor(222, 178, 60);
        const QColor front = grey ? QColor(205, 205, 205) : QColor(250, 214, 100);
        QPen pen(edge, 1.0);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);

        // The back with its tab.
        painter.setBrush(back);
        // Corners lie on half units so that, at 16 pixels, the one-unit pen covers whole pixels
        // and stays sharp.
        painter.drawPolygon(QPolygonF({ { 1.5, 3.5 }, { 6.0, 3.5 }, { 7.5, 5.0 }, { 14.5, 5.0 },
            { 14.5, 13.5 }, { 1.5, 13.5 } }));

        if (m_kind == DirectoryListBox::Kind::Closed) {
            painter.setBrush(front);
            painter.drawRect(QRectF(1.5, 6.5, 13.0, 7.0));
            return;
        }
        if (m_kind == DirectoryListBox::Kind::Current) {
            // A sheet standing in the open folder marks the one we are in.
            painter.setBrush(Qt::white);
            // Drawn before the front, which starts at 7.5 and hides the foot of the sheet, so it
            // appears to stand inside.
            painter.drawRect(QRectF(4.5, 2.5, 8.0, 8.0));
        }
        painter.setBrush(front);
        painter.drawPolygon(
            QPolygonF({ { 3.5, 7.5 }, { 15.5, 7.5 }, { 13.5, 13.5 }, { 1.5, 13.5 } }));
    }

private:
    DirectoryListBox::Kind m_kind;
};

// Hidden folders stay out, as a file manager leaves them out by default; unreadable ones
// are listed all the same, and opening them reports the error. Names are the file system's
// bytes, whatever their encoding.
std::vector<std::string> subfolders(const std::string& path)
{
    // A folder that cannot be opened gives no names, just as an empty one does.
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        struct stat info { };
        // The entry type usually settles the matter without a stat call. Some file systems report
        // no type, and a link has to be followed to see its target, so those two are looked up; a
        // link to a folder is listed, a broken one is not.
        if (entry->d_type == DT_DIR
            || ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
                && ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode)))
            names.push_back(name);
    }
    ::closedir(dir);
    // Case is ignored first, and names that then compare equal are ordered by their bytes, which
    // keeps the order definite: "Docs" comes before "docs".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = QString::compare(PathToText(a), PathToText(b), Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QListWidget(parent)
{
    // One icon for each kind, stored under the kind's own number, which addRow uses to find it.
    // QIcon owns the engine it is given.
    for (const Kind kind : { Kind::Open, Kind::Current, Kind::Closed })
        m_icons[static_cast<int>(kind)] = QIcon(new FolderIconEngine(kind, this));
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(RowHeight, RowHeight));
    setUniformItemSizes(true);
}

// The rows themselves are the record of the current folder; before the first fill there are none
// and the result is empty.
std::string DirectoryListBox::Directory() const
{
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(KindRole).toInt() == static_cast<int>(Kind::Current))
            return RowPath(row);
    return {};
}

void DirectoryListBox::ShowDirectory(const std::string& folder)
{
    // Compared before fill, which replaces the rows Directory reads. Showing the same folder again
    // therefore rereads its subfolders without a signal.
    const bool moved = folder != Directory();
    fill(folder);
    if (moved)
        emit directoryChanged(PathToText(folder));
}

std::string DirectoryListBox::RowPath(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? TextToPath(it->data(PathRole).toString()) : std::string();
}

void DirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        event->accept();
        // Emitted last: a receiver may call ShowDirectory at once, which deletes the rows, so
        // nothing here may touch them afterwards.
        emit openRequested(index.row());
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        event->accept();
        emit openRequested(currentRow());
        return;
    }
    QListWidget::keyPressEvent(event);
}

// For "/srv/www" the rows are "/", "srv" and "www" at levels 0, 1 and 2, with www as the current
// one, and its subfolders follow at level 3. For "/" there are no parts and the root is itself
// current.
void DirectoryListBox::fill(const std::string& folder)
{
    clear();
    std::string path = "/";
    addRow(path, path, 0, folder == path ? Kind::Current : Kind::Open);
    std::vector<std::string> parts;
    for (std::size_t from = 0; from < folder.size();) {
        // With no further slash, find gives npos, which min brings down to the end of the text;
        // the step past it then ends the loop. Doubled or trailing slashes add no part.
        const std::size_t slash = std::min(folder.find('/', from), folder.size());
        if (slash > from)
            parts.push_back(folder.substr(from, slash - from));
        from = slash + 1;
    }
    // A path's depth is bounded by PATH_MAX, far below what an int holds.
    const auto depth = static_cast<int>(parts.size());
    for (int i = 0; i < depth; ++i) {
        // The root already ends in a slash, and a second one would give "//srv".
        if (path.back() != '/')
            path += '/';
        path += parts[std::size_t(i)];
        addRow(parts[std::size_t(i)], path, i + 1, i + 1 == depth ? Kind::Current : Kind::Open);
    }
    const std::string prefix = path.back() == '/' ? path : path + '/';
    for (const std::string& name : subfolders(folder))
        addRow(name, prefix + name, depth + 1, Kind::Closed);
    // The root is row 0, so the number of parts is also the row of the current folder.
    setCurrentRow(depth);
}

void DirectoryListBox::addRow(
    const std::string& name, const std::string& path, int level, Kind kind)
{
    // Constructed with the list as its parent, the item appends itself and belongs to the list,
    // which deletes it on clear(). The name shown is for reading only; opening goes by the stored
    // path.
    auto* row = new QListWidgetItem(m_icons[static_cast<int>(kind)], PathForDisplay(name), this);
    // Carried without loss, so that a folder whose name is no UTF-8 opens as it is.
    row->setData(PathRole, PathToText(path));
    row->setData(LevelRole, level);
    row->setData(KindRole, static_cast<int>(kind));
}

} // namespace zorvik::ui
