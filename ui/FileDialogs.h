#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace zorvik::ui {

// A file dialog that is set up through plain properties before each use and shown by
// Execute, so that one dialog can serve several commands with their own titles and
// filters. Filter uses the "Description|pattern|Description|pattern" form.
class FileDialog {
public:
    QString Title;
    QString Filter;
    QString InitialDir;
    // Before Execute: the name the dialog opens with. After a confirmed Execute: the
    // chosen file.
    QString FileName;

    // Shows the dialog; true when the user confirmed a file, which is then in FileName.
    bool Execute();

    // Lets a test stand in for the user: the next Execute does not show anything but
    // takes the answer (a file name, or nullopt for a cancel) from answer, which sees the
    // dialog as the command set it up.
    using Answerer = std::function<std::optional<QString>(const FileDialog&)>;
    void AnswerNext(Answerer answer) { m_nextAnswer = std::move(answer); }
    void AnswerNext(std::optional<QString> fileName)
    {
        m_nextAnswer = [fileName](const FileDialog&) { return fileName; };
    }

    // "Desc|*.a;*.b|..." as Qt name filters, each shown by its own description only.
    static QStringList NameFilters(const QString& filter);

protected:
    enum class Mode { Open, Save };
    FileDialog(QWidget* parent, Mode mode)
        : m_parent(parent)
        , m_mode(mode)
    {
    }
    ~FileDialog() = default;

private:
    std::optional<QString> Show();

    QWidget* m_parent;
    Mode m_mode;
    Answerer m_nextAnswer;
};

// A name that does not exist is accepted too: the command that asked decides what it
// means (the open command fails to read it, the link picker makes a link of it).
class TOpenDialog : public FileDialog {
public:
    explicit TOpenDialog(QWidget* parent)
        : FileDialog(parent, Mode::Open)
    {
    }
};

// No default extension and no question before replacing a file. Keeps the last
// confirmed name for the next time.
class TSaveDialog : public FileDialog {
public:
    explicit TSaveDialog(QWidget* parent)
        : FileDialog(parent, Mode::Save)
    {
    }
};

} // namespace zorvik::ui
