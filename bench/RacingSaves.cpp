// Saves at once. In each round two child processes save, ten times each, two menus of
// different sizes (a full menu and a shorter one) into FOLDER/menu.js, or each into a file of
// its own in one folder, so that each clears the other's orphans while it saves. After each
// round the file must be one menu whole, and no save may have failed. Meanwhile this process
// reads the file over and over as the program reads it, and each read must give one menu
// whole too. Prints the figures; exits non-zero when a round broke any of these rules.
//
//   bench_racesave FOLDER [ROUNDS [WAY]]     default 500 rounds, WAY as benchfiles::SaveRun's
#include "BenchFiles.h"
#include "DropdownScript.h"
#include "SafeSave.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    auto tables = std::make_unique<zorvik::ItemTables>();
    benchfiles::FillMenu(*tables);
    const std::string menus[2]
        = { benchfiles::MenuScript(*tables), zorvik::DropdownScriptText(*tables, 600) };
    benchfiles::SaveRun run;
    if (!benchfiles::StartSaveRun(argc, argv, "racing-saves", "ROUNDS", 500, menus[0], run))
        return 2;
    const std::string& target = run.Target;
    const std::string neighbour = (run.Folder / "site" / "other-menu.js").string();

    int neither = 0, failed = 0, reads = 0, mixed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < run.Count; ++round) {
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
        for (int running = 2; running > 0;) {
            for (pid_t& pid : pids) {
                int status = 0;
                if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                    failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
                    pid = 0;
                    --running;
                }
            }
            try {
                const std::string bytes = benchfiles::AsRead(target);
                ++reads;
                mixed += bytes != menus[0] && bytes != menus[1];
            } catch (...) {
                ++reads;
                ++mixed;
            }
        }
        const std::string bytes = benchfiles::ReadAll(target);
        neither += bytes != menus[0] && bytes != menus[1];
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(run.Folder);

    std::printf("%d rounds (%s) of 2 x 10 saves in %.1f s\n", run.Count, run.Way.c_str(), seconds);
    std::printf("files of neither menu: %d\n", neither);
    std::printf("children with a failed save: %d\n", failed);
    std::printf("reads of neither menu: %d of %d\n", mixed, reads);
    return neither == 0 && failed == 0 && mixed == 0 ? 0 : 1;
}
