#pragma once

#include "Settings.h"

#include <QIcon>
#include <QListWidget>

namespace zorvik::ui {

// The site directory control: the path from the root down to the folder shown, one row
// a level, then that folder's subfolders. Only the folder shown is ever read, so a deep
// or wide tree elsewhere costs nothing.
//
// Opening a folder can fail (IoError), and an exception must not cross Qt's event loop,
// so a double-click or Enter/Return on a row only emits openRequested(row); the window
// opens it under its own error handler:
//
//     connect(dlb, &DirectoryListBox::openRequested, this,
//         [this](int row) { ErrorDisplay::Guarded([this, row] { dlb->openRow(row); }); });
//
// Unconnected, the control shows folders but does not move on user input.
class DirectoryListBox : public QListWidget, public zorvik::SiteDirectory {
    Q_OBJECT
public:
    // Each row carries the full path of its folder and its depth; Kind tells which picture
    // the row has.
    enum Role { PathRole = Qt::UserRole + 1, LevelRole, KindRole };
    enum class Kind { Open, Current, Closed };

    static constexpr int RowHeight = 16;
    static constexpr int IndentStep = 8;

    // Starts at the process's current directory.
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // The folder shown, as the file system's bytes.
    std::string Directory() const override;
    // Makes value (absolute, or relative to the process's current directory; a file or a
    // wildcard name means its folder) the folder shown and the process's current directory.
    // Throws zorvik::IoError, changing nothing, when it cannot be entered.
    void SetDirectory(const std::string& value) override;

    // Opens the folder of that row as SetDirectory does; a row out of range does nothing.
    void openRow(int row);

    // Shows folder (bytes) as it is, moving nowhere: for a window whose site folder is held
    // elsewhere. Read again even when it is the folder shown, which is how the user refreshes.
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
    void fill();
    void addRow(const std::string& name, const std::string& path, int level, Kind kind);

    std::string m_directory;
    QIcon m_icons[3];
};

} // namespace zorvik::ui
