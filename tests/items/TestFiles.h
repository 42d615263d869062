#pragma once

#include <filesystem>
#include <functional>
#include <string>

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

// Runs body in a child process whose files may grow to at most limit bytes (SIGXFSZ
// ignored, so a write past it fails with EFBIG even for root). Returns the child's exit
// code; body's return value becomes it.
int RunWithFileSizeLimit(long limit, const std::function<int()>& body);

// The code of the IoError that action throws, or 0 when it throws none.
int ErrorCodeOf(const std::function<void()>& action);

// Names of the entries in a folder, sorted.
std::string ListFolder(const std::filesystem::path& dir);

} // namespace testfiles
