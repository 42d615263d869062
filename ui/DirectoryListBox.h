#pragma once

#include <QIcon>
#include <QListWidget>

namespace zorvik::ui {

// The site directory control: the path from the root down to the folder shown, one row
// a level, then that folder's subfolders. Only the folder shown is ever read, so a deep
// or wide tree elsewhere costs nothing.
//
// It shows the folder it is given and tells which row the user chose; the folder is the
// window's to move to (through the editor, which holds it), under its own error handler,
// since opening a folder can fail and an exception must not cross Qt's event loop: a
// double-click or Enter/Return on a row only emits openRequested(row):
//
//     connect(dlb, &DirectoryListBox::openRequested, this, [this](int row) {
//         ErrorDisplay::Guarded([this, row] { MoveTo(dlb->RowPath(row)); });
//     });
//
// Unconnected, the control shows folders but does not move on user input.
class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    // Each row carries the full path of its folder and its depth; Kind tells which picture
    // the row has.
    enum Role { PathRole = Qt::UserRole + 1, LevelRole, KindRole };
    enum class Kind { Open, Current, Closed };

    static constexpr int RowHeight = 16;
    static constexpr int IndentStep = 8;

    // Shows no folder until it is given one.
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // The folder shown, as the file system's bytes: its row's; empty before any.
    std::string Directory() const;

    // Shows folder (bytes, absolute) as it is. Read again even when it is the folder shown,
    // which is how the user refreshes.
    void ShowDirectory(const std::string& folder);
    // The folder of a row, as bytes; empty for a row out of range.
    std::string RowPath(int row) const;

signals:
    void directoryChanged(const QString& directory); // PathToText of the bytes
    void openRequested(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill(const std::string& folder);
    void addRow(const std::string& name, const std::string& path, int level, Kind kind);

    QIcon m_icons[3];
};

} // namespace zorvik::ui
