#include "ErrorDisplay.h"

#include "IoError.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace ErrorDisplay {

namespace {

Sink& CurrentSink()
{
    static Sink sink;
    return sink;
}

void Deliver(const Message& message)
{
    if (const Sink& sink = CurrentSink()) {
        sink(message);
        return;
    }
    QMessageBox box(
        message.kind == Message::Kind::Error ? QMessageBox::Critical : QMessageBox::Information,
        message.title, message.text, QMessageBox::Ok, QApplication::activeWindow());
    box.setInformativeText(message.informativeText);
    box.exec();
}

} // namespace

QString ApplicationTitle(const QString& executableFileName)
{
    QString title = executableFileName.section(QLatin1Char('.'), 0, 0);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title;
}

QString ApplicationTitle()
{
    return ApplicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QString WithFullStop(const QString& message)
{
    return QString::fromStdString(zorvik::WithFullStop(message.toStdString()));
}

void ShowError(const std::exception& error)
{
    Message message;
    message.title = ApplicationTitle();
    message.text = WithFullStop(QString::fromUtf8(error.what()));
    if (const auto* io = dynamic_cast<const zorvik::IoError*>(&error))
        message.informativeText = QFile::decodeName(QByteArray::fromStdString(io->path()));
    Deliver(message);
}

void ShowInformation(const QString& text)
{
    Deliver({ Message::Kind::Information, ApplicationTitle(), text, {} });
}

void SetSink(Sink sink)
{
    CurrentSink() = std::move(sink);
}

} // namespace ErrorDisplay
