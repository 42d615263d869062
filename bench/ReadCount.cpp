// Reads a menu script the way the open command does and prints how many items it holds,
// so that a whole run can be timed against `grep -c option`, which prints the same number.
// With --progress, a second line gives the longest time between two calls of the progress
// callback, in ms: how long Cancel may wait in the window.
#include "DropdownScript.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

int main(int argc, char** argv)
{
    const bool progress = argc == 3 && std::strcmp(argv[1], "--progress") == 0;
    if (argc != 2 && !progress) {
        std::fprintf(stderr, "usage: %s [--progress] FILE\n", argv[0]);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    Clock::duration longest {};
    const auto tell = [&](std::uint64_t, std::uint64_t) {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        return true;
    };
    try {
        auto tables = std::make_unique<zorvik::ItemTables>();
        const auto result = zorvik::ReadDropdownScript(argv[argc - 1], *tables,
            progress ? zorvik::ReadProgress(tell) : zorvik::ReadProgress());
        longest = std::max(longest, Clock::now() - last);
        std::printf("%d\n", result.count + result.leftOut);
        if (progress)
            std::printf("%.1f\n", std::chrono::duration<double, std::milli>(longest).count());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
