/*
 * Turns an exception or a notice into a Message and shows it. ShowError and ShowInformation both
 * end in Deliver, which cuts long texts, then hands the message to the sink if one is set, or else
 * opens a modal box that holds the caller until it is dismissed. The sink is shared by the whole
 * process and stays until SetSink replaces it.
 */
#include "ErrorDisplay.h"

#include "IoError.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

namespace zorvik::ui {

namespace ErrorDisplay {

namespace {

Sink& CurrentSink()
{
    static Sink sink;
    return sink;
}

void Deliver(Message message)
{
    // Cut before the sink is looked at, so a sink receives the same text a box would show.
    message.text = ShortenedInTheMiddle(message.text, MaxShownText);
    message.informativeText = ShortenedInTheMiddle(message.informativeText, MaxShownPath);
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

QString ShortenedInTheMiddle(const QString& text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text;
    // One character is set aside for the ellipsis and the rest is split two to three: of 260, 259
    // are kept, 103 at the head and 156 at the tail. A limit of 0 still gives a non-empty text its
    // ellipsis.
    const qsizetype kept = std::max<qsizetype>(maxLength - 1, 0);
    qsizetype head = kept * 2 / 5;
    qsizetype tail = kept - head;
    // Never half of a character outside the Basic Multilingual Plane.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

QString ApplicationTitle(const QString& executableFileName)
{
    // "EDITOR.TEST.EXE" becomes "Editor"; the first letter keeps its case.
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
    // Read as UTF-8, the form in which toStdString stored a FileError's text.
    message.text = WithFullStop(QString::fromUtf8(error.what()));
    if (const auto* io = dynamic_cast<const zorvik::IoError*>(&error))
        message.informativeText = QFile::decodeName(QByteArray::fromStdString(io->path()));
    else if (const auto* file = dynamic_cast<const FileError*>(&error))
        message.informativeText = QFile::decodeName(QByteArray::fromStdString(file->path()));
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

} // namespace zorvik::ui
