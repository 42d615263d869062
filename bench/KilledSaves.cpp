// Saves killed at random moments. A child process saves a full menu and a changed copy of
// it in turn, over and over, into FOLDER/menu.js, and is killed with SIGKILL after a random
// delay of up to three saves' time; after each kill the file must hold one of the two menus
// whole, and at most the killed save's temporary file may be there (the next save removes
// it). Prints the figures; exits non-zero when a kill broke either rule.
//
//   bench_killsave FOLDER [KILLS]     default 300 kills
#include "BenchFiles.h"
#include "DropdownScript.h"
#include "SafeSave.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

int CountTemporaries(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().starts_with(".zorvik-");
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FOLDER [KILLS]\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "killed-saves";
    const int kills = argc == 3 ? std::atoi(argv[2]) : 300;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string target = (folder / "menu.js").string();

    auto tables = std::make_unique<zorvik::ItemTables>();
    benchfiles::FillMenu(*tables);
    std::string menus[2];
    menus[0] = benchfiles::MenuScript(*tables);
    for (auto& caption : tables->Captions)
        caption += " (2)";
    menus[1] = benchfiles::MenuScript(*tables);

    // The delays span a few saves, so that the kills fall on every step of one.
    const auto start = Clock::now();
    for (int n = 0; n < 20; ++n)
        zorvik::SafeSave(target, menus[n % 2]);
    const auto saveTime = (Clock::now() - start) / 20;
    const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(3 * saveTime);

    std::mt19937 random(1251);
    int torn = 0, leftTemporary = 0, mostTemporaries = 0;
    const auto runStart = Clock::now();
    for (int round = 0; round < kills; ++round) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }
        if (pid == 0) {
            for (int n = 1;; n ^= 1)
                zorvik::SafeSave(target, menus[n]);
        }
        usleep(static_cast<useconds_t>(random() % (maxDelay.count() + 1)));
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string bytes = ReadAll(target);
        torn += bytes != menus[0] && bytes != menus[1];
        const int temporaries = CountTemporaries(folder);
        leftTemporary += temporaries > 0;
        mostTemporaries = std::max(mostTemporaries, temporaries);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - runStart).count();
    zorvik::SafeSave(target, menus[0]);
    const int afterLastSave = CountTemporaries(folder);
    fs::remove_all(folder);

    std::printf("%d kills in %.1f s (one save of %zu bytes: %.2f ms, kills up to %.2f ms in)\n",
        kills, seconds, menus[0].size(),
        std::chrono::duration<double, std::milli>(saveTime).count(), maxDelay.count() / 1000.0);
    std::printf("torn files: %d\n", torn);
    std::printf("kills that left a temporary file: %d (most at once: %d)\n", leftTemporary,
        mostTemporaries);
    std::printf("temporary files after the next save: %d\n", afterLastSave);
    return torn == 0 && mostTemporaries <= 1 && afterLastSave == 0 ? 0 : 1;
}
