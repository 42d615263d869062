// Saves killed at random moments. A child process saves a full menu and a changed copy of
// it in turn, over and over, into FOLDER/menu.js, and is killed with SIGKILL after a random
// delay of up to three saves' time; after each kill a read of the file must give one of the
// two menus whole (the file itself, or the kept copy of a save killed while writing in
// place), and at most one file of ours may be beside it (the next save removes it).
// Prints the figures; exits non-zero when a kill broke either rule.
//
//   bench_killsave FOLDER [KILLS [WAY]]     default 300 kills, WAY as benchfiles::SaveRun's
#include "BenchFiles.h"
#include "DropdownScript.h"
#include "SafeSave.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int CountOurFiles(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().starts_with(".zorvik-");
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    auto tables = std::make_unique<zorvik::ItemTables>();
    benchfiles::FillMenu(*tables);
    std::string menus[2];
    menus[0] = benchfiles::MenuScript(*tables);
    for (auto& caption : tables->Captions)
        caption += " (2)";
    menus[1] = benchfiles::MenuScript(*tables);
    benchfiles::SaveRun run;
    if (!benchfiles::StartSaveRun(argc, argv, "killed-saves", "KILLS", 300, menus[0], run))
        return 2;
    const std::string& target = run.Target;
    const fs::path site = run.Folder / "site";

    // The delays span a few saves, so that the kills fall on every step of one.
    const auto start = Clock::now();
    for (int n = 0; n < 20; ++n)
        zorvik::SafeSave(target, menus[n % 2]);
    const auto saveTime = (Clock::now() - start) / 20;
    const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(3 * saveTime);

    std::mt19937 random(1251);
    int torn = 0, readNeither = 0, leftFile = 0, mostFiles = 0, failed = 0;
    const auto runStart = Clock::now();
    for (int round = 0; round < run.Count; ++round) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }
        if (pid == 0) {
            try {
                for (int n = 1;; n ^= 1)
                    zorvik::SafeSave(target, menus[n]);
            } catch (...) {
            }
            _exit(1);
        }
        usleep(static_cast<useconds_t>(random() % (maxDelay.count() + 1)));
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        failed += !WIFSIGNALED(status);
        const std::string bytes = benchfiles::ReadAll(target);
        torn += bytes != menus[0] && bytes != menus[1];
        const std::string read = benchfiles::AsRead(target);
        readNeither += read != menus[0] && read != menus[1];
        const int ours = CountOurFiles(site);
        leftFile += ours > 0;
        mostFiles = std::max(mostFiles, ours);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - runStart).count();
    zorvik::SafeSave(target, menus[0]);
    const int afterLastSave = CountOurFiles(site);
    fs::remove_all(run.Folder);

    std::printf(
        "%d kills (%s) in %.1f s (one save of %zu bytes: %.2f ms, kills up to %.2f ms in)\n",
        run.Count, run.Way.c_str(), seconds, menus[0].size(),
        std::chrono::duration<double, std::milli>(saveTime).count(),
        std::chrono::duration<double, std::milli>(maxDelay).count());
    std::printf("torn files: %d (each with its kept copy whole)\n", torn - readNeither);
    std::printf("reads of neither menu: %d\n", readNeither);
    std::printf("kills that left a file of ours: %d (most at once: %d)\n", leftFile, mostFiles);
    std::printf("files of ours after the next save: %d\n", afterLastSave);
    std::printf("saves that failed: %d\n", failed);
    return readNeither == 0 && mostFiles <= 1 && afterLastSave == 0 && failed == 0 ? 0 : 1;
}
