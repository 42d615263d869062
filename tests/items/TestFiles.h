#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#ifndef _WIN32
#include <sys/types.h>
#endif
#include <utility>
#include <vector>

namespace zorvik {
class Menu;
}

namespace testfiles {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // UTF-8, the folder's name being ASCII.
    std::string file(const std::string& name) const { return m_path.string() + '/' + name; }

private:
    std::filesystem::path m_path;
};

// Sets an environment variable while it lives, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A UTF-8 path as the standard library's file system calls take it: on Windows they would
// read a narrow path's bytes one by one, not as UTF-8.
std::filesystem::path Path(const std::string& utf8);
// Makes the folder at the UTF-8 path, with the folders above it.
void MakeFolders(const std::string& utf8);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Writes pieces at the given offsets into a sparse file of size bytes: the rest reads as
// zero bytes (no line end, no item) and takes no room on the disk.
void WriteSparse(const std::string& path, std::uint64_t size,
    const std::vector<std::pair<std::uint64_t, std::string>>& pieces);

#ifndef _WIN32
// Children and limits are POSIX ones (TestProcesses.cpp); Windows has neither fork nor
// rlimits, and the tests that use them are POSIX ones.

// The bytes of address space this process has mapped now.
std::size_t MappedBytes();

// How long a test's child process may run before it is killed: many times what any child
// here needs, under the sanitizers on a busy machine too, and well inside a test's own time
// limit, so that a child that hangs fails its test rather than stopping the run.
constexpr std::chrono::seconds ChildTimeLimit { 60 };

// Runs body in a child process and returns the child's exit code: body's return value, 99 when
// body throws, 128 + the signal when the child was killed. The child ends with _exit whatever
// body does, so it never runs on into the test framework. A child still running after limit
// is killed, and the test fails saying so.
int RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit = ChildTimeLimit);

// Waits for the child pid to end, at most limit; then kills it and fails the test. Returns as
// RunInChild does.
int WaitForChild(pid_t pid, std::chrono::milliseconds limit = ChildTimeLimit);

// Runs body in a child process whose files may grow to at most limit bytes (SIGXFSZ
// ignored, so a write past it fails with EFBIG even for root). Returns as RunInChild does.
int RunWithFileSizeLimit(long limit, const std::function<int()>& body);

// Runs body in a child process whose address space may grow by at most extra bytes beyond
// what it has mapped at the start; 98 when no limit could be set. Returns as RunInChild does.
int RunWithMemoryLimit(std::size_t extra, const std::function<int()>& body);

#endif

// An address space limit means nothing under AddressSanitizer, which maps terabytes of
// shadow memory up front; tests that set one skip themselves there.
constexpr bool AddressSanitizerOn =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// The code of the IoError that action throws, or 0 when it throws none.
int ErrorCodeOf(const std::function<void()>& action);

// Names of the entries in a folder, sorted.
std::string ListFolder(const std::filesystem::path& dir);

// Puts items given by their captions into menu, each link its caption plus ".htm".
void FillMenu(zorvik::Menu& menu, const std::vector<std::string>& captions, int selected);

} // namespace testfiles
