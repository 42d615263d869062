#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace zorvik {

// The one error of file input and output. It carries a code from one fixed list
// (2 file not found, 3 invalid filename, 4 too many open files, 5 access denied,
// 100 read beyond end of file, 101 disk full, 106 invalid numeric input) and its message.
// Those few codes are what the user is told; any other failure is shown by its number alone
// ("I/O error N"), so the numbers stay fixed. The path is kept apart so that the window can
// name the file without changing the message.
class IoError : public std::exception {
public:
    IoError(int code, std::string path = {});

    // Maps an errno value from a failed call on path to the run-time code. A system error
    // without a code of its own becomes UnnamedErrnoBase + errno ("I/O error 1005").
    static IoError FromErrno(int err, std::string path = {});
    static constexpr int UnnamedErrnoBase = 1000;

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
// after "." (so "File not found." but "I/O error (5)" and "Done." as they come). Byte-wise,
// which for UTF-8 text gives the same answer as comparing characters.
std::string WithFullStop(std::string_view message);

} // namespace zorvik
