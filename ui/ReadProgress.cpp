/*
 * Shows how far a file's read has come and passes the user's Cancel back to the reader. The clock
 * starts when the object is made, so it belongs right before the read; Report creates the dialog
 * at the first call after the delay, and destroying the object closes it.
 */
#include "ReadProgress.h"

#include "ErrorDisplay.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>

namespace zorvik::ui {

namespace {

// The bar counts in thousandths: a file may be larger than an int counts bytes.
constexpr int Steps = 1000;

} // namespace

std::unique_ptr<QProgressDialog> ShowProgressDialog(
    QWidget* parent, const QString& label, int maximum)
{
    auto dialog
        = std::make_unique<QProgressDialog>(label, QStringLiteral("Отмена"), 0, maximum, parent);
    dialog->setWindowTitle(ErrorDisplay::ApplicationTitle());
    dialog->setWindowModality(Qt::ApplicationModal);
    // By default QProgressDialog resets and hides itself on reaching its maximum.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->show();
    return dialog;
}

ReadProgressDialog::ReadProgressDialog(QWidget* parent, const QString& fileName, qint64 showAfter)
    : m_parent(parent)
    , m_fileName(fileName)
    , m_showAfter(showAfter)
{
    m_elapsed.start();
}

ReadProgressDialog::~ReadProgressDialog() = default;

bool ReadProgressDialog::Report(std::uint64_t bytesRead, std::uint64_t fileSize)
{
    if (!m_dialog && m_elapsed.elapsed() >= m_showAfter) {
        const QString name = ErrorDisplay::ShortenedInTheMiddle(
            QFileInfo(m_fileName).fileName(), ErrorDisplay::MaxShownPath);
        m_dialog
            = ShowProgressDialog(m_parent, QStringLiteral("Чтение файла «%1»…").arg(name), Steps);
    }
    if (m_dialog) {
        const std::uint64_t size = std::max<std::uint64_t>(fileSize, 1);
        // An empty file counts as size 1 to avoid dividing by zero, and bytesRead is capped at the
        // size. 300 bytes of 1200 give step 250.
        m_dialog->setValue(int(std::min<std::uint64_t>(bytesRead, size) * Steps / size));
        // Events run before wasCanceled is asked, so a click already waiting stops the read in
        // this same call.
        QCoreApplication::processEvents();
        return !m_dialog->wasCanceled();
    }
    // Paints, but holds the user's input back until the dialog is there to take it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

} // namespace zorvik::ui
