#include "FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

namespace zorvik::ui {

namespace {

// Qt's dialog opens with columns too narrow for what they show: sizes, types and dates
// came out cut ("277...tes"). The detail columns take the width of their texts and the
// name takes the rest; the places on the left get the width of their names.
void FitColumns(QFileDialog& dialog)
{
    if (auto* details = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // The splitter has its sizes only once the dialog is laid out.
    QTimer::singleShot(0, &dialog, [&dialog] {
        auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
        auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
        if (!places || !splitter || splitter->count() != 2)
            return;
        const int needed = static_cast<QAbstractItemView*>(places)->sizeHintForColumn(0)
            + 2 * places->frameWidth() + places->verticalScrollBar()->sizeHint().width();
        const QList<int> sizes = splitter->sizes();
        const int total = sizes[0] + sizes[1];
        if (sizes[0] < needed && needed < total / 2)
            splitter->setSizes({ needed, total - needed });
    });
}

} // namespace

QStringList FileDialog::NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            // "*.*" means every file; taken literally here it would hide the names
            // without a dot.
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // The patterns go in brackets for Qt to read; HideNameFilterDetails keeps them
        // out of sight, so the user sees the description as written.
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                + QLatin1Char(')');
    }
    return filters;
}

bool FileDialog::Execute()
{
    std::optional<QString> chosen;
    if (m_nextAnswer) {
        const Answerer answer = std::exchange(m_nextAnswer, {});
        chosen = answer(*this);
    } else {
        chosen = Show();
    }
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

std::optional<QString> FileDialog::Show()
{
    QFileDialog dialog(m_parent, Title);
    // Qt's own dialog, not the desktop's: the link picker must take a name that does not
    // exist yet, which the desktops' open dialogs refuse, and the dialog then speaks the
    // window's language whatever the desktop's is.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(m_mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Without a title of its own the dialog says what it does, as the system's would.
    if (Title.isEmpty())
        dialog.setWindowTitle(
            m_mode == Mode::Open ? QStringLiteral("Открыть") : QStringLiteral("Сохранить как"));
    dialog.setNameFilters(NameFilters(Filter));
    if (!InitialDir.isEmpty())
        dialog.setDirectory(InitialDir);
    if (!FileName.isEmpty()) {
        const QFileInfo name(FileName);
        // A name with a folder opens in that folder: the link picker passes the file the
        // current link names, and the user starts beside it. When that folder does not
        // exist the dialog would drop it and keep only the bare name, so the name stays
        // whole, relative to the starting folder.
        if (name.isAbsolute() && QFileInfo(name.absolutePath()).isDir()) {
            dialog.setDirectory(name.absolutePath());
            dialog.selectFile(name.fileName());
        } else if (name.isAbsolute()) {
            dialog.selectFile(dialog.directory().relativeFilePath(FileName));
        } else {
            dialog.selectFile(FileName);
        }
    }
    FitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace zorvik::ui
