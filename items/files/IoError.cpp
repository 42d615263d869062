#include "IoError.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>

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
        const std::size_t slash = path.find_last_of(platform::Separators);
        const std::string parent = slash == std::string::npos ? std::string()
            : slash == 0                                      ? path.substr(0, 1)
                                                              : path.substr(0, slash);
        platform::Facts facts;
        code = !parent.empty()
                && (platform::FactsAt(parent, true, facts) != 0
                    || facts.kind != platform::Kind::Folder)
            ? 3
            : 2;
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
#ifdef EDQUOT
    case EDQUOT:
#endif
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
