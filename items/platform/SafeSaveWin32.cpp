// Saving on Windows: the new bytes go to a temporary file beside the target, are flushed to
// disk, get the old file's access list and attributes, and are renamed over the target, which
// names the old file or the new one at every moment (ReplaceFileW, which would keep the old
// file's streams as well, leaves the name empty for a moment, and a save killed then loses
// the file). Where that would change the file (a second hard
// link) or the user may write the file but not replace it, the bytes are written in place,
// with the old ones kept in a copy until the new ones are on disk. A save holds a lock on the
// file it replaces, waiting about a second for another save; a read waits for it the same way.
#include "IoError.h"
#include "KeptCopy.h"
#include "SafeSave.h"
#include "Win32Paths.h"
#include "platform/Platform.h"

#include <windows.h>

#include <aclapi.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace zorvik {

namespace {

using platform::ErrnoFrom;
using platform::FileFrom;
using platform::Handle;
using platform::SystemHandle;
using platform::SystemPath;
using platform::Wide;

constexpr std::chrono::milliseconds LockWait { 1000 };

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

// 0 or the error.
DWORD WriteAll(HANDLE file, std::span<const std::string_view> pieces)
{
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const DWORD want = DWORD(std::min<std::size_t>(piece.size(), 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(file, piece.data(), want, &written, nullptr))
                return ::GetLastError();
            piece.remove_prefix(written);
        }
    }
    return 0;
}

// Makes the open file exactly bytes, on disk; 0 or the error.
DWORD Rewrite(HANDLE file, std::span<const std::string_view> bytes)
{
    LARGE_INTEGER start {};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return ::GetLastError();
    if (const DWORD error = WriteAll(file, bytes))
        return error;
    if (!::SetEndOfFile(file) || !::FlushFileBuffers(file))
        return ::GetLastError();
    return 0;
}

// Sets the open file's size; 0 or the error.
DWORD Resize(HANDLE file, std::uint64_t size)
{
    LARGE_INTEGER at {};
    at.QuadPart = LONGLONG(size);
    if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))
        return ::GetLastError();
    return 0;
}

// The whole of the open file; 0 or the error.
DWORD ReadWhole(HANDLE file, std::string& bytes)
{
    LARGE_INTEGER size {}, start {};
    if (!::GetFileSizeEx(file, &size) || !::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return ::GetLastError();
    bytes.assign(std::size_t(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD want = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!::ReadFile(file, bytes.data() + done, want, &got, nullptr))
            return ::GetLastError();
        if (got == 0)
            return ERROR_HANDLE_EOF;
        done += got;
    }
    return 0;
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L"\\/"));
}

// Our temporary files beside a target are named ".zorvik-", sixteen hexadecimal digits that
// stand for the target, a hyphen and six letters or digits: a save, holding the target's
// lock, removes those of its target that a killed save left, and no one else's.
std::wstring TempStem(const std::wstring& target)
{
    // FNV-1a over the name in upper case, as the file system compares names.
    std::wstring name = target;
    if (!name.empty())
        ::CharUpperBuffW(name.data(), DWORD(name.size()));
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t c : name) {
        hash ^= std::uint64_t(c);
        hash *= 1099511628211ull;
    }
    wchar_t digits[17];
    std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return FolderOf(target) + L"\\.zorvik-" + digits + L"-";
}

std::wstring TempName(const std::wstring& stem)
{
    static constexpr wchar_t Letters[]
        = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random { std::random_device {}() };
    std::wstring name = stem;
    for (int i = 0; i < 6; ++i)
        name += Letters[random() % (std::size(Letters) - 1)];
    return name;
}

// Removes the temporaries of target that saves killed before renaming them left behind. The
// caller holds the target's lock, so no save of it is writing one.
void RemoveStaleTemporaries(const std::wstring& target)
{
    const std::wstring stem = TempStem(target);
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileExW(
        (stem + L"??????").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const std::wstring folder = FolderOf(target);
    do {
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// A new temporary file beside target, open to write; an empty handle with the last error set
// otherwise.
Handle CreateTemporary(const std::wstring& target, std::wstring& name)
{
    const std::wstring stem = TempStem(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TempName(stem);
        Handle fresh(::CreateFileW(name.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (fresh || ::GetLastError() != ERROR_FILE_EXISTS)
            return fresh;
    }
    return Handle();
}

// The user's own folder for the copies of files whose folder takes no new file; empty when it
// cannot be made.
std::wstring FallbackFolder(bool create)
{
    const std::string data = platform::UserDataFolder();
    if (data.empty())
        return {};
    const std::wstring folder = SystemPath(data + "\\Zorvik\\kept");
    if (create) {
        const std::optional<platform::PrivateFolder> made
            = [&]() -> std::optional<platform::PrivateFolder> {
            try {
                return platform::PrivateFolder::Open(data + "\\Zorvik\\kept", true);
            } catch (...) {
                return std::nullopt;
            }
        }();
        if (!made)
            return {};
    }
    return folder;
}

// Where the old bytes of the file (as its facts tell it) are kept while a save writes it in
// place: beside it, or in the user's folder, where the name alone tells the file too, a
// file's index being its own on its volume.
std::wstring CopyBeside(const std::wstring& folder, const platform::Facts& file)
{
    return folder + L"\\" + Wide(keptcopy::Name(file.device, file.id));
}

std::wstring CopyInFallback(const std::wstring& fallback, const platform::Facts& file)
{
    return fallback.empty() ? std::wstring()
                            : fallback + L"\\" + Wide(keptcopy::Name(file.device, file.id));
}

// A file of their own, deleted when closed, that reads exactly the first size bytes of copy.
FileHandle OldBytesOf(const FileHandle& copy, std::uint64_t size)
{
    wchar_t folder[MAX_PATH + 1] {};
    wchar_t name[MAX_PATH + 1] {};
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0
        || ::GetTempFileNameW(folder, L"zov", 0, name) == 0)
        return {};
    int err = 0;
    FileHandle bytes = FileFrom(
        ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr),
        err);
    if (!bytes) {
        ::DeleteFileW(name);
        return {};
    }
    constexpr std::size_t Block = 256 * 1024;
    std::string buffer(Block, '\0');
    for (std::uint64_t at = 0; at < size; at += Block) {
        const auto length = std::size_t(std::min<std::uint64_t>(Block, size - at));
        const std::string_view piece[] = { std::string_view(buffer).substr(0, length) };
        if (!keptcopy::ReadExactly(copy, buffer.data(), length, at)
            || WriteAll(SystemHandle(bytes), piece) != 0)
            return {};
    }
    if (platform::SeekTo(bytes, 0) != 0)
        return {};
    return bytes;
}

// The old bytes a save writing the file in place keeps, when the copy beside the file (or in
// the user's folder) is the file's and the file is as that save left it, or may yet leave it.
// The copy's path in path whenever there is one; stale set for one that is not the file's any
// more.
FileHandle OpenKeptCopy(
    const std::wstring& folder, const FileHandle& file, std::wstring* path, bool* stale)
{
    platform::Facts facts;
    if (platform::FactsOf(file, facts) != 0)
        return {};
    std::wstring at = CopyBeside(folder, facts);
    int err = 0;
    const auto open = [&](const std::wstring& name) {
        return FileFrom(::CreateFileW(name.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
            err);
    };
    FileHandle copy = open(at);
    if (!copy && err == ENOENT) {
        at = CopyInFallback(FallbackFolder(false), facts);
        if (!at.empty())
            copy = open(at);
    }
    if (!copy)
        return {};
    if (path)
        *path = at;
    const auto sizes = keptcopy::ReadTrailer(copy, facts.device, facts.id);
    FileHandle bytes;
    if (sizes && keptcopy::TornBySave(file, copy, *sizes))
        bytes = OldBytesOf(copy, sizes->old);
    if (stale)
        *stale = !bytes;
    return bytes;
}

// One save of content to the file at path. Every failure throws IoError with the path as the
// caller gave it.
class Save {
public:
    Save(const std::string& path, std::span<const std::string_view> content)
        : m_path(path)
        , m_content(content)
        , m_size(SizeOf(content))
    {
    }

    void Run()
    {
        m_target = SystemPath(m_path);
        if (m_target.empty())
            throw IoError::FromErrno(EINVAL, m_path);
        // Starts again when another save made the file while this one wrote a new one.
        for (int attempt = 0;; ++attempt) {
            OpenOld();
            if (m_old) {
                RemoveStaleTemporaries(m_target);
                RestoreKeptCopy();
                // Another name of the file would keep the old bytes under a replacement.
                if (m_links > 1)
                    return WriteInPlace();
            }
            const DWORD error = WriteAndRename();
            if (error == 0)
                return;
            if (error == ERROR_ALREADY_EXISTS && !m_old && attempt < 100)
                continue;
            // A folder that takes no new file, a file the user may write but not replace, or
            // one another program holds open: the file itself is written.
            if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
                if (!m_old)
                    OpenOld();
                if (m_old && m_writable)
                    return WriteInPlace();
            }
            Fail(error);
        }
    }

private:
    [[noreturn]] void Fail(DWORD error) const
    {
        throw IoError::FromErrno(ErrnoFrom(error), m_path);
    }

    // Opens an existing file (through a link to where it leads) and locks it; sets m_target to
    // the file's real name. A file another program holds without sharing it is waited for as a
    // lock is.
    void OpenOld()
    {
        const auto open = [&](DWORD access) {
            int err = 0;
            return FileFrom(::CreateFileW(m_target.c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                err);
        };
        const auto deadline = std::chrono::steady_clock::now() + LockWait;
        m_hadOld = false;
        for (;;) {
            m_old = open(GENERIC_READ | GENERIC_WRITE);
            m_writable = bool(m_old);
            DWORD error = m_old ? 0 : ::GetLastError();
            if (error == ERROR_ACCESS_DENIED) {
                // Perhaps only read-only: opened to read, it is still found and named.
                m_old = open(GENERIC_READ);
                if (!m_old)
                    Fail(error);
                error = 0;
            }
            if (error == ERROR_FILE_NOT_FOUND)
                return;
            if (error == 0)
                break;
            if (error != ERROR_SHARING_VIOLATION)
                Fail(error);
            if (std::chrono::steady_clock::now() >= deadline)
                throw IoError(IoError::FileBusy, m_path);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_hadOld = true;
        const HANDLE old = SystemHandle(m_old);
        BY_HANDLE_FILE_INFORMATION info {};
        if (!::GetFileInformationByHandle(old, &info))
            Fail(::GetLastError());
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            || ::GetFileType(old) != FILE_TYPE_DISK)
            throw IoError::FromErrno(EACCES, m_path);
        m_links = info.nNumberOfLinks;
        // The user marked the file not to be changed: Windows neither writes nor replaces it,
        // and wine, which does for root, is told so here.
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            throw IoError::FromErrno(EACCES, m_path);
        if (const int err = platform::FactsOf(m_old, m_facts); err != 0)
            throw IoError::FromErrno(err, m_path);
        if (!LockWhole(old, LOCKFILE_EXCLUSIVE_LOCK))
            throw IoError(IoError::FileBusy, m_path);
        std::wstring real(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = ::GetFinalPathNameByHandleW(
                old, real.data(), DWORD(real.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            if (length == 0)
                break;
            if (length < real.size()) {
                real.resize(length);
                m_target = real;
                break;
            }
            real.resize(length + 1);
        }
    }

    // Writes the content into a new file beside the target, makes it what the old file was
    // (access list, attributes, time of making), and renames it over the target, which holds
    // the old file or the new one at every moment. 0 or the error; m_old is closed when the
    // rename was tried.
    DWORD WriteAndRename()
    {
        std::wstring temp;
        Handle fresh = CreateTemporary(m_target, temp);
        if (!fresh)
            return ::GetLastError();
        DWORD error = WriteAll(fresh.get(), m_content);
        if (error == 0 && !::FlushFileBuffers(fresh.get()))
            error = ::GetLastError();
        if (error == 0 && m_old)
            error = TakeOver(fresh.get());
        fresh = Handle();
        if (error == 0) {
            // Windows renames over no file that is open, unless every opener shares deleting:
            // this save's own handle goes first. Its lock goes with it, which is no loss: the
            // rename either happens whole or not at all.
            m_old = FileHandle();
            if (!::MoveFileExW(temp.c_str(), m_target.c_str(),
                    (m_hadOld ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH))
                error = ::GetLastError();
        }
        if (error != 0)
            ::DeleteFileW(temp.c_str());
        return error;
    }

    // Gives the new file the old one's access list, attributes and time of making; 0 or
    // ERROR_ACCESS_DENIED where the user cannot give them, when the file is written in place
    // instead. A file system without access lists keeps none.
    DWORD TakeOver(HANDLE fresh) const
    {
        const HANDLE old = SystemHandle(m_old);
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (::GetSecurityInfo(old, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                &dacl, nullptr, &descriptor)
            == ERROR_SUCCESS) {
            SECURITY_DESCRIPTOR_CONTROL control = 0;
            DWORD revision = 0;
            ::GetSecurityDescriptorControl(descriptor, &control, &revision);
            // Inherited entries are inherited again from the folder, as the old file's were.
            const SECURITY_INFORMATION which = DACL_SECURITY_INFORMATION
                | ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                 : UNPROTECTED_DACL_SECURITY_INFORMATION);
            const DWORD given = dacl
                ? ::SetSecurityInfo(fresh, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr)
                : ERROR_SUCCESS;
            ::LocalFree(descriptor);
            if (given != ERROR_SUCCESS)
                return ERROR_ACCESS_DENIED;
        }
        FILE_BASIC_INFO basic {};
        if (::GetFileInformationByHandleEx(old, FileBasicInfo, &basic, sizeof basic)) {
            FILE_BASIC_INFO taken {};
            taken.CreationTime = basic.CreationTime;
            taken.FileAttributes = basic.FileAttributes
                & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                    | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
            if (taken.FileAttributes == 0)
                taken.FileAttributes = FILE_ATTRIBUTE_NORMAL;
            if (!::SetFileInformationByHandle(fresh, FileBasicInfo, &taken, sizeof taken))
                return ERROR_ACCESS_DENIED;
        }
        return 0;
    }

    // A save killed while it wrote the file in place left it torn, with its old bytes in the
    // kept copy: they go back before anything else happens to the file. A copy that is not
    // the file's any more only goes.
    void RestoreKeptCopy()
    {
        std::wstring copyPath;
        bool stale = false;
        const FileHandle old = OpenKeptCopy(FolderOf(m_target), m_old, &copyPath, &stale);
        if (!old) {
            if (stale)
                ::DeleteFileW(copyPath.c_str());
            return;
        }
        if (!m_writable)
            Fail(ERROR_ACCESS_DENIED);
        std::string bytes;
        if (const DWORD error = ReadWhole(SystemHandle(old), bytes))
            Fail(error);
        const std::string_view pieces[] = { bytes };
        if (const DWORD error = Rewrite(SystemHandle(m_old), pieces))
            Fail(error);
        ::DeleteFileW(copyPath.c_str());
    }

    // Writes over the old file itself, which keeps everything it is but its bytes. Not atomic:
    // room for the new bytes is made first, so that a full disk changes nothing; the old ones
    // are put back when any step fails, and a whole copy of them is kept until the new ones
    // are on disk, for a save killed half-way.
    void WriteInPlace()
    {
        if (!m_writable)
            Fail(ERROR_ACCESS_DENIED);
        const HANDLE file = SystemHandle(m_old);
        std::string old;
        if (const DWORD error = ReadWhole(file, old))
            Fail(error);
        const std::wstring copy = KeepCopy(old);
        const auto removeCopy = [&] {
            if (!copy.empty())
                ::DeleteFileW(copy.c_str());
        };
        if (m_size > old.size()) {
            if (const DWORD error = Resize(file, m_size)) {
                if (Resize(file, old.size()) == 0)
                    removeCopy();
                Fail(error);
            }
        }
        if (const DWORD error = Rewrite(file, m_content)) {
            const std::string_view back[] = { old };
            if (Rewrite(file, back) == 0)
                removeCopy();
            Fail(error);
        }
        removeCopy();
    }

    // Writes the copy beside the file, or where the folder takes no new file in the user's
    // own folder; its path, or nothing where neither takes it and only this save's memory holds
    // the old bytes.
    std::wstring KeepCopy(std::string_view old) const
    {
        const std::string trailer
            = keptcopy::Trailer(m_facts.device, m_facts.id, old.size(), m_size);
        std::vector<std::string_view> bytes { old };
        bytes.insert(bytes.end(), m_content.begin(), m_content.end());
        bytes.push_back(trailer);
        const std::wstring beside = CopyBeside(FolderOf(m_target), m_facts);
        const DWORD error = WriteCopy(m_target, beside, bytes);
        if (error == 0)
            return beside;
        if (error != ERROR_ACCESS_DENIED)
            Fail(error);
        const std::wstring fallback = FallbackFolder(true);
        const std::wstring path = CopyInFallback(fallback, m_facts);
        if (path.empty())
            return {};
        // Its temporaries are named for the copy, which is this file's alone.
        RemoveStaleTemporaries(path);
        if (WriteCopy(path, path, bytes) != 0)
            return {};
        return path;
    }

    // Writes bytes under a temporary name beside the file named nearby, and gives it path only
    // once it is whole and on disk; 0 or the error.
    static DWORD WriteCopy(const std::wstring& nearby, const std::wstring& path,
        std::span<const std::string_view> bytes)
    {
        std::wstring temp;
        Handle file = CreateTemporary(nearby, temp);
        if (!file)
            return ::GetLastError();
        DWORD error = WriteAll(file.get(), bytes);
        if (error == 0 && !::FlushFileBuffers(file.get()))
            error = ::GetLastError();
        file = Handle();
        if (error == 0
            && !::MoveFileExW(
                temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            error = ::GetLastError();
        if (error != 0)
            ::DeleteFileW(temp.c_str());
        return error;
    }

    const std::string& m_path;
    std::span<const std::string_view> m_content;
    std::size_t m_size;
    std::wstring m_target;
    FileHandle m_old;
    bool m_writable = false;
    // Whether the target existed when this save opened it: m_old is closed before the rename.
    bool m_hadOld = false;
    DWORD m_links = 1;
    platform::Facts m_facts;
};

} // namespace

FileHandle OpenSavedBytes(const std::string& folder, FileHandle file)
{
    // A save replaces the file whole, so a read sees the old file or the new one; only a save
    // writing in place holds it for long, and its copy holds the old bytes meanwhile. Past
    // the wait (a lock someone keeps) the file is read as it is. The shared lock lasts as long
    // as the handle.
    const std::wstring wideFolder = SystemPath(folder);
    const HANDLE handle = SystemHandle(file);
    OVERLAPPED whole {};
    if (!::LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        if (FileHandle copy = OpenKeptCopy(wideFolder, file, nullptr, nullptr))
            return copy;
        LockWhole(handle, 0);
    }
    // Under the lock no save of ours is writing: a copy there now is a killed save's.
    if (FileHandle copy = OpenKeptCopy(wideFolder, file, nullptr, nullptr))
        return copy;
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
    Save(path, content).Run();
}

} // namespace zorvik
