/*
 * Presents the menu's captions as a flat Qt list and passes the menu's changes on to the views.
 * MenuChanging opens a change of rows before it happens and MenuChanged closes it afterwards, so
 * the two switches must pair the same kinds. A drag runs the other way: moveRows only emits
 * MoveRequested, and a move that is carried out comes back through those two calls.
 */
#include "MenuModel.h"

#include "AnsiText.h"
#include "MenuFind.h"

namespace zorvik::ui {

using Kind = zorvik::MenuChange::Kind;

MenuModel::MenuModel(const zorvik::Menu& menu, QObject* parent)
    : QAbstractListModel(parent)
    , m_menu(menu)
{
    m_menu.AddListener(*this);
}

MenuModel::~MenuModel()
{
    m_menu.RemoveListener(*this);
}

int MenuModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows in a flat list have no children.
    return parent.isValid() ? 0 : m_menu.Count();
}

QVariant MenuModel::data(const QModelIndex& index, int role) const
{
    // hasIndex checks the row against the current count, which keeps the Captions lookup below
    // within bounds.
    if (!index.isValid() || !hasIndex(index.row(), index.column(), index.parent()))
        return {};
    const std::string& caption = m_menu.Tables().Captions[std::size_t(index.row())];
    const zorvik::MenuEncoding encoding = m_menu.Format().encoding;
    // A screen reader would read the indent out as blank characters, and never the depth it
    // shows.
    if (role == Qt::AccessibleTextRole)
        return AccessibleCaption(caption, encoding);
    // The sample's edit field and its completion read the edit role; both show what the rows
    // show.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return ShownCaption(caption, encoding);
}

QString MenuModel::AccessibleCaption(std::string_view caption, zorvik::MenuEncoding encoding)
{
    // Cut as the rows are cut: a caption of megabytes is not read out whole either.
    const std::size_t head = ShownCaptionLimit * 12;
    QString text
        = QString::fromStdString(zorvik::CaptionWithoutIndent(caption.substr(0, head), encoding));
    // A caption is too long either by its bytes, more than were decoded above, or by its
    // characters once decoded. Both ways end in an ellipsis; truncate leaves a text already
    // shorter than the limit as it is.
    if (caption.size() > head || std::size_t(text.size()) > ShownCaptionLimit) {
        text.truncate(qsizetype(ShownCaptionLimit));
        text += QChar(0x2026);
    }
    return QStringLiteral("%1, уровень %2")
        .arg(text)
        .arg(zorvik::CaptionDepth(caption, encoding) + 1);
}

Qt::ItemFlags MenuModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the room outside the rows. Only it accepts drops, so a dragged
    // row lands between others and never on one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
}

Qt::DropActions MenuModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

bool MenuModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
    const QModelIndex& destinationParent, int destinationChild)
{
    const int rows = m_menu.Count();
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || sourceRow < 0
        || sourceRow >= rows || destinationChild < 0 || destinationChild > rows)
        return false;
    // Taking the row out shifts the later ones up by one. Row 1 dropped before row 4 ends at 3;
    // dropped before row 1 or 2 it would stay at 1, which is refused as no move.
    const int to = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
    if (to == sourceRow)
        return false;
    // The signal returns no answer, so the count of finished moves tells whether one was made. It
    // has to be made while the signal is being emitted: one made later, through a queued
    // connection, would be reported as false.
    const int before = m_moves;
    emit MoveRequested(sourceRow, to);
    return m_moves != before;
}

void MenuModel::MenuChanging(const zorvik::MenuChange& change)
{
    switch (change.kind) {
    case Kind::Inserted:
        beginInsertRows({}, change.first, change.first);
        break;
    case Kind::Removed:
        beginRemoveRows({}, change.first, change.first);
        break;
    // The reverse of the sum in moveRows, as change.to is the final position: a move from 1 to 3
    // names row 4, one from 3 to 1 names row 1.
    case Kind::Moved:
        // Qt names the row the item goes before, counted before it leaves its place.
        beginMoveRows({}, change.first, change.first, {},
            change.to > change.first ? change.to + 1 : change.to);
        break;
    case Kind::Reset:
        beginResetModel();
        break;
    // These kinds leave the number and order of rows alone, so there is nothing to open
    // beforehand.
    case Kind::Caption:
    case Kind::Link:
    case Kind::Mark:
        break;
    }
}

void MenuModel::MenuChanged(const zorvik::MenuChange& change)
{
    switch (change.kind) {
    case Kind::Inserted:
        endInsertRows();
        break;
    case Kind::Removed:
        endRemoveRows();
        break;
    case Kind::Moved:
        endMoveRows();
        // moveRows compares this count before and after its request.
        ++m_moves;
        break;
    case Kind::Reset:
        endResetModel();
        break;
    case Kind::Caption: {
        const QModelIndex row = index(change.first);
        emit dataChanged(row, row, { Qt::DisplayRole, Qt::EditRole });
        break;
    }
    case Kind::Link:
    case Kind::Mark:
        // Neither is shown in the rows.
        break;
    }
}

} // namespace zorvik::ui
