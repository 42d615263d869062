#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace zorvik {

// The one error of file input and output: a code and its message. Eight codes have a message
// of their own: 2 "File not found", 3 "Invalid filename", 4 "Too many open files",
// 5 "File access denied", 33 "Файл занят другой программой" (FileBusy), 100 "Read beyond end
// of file", 101 "Disk full" and 106 "Invalid numeric input". Any other code is told by its number
// alone, "I/O error N" (a system error without a code of its own: "I/O error 1005"). The message
// never holds the path: it is kept apart so that the window can name the file beside the message.
class IoError : public std::exception {
public:
    IoError(int code, std::string path = {});

    // Maps an errno value from a failed call on path to the run-time code. A system error
    // without a code of its own becomes UnnamedErrnoBase + errno ("I/O error 1005").
    static IoError FromErrno(int err, std::string path = {});
    static constexpr int UnnamedErrnoBase = 1000;
    // Someone else held a lock on the file, or its folder, for longer than a save waits.
    static constexpr int FileBusy = 33;

    int code() const noexcept { return m_code; }
    const std::string& path() const noexcept { return m_path; }
    const char* what() const noexcept override { return m_message.c_str(); }

    static std::string MessageFor(int code);

private:
    int m_code;
    std::string m_path;
    std::string m_message;
};

// A message as the user is shown it: followed by a full stop when its last character sorts
// after "." (so "File not found." and "I/O error 1005.", but "Done." and "Bad value (x)" as
// they come). Byte-wise, which for UTF-8 text gives the same answer as comparing characters.
std::string WithFullStop(std::string_view message);

} // namespace zorvik
