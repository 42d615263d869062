#include "TestFiles.h"

#include "IoError.h"
#include "Menu.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testfiles {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value)
    : m_name(name)
{
    if (const char* old = std::getenv(name))
        m_old = old;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        ::setenv(m_name, m_old->c_str(), 1);
    else
        ::unsetenv(m_name);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

int WaitForChild(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid: " << std::strerror(errno);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "child process still running after " << limit.count() << " ms: killed";
            ::kill(pid, SIGKILL);
            // A killed process ends at once; only a signal to this one can interrupt the wait.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            break;
        }
        // Short enough not to slow a test that waits for many children.
        ::usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return WaitForChild(pid, limit);
}

int RunWithFileSizeLimit(long limit, const std::function<int()>& body)
{
    return RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl { static_cast<rlim_t>(limit), static_cast<rlim_t>(limit) };
        ::setrlimit(RLIMIT_FSIZE, &rl);
        return body();
    });
}

int RunWithMemoryLimit(std::size_t extra, const std::function<int()>& body)
{
    return RunInChild([&] {
        const std::size_t mapped = MappedBytes();
        const auto limit = static_cast<rlim_t>(mapped + extra);
        const rlimit rl { limit, limit };
        if (mapped == 0 || ::setrlimit(RLIMIT_AS, &rl) != 0)
            return 98;
        return body();
    });
}

std::size_t MappedBytes()
{
    std::size_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void WriteSparse(const std::string& path, std::uint64_t size,
    const std::vector<std::pair<std::uint64_t, std::string>>& pieces)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (const auto& [at, bytes] : pieces)
        written = written
            && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at))
                == static_cast<ssize_t>(bytes.size());
    if (fd >= 0)
        ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path);
}

int ErrorCodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const zorvik::IoError& e) {
        return e.code();
    }
    return 0;
}

std::string ListFolder(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

void FillMenu(zorvik::Menu& menu, const std::vector<std::string>& captions, int selected)
{
    auto tables = std::make_unique<zorvik::ItemTables>();
    for (std::size_t p = 0; p < captions.size(); ++p) {
        tables->Captions[p] = captions[p];
        tables->Links[p + 1] = captions[p] + ".htm";
    }
    tables->SelectedNo = selected;
    menu.Replace(std::move(*tables), static_cast<int>(captions.size()));
}

} // namespace testfiles
