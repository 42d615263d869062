// Writes the files that bench/run.sh times: the menu of 1000 items alone, and the same
// items spread through 64 MiB of other script text.
#include "BenchFiles.h"

#include "SafeSave.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ITEMS.js MIXED.js\n", argv[0]);
        return 2;
    }
    try {
        auto tables = std::make_unique<zorvik::ItemTables>();
        benchfiles::FillMenu(*tables);
        const std::string script = benchfiles::MenuScript(*tables);
        zorvik::SafeSave(argv[1], script);
        zorvik::SafeSave(argv[2], benchfiles::MixedScript(script, std::size_t { 64 } << 20));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
