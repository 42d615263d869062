// What a save and a read meet on Windows: long and Cyrillic paths, a read-only file, a file
// another program holds locked, a file of two names. The POSIX side meets the same in
// SafeSaveTest and BadFilesTest with modes, owners and flock.
#include "IoError.h"
#include "LineReader.h"
#include "SafeSave.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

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
