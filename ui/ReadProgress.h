#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

namespace zorvik::ui {

// A modal progress dialog of this program, shown at once, with Cancel; it stays when the
// bar is full, for its owner to close.
std::unique_ptr<QProgressDialog> ShowProgressDialog(
    QWidget* parent, const QString& label, int maximum);

// The progress of a file's read, told by the reader's callback. A read that has taken
// ShowAfter or longer shows a dialog with the file's name, a bar and Cancel, which stops the
// read; until then it stays out of sight, as a short read should. Every call lets the window
// repaint; input reaches the program only through the dialog, which is modal, so that nothing
// changes the list while it is being read.
class ReadProgressDialog {
public:
    // The delay before the dialog appears, in ms; tests set it to 0.
    static constexpr qint64 ShowAfter = 500;

    ReadProgressDialog(QWidget* parent, const QString& fileName, qint64 showAfter = ShowAfter);
    ~ReadProgressDialog();
    ReadProgressDialog(const ReadProgressDialog&) = delete;
    ReadProgressDialog& operator=(const ReadProgressDialog&) = delete;

    // The reader's callback: false once the user has pressed Cancel.
    bool Report(std::uint64_t bytesRead, std::uint64_t fileSize);

private:
    QWidget* m_parent;
    QString m_fileName;
    qint64 m_showAfter;
    QElapsedTimer m_elapsed;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace zorvik::ui
