// The save's side of reading on Windows. A save there replaces the file whole, so a read sees
// either the old file or the new one; it waits only for a save that holds the file locked.
#include "SafeSave.h"

#include <windows.h>

#include <chrono>
#include <io.h>
#include <thread>

namespace zorvik {

FileHandle OpenSavedBytes(const std::string&, FileHandle file)
{
    // About a second, as a save waits for another: past that the file is read as it is.
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.get()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    OVERLAPPED whole {};
    while (!::LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        if (::GetLastError() != ERROR_LOCK_VIOLATION
            || std::chrono::steady_clock::now() >= deadline)
            return file;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The shared lock lasts as long as the handle.
    return file;
}

} // namespace zorvik
