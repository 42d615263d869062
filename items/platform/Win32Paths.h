#pragma once

// The Windows side's own helpers, for the platform's Windows sources alone.
#include "FileHandle.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace zorvik::platform {

// The errno value that tells a system error as a POSIX system would.
int ErrnoFrom(DWORD error);
// UTF-8 to UTF-16 and back; empty for bytes that are no UTF-8.
std::wstring Wide(const std::string& utf8);
std::string Narrow(std::wstring_view wide);
// The path as the wide calls take it: absolute, in the "\\?\" form past MAX_PATH's limit.
std::wstring SystemPath(const std::string& utf8);
// A path from the system as the user knows it, without the "\\?\" form.
std::string UserPath(std::wstring_view path);

// The system's handle of an open file.
HANDLE SystemHandle(const FileHandle& file);
// A file descriptor that owns handle from now on, closing it when it cannot be made; an empty
// one with the error in err for INVALID_HANDLE_VALUE, the last error telling why.
FileHandle FileFrom(HANDLE handle, int& err);

// Owns a handle of the system's and closes it on every path.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE)
        : m_handle(handle)
    {
    }
    ~Handle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept
        : m_handle(other.release())
    {
    }
    Handle& operator=(Handle&& other) noexcept
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
        m_handle = other.release();
        return *this;
    }
    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }

private:
    HANDLE m_handle;
};

} // namespace zorvik::platform
