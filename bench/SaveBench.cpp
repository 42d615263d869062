// Saving a full menu: the safe save (temporary file, flush to disk, rename) against the
// floor beneath it, the same bytes written in place with the same flush; and, for
// reference, the safe save's steps done bare. The folder to save into comes after the
// benchmark flags; it should be on the disk users save to, since a RAM-backed /tmp makes
// every flush free.
#include "BenchFiles.h"
#include "DropdownScript.h"
#include "FolderBench.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

std::filesystem::path g_folder;

[[noreturn]] void Fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Writes, flushes to disk and closes: the part both ways of saving share.
void WriteFlushClose(int fd, const std::string& bytes)
{
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        Fail("write");
    if (::fsync(fd) != 0)
        Fail("fsync");
    if (::close(fd) != 0)
        Fail("close");
}

void PlainWrite(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail("open");
    WriteFlushClose(fd, bytes);
}

// The safe save's own steps done bare: temporary file, write, flush, rename. The floor of
// the safe save itself; the gap to PlainWrite is the new file and the rename.
void BareSafeSave(const std::string& folder, const std::string& path, const std::string& bytes)
{
    std::string temp = folder;
    temp += "/.bare.js.XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        Fail("mkostemp");
    WriteFlushClose(fd, bytes);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        Fail("rename");
}

void BM_SafeSave(benchmark::State& state)
{
    const std::string path = (g_folder / "safe.js").string();
    for (auto _ : state)
        zorvik::WriteDropdownScript(path, benchfiles::ItemCount, benchfiles::FilledMenu());
    state.SetBytesProcessed(
        state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_PlainWrite(benchmark::State& state)
{
    const std::string path = (g_folder / "plain.js").string();
    const std::string bytes = benchfiles::MenuScript(benchfiles::FilledMenu());
    for (auto _ : state)
        PlainWrite(path, bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_BareSafeSave(benchmark::State& state)
{
    const std::string path = (g_folder / "bare.js").string();
    const std::string bytes = benchfiles::MenuScript(benchfiles::FilledMenu());
    for (auto _ : state)
        BareSafeSave(g_folder.string(), path, bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK(BM_SafeSave)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSafeSave)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchfiles::RunInFolder(argc, argv, [](const std::filesystem::path& folder) {
        g_folder = folder;
        std::filesystem::create_directories(g_folder);
    });
}
