#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace zorvik::ui {

// The program's one place for messages to the user. Every event handler of the windows
// runs inside Guarded: an exception that escapes it ends that handler only, is shown in
// a message box, and the program goes on. Handlers themselves catch nothing.
namespace ErrorDisplay {

struct Message {
    enum class Kind { Error, Information };
    Kind kind = Kind::Error;
    QString title;
    QString text;
    // Shown under the text: the file an input or output error is about, if any.
    QString informativeText;
};

// The title of every box: the executable's file name up to its first ".", every letter
// after the first in lower case.
QString ApplicationTitle(const QString& executableFileName);
QString ApplicationTitle();

// A message ending in a character that sorts after "." gets a full stop; one that ends
// in ")" or "." already reads as finished.
QString WithFullStop(const QString& message);

// A text of at most maxLength characters as it stands; a longer one keeps its beginning and
// its end, the end longer, with an ellipsis for its middle, so that a path keeps its file name.
QString ShortenedInTheMiddle(const QString& text, qsizetype maxLength);

// Every box shows its path (the informative text) shortened to this many characters and its
// text to MaxShownText: a box lays out all it holds, and a path of ten megabytes froze the
// program for minutes.
inline constexpr qsizetype MaxShownPath = 260;
inline constexpr qsizetype MaxShownText = 2000;

// Shows the message of an exception that escaped a handler.
void ShowError(const std::exception& error);
// A notice that is not an error, in a box of the same title.
void ShowInformation(const QString& text);

// Instead of showing boxes, hands every message to sink; an empty sink restores the
// boxes. Lets a test read what the user would have been told.
using Sink = std::function<void(const Message&)>;
void SetSink(Sink sink);

// An error the window itself finds with a file: its text in Russian, the file's path shown
// under it as for the core's file errors.
class FileError : public std::runtime_error {
public:
    FileError(const QString& text, std::string path)
        : std::runtime_error(text.toStdString())
        , m_path(std::move(path))
    {
    }
    const std::string& path() const noexcept { return m_path; }

private:
    std::string m_path;
};

template <class Handler> void Guarded(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

// Every event reaches its handler through here, so that an exception ends only the handler
// it came from and is shown to the user.
template <class Sender, class Signal, class Receiver>
void On(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)())
{
    QObject::connect(sender, signal, receiver,
        [receiver, handler] { Guarded([receiver, handler] { (receiver->*handler)(); }); });
}

} // namespace ErrorDisplay

} // namespace zorvik::ui
