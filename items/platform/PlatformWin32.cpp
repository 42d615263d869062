/*
 * Carries out file, folder and text-encoding work through the wide Windows calls, while callers
 * deal in UTF-8 strings and errno values. A path goes through Wide and SystemPath on its way in,
 * and names come back through Narrow or UserPath. Files and folders are judged by facts read from
 * an open handle, so that path lookups and open files share one routine. The plain functions
 * report failure by an errno value or an empty result, while PrivateFolder throws from Open,
 * MakeNew and WriteNew. PrivateFolder builds on those functions and limits its folders to the user
 * by an access list.
 */
#include "Platform.h"
#include "Win32Paths.h"

#include "IoError.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <vector>

namespace zorvik::platform {

// The errno value that tells a system error as a POSIX system would, for IoError's messages.
int ErrnoFrom(DWORD error)
{
    // Several system errors fold into one errno, and one not listed becomes EIO. Callers decide by
    // the result: PrivateFolder::Open takes ENOENT as "no such folder yet", so moving a case into
    // or out of that group changes what it does.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANT_ACCESS_FILE:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

// UTF-8 to UTF-16; empty for bytes that are no UTF-8 (no file can have such a name here).
std::wstring Wide(const std::string& utf8)
{
    // The conversion call takes its length as an int, so a longer string is refused before the
    // cast could cut it short.
    if (utf8.empty() || utf8.size() > INT_MAX)
        return {};
    // Called twice: without a buffer it only tells the size, then it fills one of that size. The
    // flag makes a malformed sequence yield 0 instead of a replacement character, which is how bad
    // UTF-8 ends as an empty string.
    const int size = ::MultiByteToWideChar(
        CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
        ::MultiByteToWideChar(
            CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), size);
    return wide;
}

// The way back from Wide, but more lenient: with flags 0, an unpaired surrogate in a file name is
// replaced rather than refused. Such a name is still listed, though its text no longer leads back
// to the same file.
std::string Narrow(std::wstring_view wide)
{
    if (wide.empty() || wide.size() > INT_MAX)
        return {};
    const int size = ::WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(
            CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// The path as the wide calls take it: made absolute, and past MAX_PATH's limit through the
// "\\?\" form, which the system takes literally, hence made whole first.
std::wstring SystemPath(const std::string& utf8)
{
    const std::wstring wide = Wide(utf8);
    if (wide.empty())
        return {};
    // The sizing call counts the terminating null and the filling call does not: for "C:\a" it
    // gives 5, then 4, hence the resize to length. A relative path is completed here from the
    // current directory, so the result depends on when it is asked for.
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return wide;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    full.resize(length);
    // Already literal, or a device path: another prefix would make it name something else.
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
        return full;
    // A network path trades its two leading backslashes for the longer prefix: "\\server\share"
    // becomes "\\?\UNC\server\share".
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The path as the user knows it, without the "\\?\" form.
std::string UserPath(std::wstring_view path)
{
    // Undoes what SystemPath does to a network path: the prefix is 8 characters long, and the two
    // backslashes it replaced are put back. It must be tested before the shorter prefix, which it
    // also begins with.
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return "\\\\" + Narrow(path.substr(8));
    if (path.starts_with(L"\\\\?\\"))
        return Narrow(path.substr(4));
    return Narrow(path);
}

// The handle is only lent: it still belongs to the descriptor in file, so the caller must not
// close it or use it after file is closed.
HANDLE SystemHandle(const FileHandle& file)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(file.get()));
}

// Takes over handle whatever the outcome: the new descriptor owns it, or it is closed here. It
// reads the last error of the call that made the handle, so nothing may come between that call and
// this one.
FileHandle FileFrom(HANDLE handle, int& err)
{
    if (handle == INVALID_HANDLE_VALUE) {
        err = ErrnoFrom(::GetLastError());
        return FileHandle();
    }
    // Binary mode keeps the C runtime from translating line ends in what goes through the
    // descriptor.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        err = EMFILE;
        ::CloseHandle(handle);
        return FileHandle();
    }
    err = 0;
    return FileHandle(fd);
}

namespace {

// Fills facts from an open handle and returns 0 or an errno value. reparse says that the handle
// may stand for a link itself; without it the link attribute is ignored and the kind is that of
// what was opened.
int FactsOfHandle(HANDLE handle, bool reparse, Facts& facts)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle, &info))
        return ErrnoFrom(::GetLastError());
    // The link test comes first, as a link to a folder carries the directory attribute too and
    // would otherwise pass for a real folder.
    if (reparse && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        facts.kind = Kind::Link;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        facts.kind = Kind::Folder;
    else
        facts.kind = ::GetFileType(handle) == FILE_TYPE_DISK ? Kind::Regular : Kind::Other;
    facts.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // The volume's serial number and the file index together tell one file from another;
    // ListFolder compares both to recognise a folder seen earlier.
    facts.device = info.dwVolumeSerialNumber;
    facts.id = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // From hundreds of nanoseconds since 1601.
    const std::int64_t written
        = std::int64_t((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32)
            | info.ftLastWriteTime.dwLowDateTime);
    // Moves the origin to 1970 and turns the units into whole seconds: 116444736010000000 leaves
    // 10000000, which is 1. Fractions of a second are dropped.
    facts.modified = (written - 116444736000000000LL) / 10000000;
    return 0;
}

// A handle to path for looking at, not reading: folders included.
HANDLE OpenToLookAt(const std::string& path, bool followLink)
{
    const std::wstring wide = SystemPath(path);
    // No system call has failed here, so the error is set by hand for callers that read
    // GetLastError after an invalid handle.
    if (wide.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // Backup semantics are what lets CreateFileW open a folder at all. Asking for attributes only,
    // and sharing everything, keeps the look from getting in the way of others. Without
    // followLink, a link is opened itself instead of its target.
    return ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

// Calls each with every entry of folder but "." and ".."; false when it cannot be listed.
template <class Each> bool ForEachEntry(const std::string& folder, Each&& each)
{
    std::wstring pattern = SystemPath(folder);
    if (pattern.empty())
        return false;
    // A drive's root already ends in a separator, "\\?\C:\", and the literal form does not forgive
    // a doubled one.
    if (pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // No match at all is an empty folder, not a failure: a drive's root has no "." or ".." to be
    // found.
    if (search == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        // A view into found, which the next round overwrites: a callback has to copy what it wants
        // to keep, as those here do through Narrow.
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            each(found);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return true;
}

} // namespace

FileHandle OpenForReading(const std::string& path, int& err)
{
    const std::wstring wide = SystemPath(path);
    // An empty path, or one that is not UTF-8, can name no file, so it is reported as missing.
    if (wide.empty()) {
        err = ENOENT;
        return FileHandle();
    }
    // Others may go on reading, writing and renaming: a save replaces the file by renaming.
    return FileFrom(::CreateFileW(wide.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
        err);
}

// Reads from the file's current position and moves it on. Returns the number of bytes, 0 at the
// end, or -1 with err set. It may give fewer bytes than asked, so a caller that needs them all
// must loop, as ReadSmall does.
std::int64_t Read(const FileHandle& file, char* into, std::size_t size, int& err)
{
    DWORD got = 0;
    // ReadFile counts in 32 bits; the cap of 1 GiB keeps a larger size from being cut to its low
    // bits.
    const DWORD want = DWORD(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(SystemHandle(file), into, want, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        // A pipe whose writer has gone is at its end just as a file is, so neither counts as an
        // error.
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
            err = 0;
            return 0;
        }
        err = ErrnoFrom(error);
        return -1;
    }
    err = 0;
    return got;
}

std::int64_t ReadAt(
    const FileHandle& file, char* into, std::size_t size, std::uint64_t offset, int& err)
{
    // A read at an offset moves a synchronous handle's position, which a read of the same
    // file from where it stands must not see: it is put back.
    const HANDLE handle = SystemHandle(file);
    LARGE_INTEGER zero {}, at {};
    // A move by zero from the current position changes nothing and reports where the handle
    // stands.
    if (!::SetFilePointerEx(handle, zero, &at, FILE_CURRENT)) {
        err = ErrnoFrom(::GetLastError());
        return -1;
    }
    OVERLAPPED where {};
    where.Offset = DWORD(offset & 0xFFFFFFFFu);
    where.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    const DWORD want = DWORD(std::min<std::size_t>(size, 1u << 30));
    const BOOL read = ::ReadFile(handle, into, want, &got, &where);
    // Kept at once, because putting the position back is another system call that may overwrite
    // the last error.
    const DWORD error = read ? 0 : ::GetLastError();
    ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN);
    // A read at an offset past the end fails with this error, where a plain read succeeds with no
    // bytes; both come out as 0.
    if (!read && error != ERROR_HANDLE_EOF) {
        err = ErrnoFrom(error);
        return -1;
    }
    err = 0;
    return read ? got : 0;
}

// Sets the position that Read goes on from. A place past the end is accepted; an offset beyond the
// signed 64-bit range turns negative, and the system refuses it.
int SeekTo(const FileHandle& file, std::uint64_t offset)
{
    LARGE_INTEGER to {};
    to.QuadPart = LONGLONG(offset);
    return ::SetFilePointerEx(SystemHandle(file), to, nullptr, FILE_BEGIN)
        ? 0
        : ErrnoFrom(::GetLastError());
}

int FactsOf(const FileHandle& file, Facts& facts)
{
    return FactsOfHandle(SystemHandle(file), false, facts);
}

// Only with followLink false can the kind be Link; otherwise the facts are the target's, and a
// link whose target is gone gives an error.
int FactsAt(const std::string& path, bool followLink, Facts& facts)
{
    const Handle handle(OpenToLookAt(path, followLink));
    if (handle.get() == INVALID_HANDLE_VALUE)
        return ErrnoFrom(::GetLastError());
    return FactsOfHandle(handle.get(), !followLink, facts);
}

int SearchableFolder(const std::string& folder)
{
    const std::wstring wide = SystemPath(folder);
    if (wide.empty())
        return ENOENT;
    // The rights are tested by asking for them: the open fails when the user may not list or pass
    // through the folder.
    const Handle handle(::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE)
        return ErrnoFrom(::GetLastError());
    Facts facts;
    if (const int err = FactsOfHandle(handle.get(), false, facts); err != 0)
        return err;
    // The open alone proves no folder, since on a file the same two access bits mean reading and
    // executing.
    return facts.kind == Kind::Folder ? 0 : ENOTDIR;
}

// The path with links resolved, as the system names the opened file or folder; empty when it
// cannot be opened or named.
std::string RealPath(const std::string& path)
{
    const Handle handle(OpenToLookAt(path, true));
    if (handle.get() == INVALID_HANDLE_VALUE)
        return {};
    std::wstring real(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            handle.get(), real.data(), DWORD(real.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        // On success the length leaves out the terminating null and so is below the buffer's size.
        // Otherwise it is the size needed, and the loop asks again with more room, which also
        // covers a path that grows in between.
        if (length < real.size()) {
            real.resize(length);
            return UserPath(real);
        }
        real.resize(length + 1);
    }
}

std::optional<std::vector<std::string>> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (!ForEachEntry(folder,
            [&](const WIN32_FIND_DATAW& found) { names.push_back(Narrow(found.cFileName)); }))
        return std::nullopt;
    return names;
}

// The name as the folder stores it, found by searching for the one given: "readme.txt" gives
// "ReadMe.txt" where case is ignored, and a short name gives its long one. nullopt when nothing
// matches.
std::optional<std::string> StoredName(const std::string& folder, const std::string& name)
{
    // A wildcard would find some other file; Windows allows none in a name anyway.
    if (name.empty() || name.find_first_of("*?") != std::string::npos)
        return std::nullopt;
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += name;
    const std::wstring wide = SystemPath(path);
    if (wide.empty())
        return std::nullopt;
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileExW(
        wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    ::FindClose(search);
    return Narrow(found.cFileName);
}

} // namespace zorvik::platform

namespace zorvik::platform {

// Lists folder only if it is a folder itself and, when expected is given, the very one those facts
// came from. With followLink false a link to a folder counts as a link and is refused.
std::optional<Listing> ListFolder(const std::string& folder, bool followLink, const Facts* expected)
{
    Listing listing;
    {
        const Handle self(OpenToLookAt(folder, followLink));
        if (self.get() == INVALID_HANDLE_VALUE
            || FactsOfHandle(self.get(), !followLink, listing.self) != 0
            || listing.self.kind != Kind::Folder
            || (expected
                && (listing.self.device != expected->device || listing.self.id != expected->id)))
            return std::nullopt;
    }
    std::string base = folder;
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '\\';
    const bool listed = ForEachEntry(folder, [&](const WIN32_FIND_DATAW& found) {
        Entry entry;
        entry.name = Narrow(found.cFileName);
        const DWORD attributes = found.dwFileAttributes;
        // As in FactsOfHandle, a link to a folder must come out as a link, so the order of the
        // tests matters.
        entry.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::Link
            : (attributes & FILE_ATTRIBUTE_DIRECTORY)            ? Kind::Folder
            : (attributes & FILE_ATTRIBUTE_DEVICE)               ? Kind::Other
                                                                 : Kind::Regular;
        // Facts are looked up for subfolders alone, so other entries keep their initial ones. A
        // subfolder that cannot be looked at is left out, and the listing goes on.
        if (entry.kind == Kind::Folder && FactsAt(base + entry.name, false, entry.facts) != 0)
            return;
        listing.entries.push_back(std::move(entry));
    });
    if (!listed)
        return std::nullopt;
    return listing;
}

namespace {

// The code page a character set's label names, as Windows numbers them; 0 for none it has.
UINT CodePageOf(const std::string& label)
{
    static const struct {
        const char* label;
        UINT codePage;
    } known[] = {
        { "koi8-r", 20866 },
        { "koi8-u", 21866 },
        { "koi8-ru", 21866 },
        { "ibm866", 866 },
        { "cp866", 866 },
        { "866", 866 },
        { "iso-8859-5", 28595 },
        { "x-mac-cyrillic", 10007 },
        { "maccyrillic", 10007 },
        { "windows-1250", 1250 },
        { "windows-1251", 1251 },
        { "windows-1252", 1252 },
        { "windows-1253", 1253 },
        { "windows-1254", 1254 },
        { "windows-1255", 1255 },
        { "windows-1256", 1256 },
        { "windows-1257", 1257 },
        { "windows-1258", 1258 },
        { "iso-8859-2", 28592 },
        { "iso-8859-3", 28593 },
        { "iso-8859-4", 28594 },
        { "iso-8859-6", 28596 },
        { "iso-8859-7", 28597 },
        { "iso-8859-8", 28598 },
        { "iso-8859-9", 28599 },
        { "iso-8859-13", 28603 },
        { "iso-8859-15", 28605 },
        { "shift_jis", 932 },
        { "gbk", 936 },
        { "gb2312", 936 },
        { "big5", 950 },
        { "euc-kr", 949 },
        { "euc-jp", 20932 },
    };
    // The comparison is exact, so labels must come in lower case. A code page that is known but
    // not installed on this system counts as unknown.
    for (const auto& [name, codePage] : known)
        if (label == name)
            return ::IsValidCodePage(codePage) ? codePage : 0;
    return 0;
}

// Turns bytes of one Windows code page into UTF-8 by way of UTF-16, carrying no state from call to
// call but the code page: an incomplete character is handed back to the caller.
class CodePageConverter : public Converter {
public:
    explicit CodePageConverter(UINT codePage)
        : m_codePage(codePage)
    {
    }

    void Convert(std::string_view in, std::string& out, std::string& pending, bool last) override
    {
        // A lead byte at the end waits for the byte that completes its character.
        std::size_t take = in.size();
        // Nothing is held back from the last piece, as no byte can follow to complete it.
        if (!last && take > 0 && ::IsDBCSLeadByteEx(m_codePage, BYTE(in[take - 1]))) {
            std::size_t leads = 0;
            // Some second bytes also look like lead bytes, so the last byte alone decides nothing.
            // The run of such bytes at the end is counted: 2 pair up into a whole character, while
            // 1 or 3 leave the last one waiting.
            while (leads < take && ::IsDBCSLeadByteEx(m_codePage, BYTE(in[take - 1 - leads])))
                ++leads;
            if (leads % 2 == 1) {
                pending.assign(in.substr(take - 1));
                --take;
            }
        }
        for (std::size_t at = 0; at < take;) {
            const int piece = int(std::min<std::size_t>(take - at, 1 << 24));
            const int size
                = ::MultiByteToWideChar(m_codePage, 0, in.data() + at, piece, nullptr, 0);
            std::wstring wide(std::size_t(std::max(size, 0)), L'\0');
            if (size > 0)
                ::MultiByteToWideChar(m_codePage, 0, in.data() + at, piece, wide.data(), size);
            out += Narrow(wide);
            at += std::size_t(piece);
        }
    }

private:
    UINT m_codePage;
};

} // namespace

// Null when the label is unknown or its code page is not installed, so callers must test the
// result.
std::unique_ptr<Converter> Converter::ForLabel(const std::string& label)
{
    const UINT codePage = CodePageOf(label);
    if (codePage == 0)
        return nullptr;
    return std::make_unique<CodePageConverter>(codePage);
}

} // namespace zorvik::platform

namespace zorvik::platform {

std::string UserDataFolder()
{
    // The user's own local application data, which the system keeps for the user alone.
    if (const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA"); local && *local)
        return Narrow(local);
    if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile && *profile)
        return Narrow(profile) + "\\AppData\\Local";
    return {};
}

int ProcessId()
{
    return int(::GetCurrentProcessId());
}

namespace {

// Gives the folder at path an access list of its own for the user alone (and the system, which
// backs files up and indexes them), which what is made in it inherits; false when the user
// may not.
bool MakePrivate(const std::wstring& path)
{
    // The token is opened only to learn the user's SID, which the access list has to name.
    Handle token;
    {
        HANDLE opened = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened))
            return false;
        token = Handle(opened);
    }
    // The first call is meant to fail: it only reports the size. The SID that User.Sid points to
    // lies in the same buffer, so user must live until the SID has been turned into text.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    wchar_t* sid = nullptr;
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)
        || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid))
        return false;
    // An access list that takes nothing from the parent folder (P), with full access (FA) for the
    // user's SID and for the system (SY). OICI hands both entries on to files and folders made
    // inside.
    const std::wstring text = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)";
    ::LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    // dacl points into descriptor, which may therefore be freed only after the list has been set.
    // The protected flag is what stops the parent's entries from being inherited.
    const bool made = ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)
        && ::SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
               dacl, nullptr)
            == ERROR_SUCCESS;
    ::LocalFree(descriptor);
    return made;
}

} // namespace

// Opens folder as the user's own, renewing its access list each time. A missing folder gives
// nullopt unless create is set, when it is made along with its parents. What is not a folder, or
// cannot be made private, throws Untrusted.
std::optional<PrivateFolder> PrivateFolder::Open(const std::string& folder, bool create)
{
    if (create) {
        const std::wstring whole = SystemPath(folder);
        if (whole.empty())
            throw IoError::FromErrno(EINVAL, folder);
        // Each folder on the way, after the "\\?\C:\" that begins the whole path.
        for (std::size_t at = whole.find(L'\\', 7);; at = whole.find(L'\\', at + 1)) {
            // For "\\?\C:\a\b" the parts are "\\?\C:\a" and then the whole path, as a search that
            // finds no further separator leaves at as npos. Parts that exist already are passed
            // over.
            const std::wstring part = whole.substr(0, at);
            if (!::CreateDirectoryW(part.c_str(), nullptr)
                && ::GetLastError() != ERROR_ALREADY_EXISTS)
                throw IoError::FromErrno(ErrnoFrom(::GetLastError()), UserPath(part));
            if (at == std::wstring::npos)
                break;
        }
    }
    Facts facts;
    // Links are not followed, so a link standing at folder is seen as one and refused below.
    if (const int err = FactsAt(folder, false, facts); err != 0) {
        if (!create && err == ENOENT)
            return std::nullopt;
        throw IoError::FromErrno(err, folder);
    }
    // One that is not the user's to make private is not the user's own.
    if (facts.kind != Kind::Folder || !MakePrivate(SystemPath(folder)))
        throw Untrusted {};
    PrivateFolder opened;
    opened.m_path = folder;
    return opened;
}

std::string TemporaryFolder()
{
    wchar_t temp[MAX_PATH + 1] {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    std::string folder = length > 0 ? Narrow(std::wstring_view(temp, length)) : "C:\\";
    // Without its last separator, as a folder's name is given; a drive's root keeps it.
    if (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

std::string PrivateFolder::MakeTemporary(std::string_view prefix)
{
    return MakeNew(TemporaryFolder(), prefix);
}

// Makes a private folder in base under prefix and six random characters, and returns its path.
// Creation fails on a name already in use, so success proves that the folder is new; after 100
// taken names it gives up with EEXIST.
std::string PrivateFolder::MakeNew(const std::string& base, std::string_view prefix)
{
    static constexpr char Letters[]
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random { std::random_device {}() };
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string folder = base + (base.ends_with('\\') ? "" : "\\") + std::string(prefix);
        // The array's size counts its terminating null, which the subtraction leaves out: 62
        // characters remain to choose from.
        for (int i = 0; i < 6; ++i)
            folder += Letters[random() % (sizeof Letters - 1)];
        if (::CreateDirectoryW(SystemPath(folder).c_str(), nullptr)) {
            if (!MakePrivate(SystemPath(folder))) {
                ::RemoveDirectoryW(SystemPath(folder).c_str());
                throw IoError::FromErrno(EACCES, base);
            }
            return folder;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            throw IoError::FromErrno(ErrnoFrom(::GetLastError()), base);
    }
    throw IoError::FromErrno(EEXIST, base);
}

// Writes bytes under a temporary name and gives the file its real one only when they are complete
// and flushed, so that a reader never meets half a file under name. An existing file of that name
// is not replaced: the move fails and this throws.
void PrivateFolder::WriteNew(const std::string& name, std::string_view bytes) const
{
    const std::string path = m_path + '\\' + name;
    const std::wstring temporary = SystemPath(m_path + "\\." + name + ".part");
    const HANDLE file = ::CreateFileW(
        temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw IoError::FromErrno(ErrnoFrom(::GetLastError()), path);
    DWORD error = 0;
    // From here on the first error is kept and the later steps are skipped, so that closing and
    // cleaning up happen on one path. A failed write leaves written at 0 or at what did go out.
    while (!bytes.empty() && error == 0) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), DWORD(std::min<std::size_t>(bytes.size(), 1u << 30)),
                &written, nullptr))
            error = ::GetLastError();
        bytes.remove_prefix(written);
    }
    if (error == 0 && !::FlushFileBuffers(file))
        error = ::GetLastError();
    ::CloseHandle(file);
    // The move must follow the closing of the handle, which was opened without sharing and would
    // block it.
    if (error == 0
        && !::MoveFileExW(temporary.c_str(), SystemPath(path).c_str(), MOVEFILE_WRITE_THROUGH))
        error = ::GetLastError();
    if (error != 0) {
        ::DeleteFileW(temporary.c_str());
        throw IoError::FromErrno(ErrnoFrom(error), path);
    }
}

// False for anything but a regular file of at most limit bytes that could be read whole. After a
// failed read, bytes may already be changed.
bool PrivateFolder::ReadSmall(const std::string& name, std::size_t limit, std::string& bytes) const
{
    int err = 0;
    const FileHandle file = OpenForReading(m_path + '\\' + name, err);
    Facts facts;
    // The size is judged on the open file and before any memory is taken for it. Should the file
    // shrink afterwards, the loop meets its end early and returns false.
    if (!file || FactsOf(file, facts) != 0 || facts.kind != Kind::Regular || facts.size > limit)
        return false;
    bytes.assign(std::size_t(facts.size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::int64_t n = Read(file, bytes.data() + done, bytes.size() - done, err);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// A folder that cannot be listed gives the same empty result as one with nothing in it.
std::vector<std::string> PrivateFolder::Names() const
{
    return FolderEntries(m_path).value_or(std::vector<std::string>());
}

void PrivateFolder::Remove(const std::string& name) const
{
    RemoveFile(m_path + '\\' + name);
}

// Makes the file when it is missing and takes an exclusive lock on it without waiting. The result
// is empty when someone else holds the lock; otherwise the lock lasts until the returned file is
// closed.
FileHandle PrivateFolder::LockFile(const std::string& name) const
{
    Handle file(::CreateFileW(SystemPath(m_path + '\\' + name).c_str(),
        GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    OVERLAPPED whole {};
    if (!file
        || !::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
            MAXDWORD, MAXDWORD, &whole))
        return {};
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDWR | _O_BINARY);
    if (fd < 0)
        return {};
    // The descriptor owns the handle now; without the release it would be closed here too, and the
    // lock lost with it.
    file.release();
    return FileHandle(fd);
}

std::string RuntimeFolder()
{
    return {};
}

void RemoveFile(const std::string& path)
{
    ::DeleteFileW(SystemPath(path).c_str());
}

// Removes only an empty folder; as in RemoveFile, a failure goes unreported.
void RemoveFolder(const std::string& path)
{
    ::RemoveDirectoryW(SystemPath(path).c_str());
}

} // namespace zorvik::platform

namespace zorvik::platform {

int CurrentFolder(std::string& folder)
{
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring wide(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, wide.data());
    if (length == 0 || length >= size)
        return ErrnoFrom(::GetLastError());
    wide.resize(length);
    folder = UserPath(wide);
    return 0;
}

// Going through u8string tells the path that the bytes are UTF-8; from a plain string Windows
// would read them in the process's code page. TextOf does the reverse.
std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string TextOf(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool ForeignInSharedFolder(const std::string&, const std::string&)
{
    return false;
}

} // namespace zorvik::platform
