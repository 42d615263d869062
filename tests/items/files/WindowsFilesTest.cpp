// What a save and a read meet on Windows: long and Cyrillic paths, a read-only file, a file
// another program holds locked, a file of two names, a save killed by another process. The
// POSIX side meets the same in SafeSaveTest and BadFilesTest with modes, owners and flock.
#include "DropdownScript.h"
#include "IoError.h"
#include "ItemTables.h"
#include "KeptCopy.h"
#include "LineReader.h"
#include "SafeSave.h"
#include "TestFiles.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

using namespace zorvik;
using testfiles::ReadBytes;
using testfiles::TempDir;
using testfiles::WriteBytes;

namespace {

std::wstring Wide(const std::string& utf8)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
    return wide;
}

int SaveCode(const std::string& path, const std::string& bytes)
{
    return testfiles::ErrorCodeOf([&] { SafeSave(path, bytes); });
}

// What a read of the menu gets: never half a save.
std::string AsRead(const std::string& path)
{
    return ReadWholeFile(path).value_or("(unread)");
}

// Two menus of many lines, so that a save takes long enough to be killed in the middle.
std::string MenuText(int which)
{
    std::string bytes;
    for (int i = 0; i < (which ? 20000 : 6000); ++i)
        bytes += "document.writeln('<option value=\"m" + std::to_string(which) + "-"
            + std::to_string(i) + ".htm\">" + std::to_string(which) + "</option>');\r\n";
    return bytes;
}

// The name of the kept copy beside the file at path.
std::string KeptCopyOf(const std::string& folder, const std::string& path)
{
    platform::Facts facts;
    EXPECT_EQ(platform::FactsAt(path, true, facts), 0);
    return folder + "\\" + keptcopy::Name(facts.device, facts.id);
}

// The files beside the menu that are not the menu (nor its second name).
std::string OthersIn(const testfiles::TempDir& dir)
{
    std::string others;
    for (std::string name : { testfiles::ListFolder(dir.path()) }) {
        std::size_t at = 0;
        while (at <= name.size()) {
            const std::size_t end = std::min(name.find(' ', at), name.size());
            const std::string one = name.substr(at, end - at);
            if (one != "menu.js" && one != "copy.js")
                others += one + " ";
            at = end + 1;
        }
    }
    return others;
}

} // namespace

TEST(WindowsFiles, ALongCyrillicPathIsSavedAndReadBack)
{
    TempDir dir;
    std::string path = dir.path().string();
    // Past MAX_PATH (260) by far: each folder's name is some 55 characters.
    for (int i = 0; i < 6; ++i) {
        path += "\\Раздел " + std::to_string(i) + std::string(45, 'x');
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + Wide(path)).c_str(), nullptr)) << path;
    }
    path += "\\";
    path += "меню.js";
    ASSERT_GT(path.size(), 300u);
    ASSERT_EQ(SaveCode(path, "old\r\n"), 0);
    ASSERT_EQ(SaveCode(path, "new\r\n"), 0);
    std::string_view line;
    LineReader reader(path);
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "new");
}

TEST(WindowsFiles, ARefusedSaveLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("меню.js");
    WriteBytes(path, "old\r\n");
    const std::wstring wide = Wide(path);

    // Read-only: "File access denied".
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(SaveCode(path, "new\r\n"), 5);
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));

    // Locked by another program for longer than a save waits: "Файл занят другой программой".
    const HANDLE other = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED whole {};
    ASSERT_TRUE(::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
    EXPECT_EQ(SaveCode(path, "new\r\n"), IoError::FileBusy);
    ::UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(other);
    EXPECT_EQ(ReadBytes(path), "old\r\n");

    // Once nobody holds it, the save goes through, and leaves no file of its own.
    EXPECT_EQ(SaveCode(path, "new\r\n"), 0);
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(testfiles::ListFolder(dir.path()).size(), std::string("меню.js").size());
}

TEST(WindowsFiles, AFileOfTwoNamesGetsTheNewBytesUnderBoth)
{
    TempDir dir;
    const std::string path = dir.file("menu.js");
    const std::string other = dir.file("copy.js");
    WriteBytes(path, "old\r\n");
    ASSERT_TRUE(::CreateHardLinkW(Wide(other).c_str(), Wide(path).c_str(), nullptr));
    ASSERT_EQ(SaveCode(path, "new bytes\r\n"), 0);
    EXPECT_EQ(ReadBytes(path), "new bytes\r\n");
    EXPECT_EQ(ReadBytes(other), "new bytes\r\n");
}

// The file's access list in the system's text form.
std::wstring AccessListOf(const std::string& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
            nullptr, nullptr, nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return L"(none)";
    wchar_t* text = nullptr;
    ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring result = text ? text : L"(none)";
    ::LocalFree(text);
    ::LocalFree(descriptor);
    return result;
}

// A replaced file is still what it was: hidden, with its own access list.
TEST(WindowsFiles, AReplacedFileKeepsItsAttributesAndAccessList)
{
    TempDir dir;
    const std::string target = dir.file("menu.js");
    WriteBytes(target, "old\r\n");
    PSECURITY_DESCRIPTOR own = nullptr;
    // Everyone may read it; the access list is its own, not the folder's. (Wine keeps what it
    // can of it as the file's mode.)
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FR;;;WD)(A;;FA;;;BA)", SDDL_REVISION_1, &own, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(own, &present, &dacl, &defaulted));
    ASSERT_EQ(::SetNamedSecurityInfoW(Wide(target).data(), SE_FILE_OBJECT,
                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                  dacl, nullptr),
        DWORD(ERROR_SUCCESS));
    ::LocalFree(own);
    ASSERT_TRUE(::SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::wstring accessList = AccessListOf(target);

    ASSERT_EQ(SaveCode(target, "new\r\n"), 0);
    EXPECT_EQ(ReadBytes(target), "new\r\n");
    WIN32_FILE_ATTRIBUTE_DATA after {};
    ASSERT_TRUE(::GetFileAttributesExW(Wide(target).c_str(), GetFileExInfoStandard, &after));
    EXPECT_TRUE(after.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(AccessListOf(target), accessList);
    EXPECT_EQ(OthersIn(dir), "");
}

// A save killed while it wrote in place left the file torn: a read gets the old bytes from the
// kept copy, and the next save puts them back first. A copy the file has moved on from (it
// was written since) is neither read nor put back, and goes at the next save.
TEST(WindowsFiles, ATornFileIsReadFromItsCopyAndPutBackFirst)
{
    TempDir dir;
    const std::string target = dir.file("menu.js");
    const std::string old = MenuText(0), incoming = MenuText(1);
    std::string torn = old;
    torn.resize(incoming.size(), '\0');
    torn.replace(0, 5000, incoming, 0, 5000);
    WriteBytes(target, torn);
    platform::Facts facts;
    ASSERT_EQ(platform::FactsAt(target, true, facts), 0);
    const std::string copy = KeptCopyOf(dir.path().string(), target);
    WriteBytes(copy,
        old + incoming + keptcopy::Trailer(facts.device, facts.id, old.size(), incoming.size()));
    EXPECT_EQ(AsRead(target), old);

    // The next save starts from the old bytes, which a read sees until the new ones are in.
    ASSERT_TRUE(::SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(SaveCode(target, "new\r\n"), 5);
    ASSERT_TRUE(::SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(AsRead(target), old);
    EXPECT_EQ(SaveCode(target, "new\r\n"), 0);
    EXPECT_EQ(ReadBytes(target), "new\r\n");
    EXPECT_EQ(OthersIn(dir), "");

    // Written since by someone else: the copy is stale.
    WriteBytes(target, "theirs\r\n");
    ASSERT_EQ(platform::FactsAt(target, true, facts), 0);
    WriteBytes(KeptCopyOf(dir.path().string(), target),
        old + incoming + keptcopy::Trailer(facts.device, facts.id, old.size(), incoming.size()));
    EXPECT_EQ(AsRead(target), "theirs\r\n");
    EXPECT_EQ(SaveCode(target, "new\r\n"), 0);
    EXPECT_EQ(ReadBytes(target), "new\r\n");
    EXPECT_EQ(OthersIn(dir), "");
}

// Run by KilledAtRandomMomentsLeavesOldOrNewBytes in a process of its own: saves the two menus
// into the file the environment names, in turn, until it is killed, telling the test once the
// first save is done.
TEST(WindowsFilesChild, DISABLED_SavesUntilKilled)
{
    const char* target = std::getenv("ZORVIK_SAVE_TARGET");
    const char* started = std::getenv("ZORVIK_SAVE_STARTED");
    ASSERT_TRUE(target && started);
    const std::string menus[] = { MenuText(0), MenuText(1) };
    SafeSave(target, menus[1]);
    const HANDLE event = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, started);
    ASSERT_NE(event, nullptr);
    ::SetEvent(event);
    for (int i = 0;; ++i)
        SafeSave(target, menus[i % 2]);
}

// Another process saves the two menus in turn and is killed at a random moment, replacing the
// file or, with a second name, writing it in place. What a read then gets is one menu whole,
// and the next save leaves nothing of the killed one's beside the file.
TEST(WindowsFiles, KilledAtRandomMomentsLeavesOldOrNewBytes)
{
    wchar_t self[MAX_PATH] {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::mt19937 random(1251);
    for (const bool inPlace : { false, true }) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        TempDir dir;
        const std::string target = dir.file("menu.js");
        WriteBytes(target, MenuText(0));
        if (inPlace) {
            ASSERT_TRUE(::CreateHardLinkW(
                Wide(dir.file("copy.js")).c_str(), Wide(target).c_str(), nullptr));
        }
        const std::string started
            = "zorvik-save-started-" + std::to_string(::GetCurrentProcessId());
        const HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, started.c_str());
        ASSERT_NE(event, nullptr);
        testfiles::ScopedEnv targetEnv("ZORVIK_SAVE_TARGET", target);
        testfiles::ScopedEnv startedEnv("ZORVIK_SAVE_STARTED", started);
        for (int kill = 0; kill < 12; ++kill) {
            ::ResetEvent(event);
            std::wstring command = L"\"" + std::wstring(self)
                + L"\" --gtest_also_run_disabled_tests"
                  L" --gtest_filter=WindowsFilesChild.DISABLED_SavesUntilKilled";
            STARTUPINFOW startup {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION child {};
            ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child));
            const HANDLE waits[] = { event, child.hProcess };
            const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, 120000);
            if (woke == WAIT_OBJECT_0)
                ::Sleep(DWORD(random() % 60));
            ::TerminateProcess(child.hProcess, 9);
            ::WaitForSingleObject(child.hProcess, INFINITE);
            ::CloseHandle(child.hProcess);
            ::CloseHandle(child.hThread);
            ASSERT_EQ(woke, WAIT_OBJECT_0) << "kill " << kill << ": the child never saved";
            const std::string bytes = AsRead(target);
            ASSERT_TRUE(bytes == MenuText(0) || bytes == MenuText(1))
                << "kill " << kill << ": read " << bytes.size() << " bytes of neither menu; "
                << testfiles::ListFolder(dir.path());
        }
        ::CloseHandle(event);
        ASSERT_EQ(SaveCode(target, MenuText(0)), 0);
        EXPECT_EQ(ReadBytes(target), MenuText(0));
        if (inPlace) {
            EXPECT_EQ(ReadBytes(dir.file("copy.js")), MenuText(0));
        }
        EXPECT_EQ(OthersIn(dir), "");
    }
}

// What the user is told of each failure Windows brings about, through the script reader and
// the save: the same codes and words as on Linux.
TEST(WindowsFiles, FailuresAreToldAsOnLinux)
{
    TempDir dir;
    const std::string menu = dir.file("menu.js");
    WriteBytes(menu, "document.writeln('<option value=\"a.htm\">A</option>');\r\n");
    ASSERT_TRUE(::CreateDirectoryW(Wide(dir.file("folder.js")).c_str(), nullptr));
    const auto read = [](const std::string& path) {
        return [path] {
            auto tables = std::make_unique<ItemTables>();
            ReadDropdownScript(path, *tables);
        };
    };
    const auto save = [](const std::string& path) { return [path] { SafeSave(path, "x\r\n"); }; };
    const struct {
        const char* what;
        std::function<void()> action;
        const char* told;
    } cases[] = {
        { "a missing file", read(dir.file("missing.js")), "2 File not found." },
        { "a missing folder", read(dir.file("nowhere\\menu.js")), "3 Invalid filename." },
        { "saved into a missing folder", save(dir.file("nowhere\\menu.js")),
            "3 Invalid filename." },
        { "a folder saved over", save(dir.file("folder.js")), "5 File access denied." },
        { "a folder read", read(dir.file("folder.js")), "5 File access denied." },
    };
    for (const auto& c : cases) {
        std::string told = "none";
        try {
            c.action();
        } catch (const IoError& e) {
            told = std::to_string(e.code()) + " " + WithFullStop(e.what());
        }
        EXPECT_EQ(told, c.told) << c.what;
    }

    // Held by another program that shares it with nobody: read, it is refused; saved, it is
    // busy once a save has waited for it.
    const HANDLE held
        = ::CreateFileW(Wide(menu).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(testfiles::ErrorCodeOf(read(menu)), 5);
    EXPECT_EQ(testfiles::ErrorCodeOf(save(menu)), IoError::FileBusy);
    ::CloseHandle(held);
    EXPECT_EQ(testfiles::ErrorCodeOf(read(menu)), 0);
}
