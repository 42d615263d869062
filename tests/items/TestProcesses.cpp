// The helpers that run a test's body in a child process, under limits: POSIX only.
#include "TestFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testfiles {

// Polls with WNOHANG because waitpid takes no time limit. Gives the child's exit code, or 128 plus
// the number of the signal that ended it, so 137 after SIGKILL (9); -1, with a failure recorded,
// when waitpid itself fails.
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
        // Stays 99 when the body throws: nothing may escape into the copy of the test run that the
        // child holds. _exit then skips exit handlers and the flush of stdio buffers copied from
        // the parent.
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
        // SIGXFSZ would by default kill the child at the limit; ignored, it lets the write fail
        // with EFBIG for the body to handle.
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
        // 98 means the body never ran: the limit is counted from what is already mapped, so an
        // unknown size gives none to set.
        if (mapped == 0 || ::setrlimit(RLIMIT_AS, &rl) != 0)
            return 98;
        return body();
    });
}

// The first number in statm is the whole address space in pages; 0 is returned when it cannot be
// read.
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

} // namespace testfiles
