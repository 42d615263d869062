#include "IoError.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace zorvik {

IoError::IoError(int code, std::string path)
    : m_code(code)
    , m_path(std::move(path))
    , m_message(MessageFor(code))
{
}

std::string IoError::MessageFor(int code)
{
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case FileBusy:
        return "Файл занят другой программой";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "I/O error %d", code);
        return text;
    }
    }
}

IoError IoError::FromErrno(int err, std::string path)
{
    int code;
    switch (err) {
    case ENOENT: {
        // A missing file in an existing folder is "file not found"; when the folder itself
        // is missing no such file can exist, so the user is told the name as a whole is
        // wrong and looks at the path, not for the file.
        std::error_code ec;
        const auto parent = std::filesystem::path(path).parent_path();
        code = !parent.empty() && !std::filesystem::is_directory(parent, ec) ? 3 : 2;
        break;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        code = 3;
        break;
    case EMFILE:
    case ENFILE:
        code = 4;
        break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    // What opening a socket gives: no file to read or write, as a device or a pipe.
    case ENXIO:
        code = 5;
        break;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        code = 101;
        break;
    default:
        // Kept clear of the named codes above, so that, say, EIO (5) is not shown as
        // "File access denied".
        code = UnnamedErrnoBase + err;
        break;
    }
    return IoError(code, std::move(path));
}

std::string WithFullStop(std::string_view message)
{
    std::string out(message);
    if (!out.empty() && static_cast<unsigned char>(out.back()) > '.')
        out += '.';
    return out;
}

} // namespace zorvik
