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
        m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("Чтение файла «%1»…").arg(name),
            QStringLiteral("Отмена"), 0, Steps, m_parent);
        m_dialog->setWindowTitle(ErrorDisplay::ApplicationTitle());
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->show();
    }
    if (m_dialog) {
        const std::uint64_t size = std::max<std::uint64_t>(fileSize, 1);
        m_dialog->setValue(int(std::min<std::uint64_t>(bytesRead, size) * Steps / size));
        QCoreApplication::processEvents();
        return !m_dialog->wasCanceled();
    }
    // Paints, but holds the user's input back until the dialog is there to take it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

} // namespace zorvik::ui
