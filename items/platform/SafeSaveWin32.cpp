// Saving on Windows: the new bytes go to a temporary file beside the target, are flushed to
// disk, and the file then takes the target's place with ReplaceFileW, which keeps the old
// file's security, attributes and streams. A save holds a lock on the file it replaces,
// waiting about a second for another save; a read waits for it the same way.
#include "IoError.h"
#include "SafeSave.h"
#include "Win32Paths.h"
#include "platform/Platform.h"

#include <windows.h>

#include <chrono>
#include <io.h>
#include <random>
#include <thread>

namespace zorvik {

namespace {

using platform::ErrnoFrom;
using platform::Handle;
using platform::SystemPath;

constexpr std::chrono::milliseconds LockWait { 1000 };

[[noreturn]] void Fail(DWORD error, const std::string& path)
{
    throw IoError::FromErrno(ErrnoFrom(error), path);
}

// Waits for a lock on the whole file, about a second at most; false when someone kept it.
bool LockWhole(HANDLE file, DWORD flags)
{
    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    OVERLAPPED whole {};
    while (!::LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        if (::GetLastError() != ERROR_LOCK_VIOLATION
            || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void WriteAll(HANDLE file, std::span<const std::string_view> pieces, const std::string& path)
{
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const DWORD want = DWORD(std::min<std::size_t>(piece.size(), 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(file, piece.data(), want, &written, nullptr))
                Fail(::GetLastError(), path);
            piece.remove_prefix(written);
        }
    }
}

std::wstring TempNameBeside(const std::wstring& target)
{
    static constexpr wchar_t Letters[]
        = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random { std::random_device {}() };
    std::wstring name = target.substr(0, target.find_last_of(L"\\/") + 1) + L".zorvik-";
    for (int i = 0; i < 6; ++i)
        name += Letters[random() % (std::size(Letters) - 1)];
    return name;
}

} // namespace

FileHandle OpenSavedBytes(const std::string&, FileHandle file)
{
    // A save replaces the file whole, so a read sees the old file or the new one; it waits only
    // for a save writing a file of several names in place. Past the wait the file is read as
    // it is. The shared lock lasts as long as the handle.
    LockWhole(reinterpret_cast<HANDLE>(::_get_osfhandle(file.get())), 0);
    return file;
}

void UseNamedTemporariesOnly(bool) { }

void SafeSave(const std::string& path, std::string_view content, LinksFollowed links)
{
    const std::string_view pieces[] = { content };
    SafeSave(path, pieces, links);
}

void SafeSave(const std::string& path, std::span<const std::string_view> content, LinksFollowed)
{
    std::wstring target = SystemPath(path);
    if (target.empty())
        throw IoError::FromErrno(EINVAL, path);
    // An existing file is opened (through a link to where it leads) and locked first.
    Handle old(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!old) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ACCESS_DENIED) {
            // Perhaps only read-only: opened to read, it is still found and named.
            old = Handle(::CreateFileW(target.c_str(), GENERIC_READ,
                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!old)
                Fail(error, path);
        } else if (error != ERROR_FILE_NOT_FOUND) {
            Fail(error, path);
        }
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (old) {
        if (!::GetFileInformationByHandle(old.get(), &info))
            Fail(::GetLastError(), path);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            || ::GetFileType(old.get()) != FILE_TYPE_DISK)
            throw IoError::FromErrno(EACCES, path);
        if (!LockWhole(old.get(), LOCKFILE_EXCLUSIVE_LOCK))
            throw IoError(IoError::FileBusy, path);
        std::wstring real(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = ::GetFinalPathNameByHandleW(
                old.get(), real.data(), DWORD(real.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            if (length == 0)
                break;
            if (length < real.size()) {
                real.resize(length);
                target = real;
                break;
            }
            real.resize(length + 1);
        }
    }
    if (old && info.nNumberOfLinks > 1) {
        // Another name of the file would keep the old bytes under a replacement: the bytes
        // are written in place, the old ones put back if that fails.
        LARGE_INTEGER size {};
        ::GetFileSizeEx(old.get(), &size);
        std::string before(std::size_t(size.QuadPart), '\0');
        DWORD got = 0;
        if (!before.empty()
            && !::ReadFile(old.get(), before.data(), DWORD(before.size()), &got, nullptr))
            Fail(::GetLastError(), path);
        const auto rewrite = [&](std::span<const std::string_view> bytes) {
            LARGE_INTEGER start {};
            if (!::SetFilePointerEx(old.get(), start, nullptr, FILE_BEGIN))
                Fail(::GetLastError(), path);
            WriteAll(old.get(), bytes, path);
            if (!::SetEndOfFile(old.get()) || !::FlushFileBuffers(old.get()))
                Fail(::GetLastError(), path);
        };
        try {
            rewrite(content);
        } catch (const IoError&) {
            const std::string_view back[] = { before };
            try {
                rewrite(back);
            } catch (const IoError&) {
            }
            throw;
        }
        return;
    }

    std::wstring temp;
    Handle fresh;
    for (int attempt = 0; attempt < 100 && !fresh; ++attempt) {
        temp = TempNameBeside(target);
        fresh = Handle(::CreateFileW(
            temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!fresh && ::GetLastError() != ERROR_FILE_EXISTS)
            Fail(::GetLastError(), path);
    }
    if (!fresh)
        Fail(ERROR_FILE_EXISTS, path);
    try {
        WriteAll(fresh.get(), content, path);
        if (!::FlushFileBuffers(fresh.get()))
            Fail(::GetLastError(), path);
        ::CloseHandle(fresh.release());
        bool replaced = false;
        if (old) {
            replaced = ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
            // Where the file system cannot replace (some network shares), a move that writes
            // through does it, keeping no more than the bytes.
            if (!replaced && ::GetLastError() != ERROR_ACCESS_DENIED)
                replaced = ::MoveFileExW(temp.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        } else {
            replaced = ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        }
        if (!replaced)
            Fail(::GetLastError(), path);
    } catch (...) {
        fresh = Handle();
        ::DeleteFileW(temp.c_str());
        throw;
    }
}

} // namespace zorvik
