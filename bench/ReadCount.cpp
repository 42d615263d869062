// Reads a menu script the way the open command does and prints how many items it holds,
// so that a whole run can be timed against `grep -c option`, which prints the same number.
#include "DropdownScript.h"

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    try {
        auto tables = std::make_unique<zorvik::ItemTables>();
        const auto result = zorvik::ReadDropdownScript(argv[1], *tables);
        std::printf("%d\n", result.count + result.leftOut);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
