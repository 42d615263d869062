#include "FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
