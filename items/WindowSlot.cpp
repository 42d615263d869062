#include "WindowSlot.h"

#include "KeptMenus.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvik {

std::string WindowSlot::DefaultFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::string(runtime) + "/zorvik-windows";
    // Beside the kept menus: the user's own data folder.
    std::string folder = KeptMenus::DefaultFolder();
    return folder.substr(0, folder.rfind('/')) + "/windows";
}

WindowSlot::WindowSlot(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    const FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info { };
    // Another user's folder, or one others may write, could hold a lock on every place.
    if (!dir || ::fstat(dir.get(), &info) != 0 || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return;
    for (int index = 0; index < Slots; ++index) {
        const std::string name = "slot-" + std::to_string(index);
        FileHandle file(
            ::openat(dir.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            m_file = std::move(file);
            m_index = index;
            return;
        }
    }
}

} // namespace zorvik
