#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testfiles {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Writes pieces at the given offsets into a sparse file of size bytes: the rest reads as
// zero bytes (no line end, no item) and takes no room on the disk.
void WriteSparse(const std::string& path, std::uint64_t size,
    const std::vector<std::pair<std::uint64_t, std::string>>& pieces);

// The bytes of address space this process has mapped now.
std::size_t MappedBytes();

// Runs body in a child process whose files may grow to at most limit bytes (SIGXFSZ
// ignored, so a write past it fails with EFBIG even for root). Returns the child's exit
// code; body's return value becomes it.
int RunWithFileSizeLimit(long limit, const std::function<int()>& body);

// Runs body in a child process whose address space may grow by at most extra bytes beyond
// what it has mapped at the start. Returns as RunWithFileSizeLimit does.
int RunWithMemoryLimit(std::size_t extra, const std::function<int()>& body);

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

} // namespace testfiles
