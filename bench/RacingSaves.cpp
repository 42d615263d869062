// Saves at once. In each round two child processes save, ten times each, two menus of
// different sizes (a full menu and a shorter one) into FOLDER/menu.js, or each into a file of
// its own in one folder, so that each clears the other's orphans while it saves. After each
// round the file must be one menu whole, and no save may have failed. Prints the figures;
// exits non-zero when a round broke either rule.
//
//   bench_racesave FOLDER [ROUNDS [WAY]]     default 500 rounds, WAY as bench_killsave's
#include "BenchFiles.h"
#include "DropdownScript.h"
#include "SafeSave.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s FOLDER [ROUNDS [unnamed|named|inplace]]\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "racing-saves";
    const int rounds = argc >= 3 ? std::atoi(argv[2]) : 500;
    const std::string way = argc == 4 ? argv[3] : "unnamed";
    if (way != "unnamed" && way != "named" && way != "inplace") {
        std::fprintf(stderr, "unknown way: %s\n", way.c_str());
        return 2;
    }
    zorvik::UseNamedTemporariesOnly(way == "named");
    fs::remove_all(folder);
    fs::create_directories(folder / "site");
    const std::string target = (folder / "site" / "menu.js").string();
    const std::string neighbour = (folder / "site" / "other-menu.js").string();

    auto tables = std::make_unique<zorvik::ItemTables>();
    benchfiles::FillMenu(*tables);
    const std::string menus[2]
        = { benchfiles::MenuScript(*tables), zorvik::DropdownScriptText(*tables, 600) };
    zorvik::SafeSave(target, menus[0]);
    if (way == "inplace")
        fs::create_hard_link(target, folder / "other.js");

    int neither = 0, failed = 0;
    const auto start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        const bool sameFile = round % 2 == 0;
        pid_t pids[2];
        for (int n = 0; n < 2; ++n) {
            pids[n] = fork();
            if (pids[n] < 0) {
                std::perror("fork");
                return 1;
            }
            if (pids[n] == 0) {
                int code = 1;
                try {
                    for (int i = 0; i < 10; ++i)
                        zorvik::SafeSave(
                            sameFile || n == 0 ? target : neighbour, menus[(n + i) % 2]);
                    code = 0;
                } catch (...) {
                }
                _exit(code);
            }
        }
        for (const pid_t pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        }
        const std::string bytes = ReadAll(target);
        neither += bytes != menus[0] && bytes != menus[1];
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove_all(folder);

    std::printf("%d rounds (%s) of 2 x 10 saves in %.1f s\n", rounds, way.c_str(), seconds);
    std::printf("files of neither menu: %d\n", neither);
    std::printf("children with a failed save: %d\n", failed);
    return neither == 0 && failed == 0 ? 0 : 1;
}
