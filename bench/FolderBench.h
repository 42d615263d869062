#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace benchfiles {

// The main of a benchmark program that works in a scratch folder named after the
// benchmark flags: prepare gets that folder before the benchmarks run.
inline int RunInFolder(int argc, char** argv, void (*prepare)(const std::filesystem::path&))
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [benchmark flags] FOLDER\n", argv[0]);
        return 2;
    }
    prepare(argv[1]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchfiles
