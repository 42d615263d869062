// Checking every link of a full menu against a site folder on disk, warm, against the
// floor beneath it: one stat of each prepared target path. The site folder is made under
// the folder given after the benchmark flags, with every tenth target left out so that
// the report has something in it.
#include "BenchFiles.h"
#include "FolderBench.h"
#include "LinkReport.h"
#include "Win1251.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path g_site;

void MakeSite()
{
    fs::remove_all(g_site);
    for (int n = 1; n <= benchfiles::ItemCount; ++n) {
        if (n % 10 == 0)
            continue;
        const fs::path target = g_site / zorvik::Cp1251ToUtf8(benchfiles::FilledMenu().Links[n]);
        fs::create_directories(target.parent_path());
        std::ofstream(target) << "<html></html>\n";
    }
}

void BM_CheckAllLinks(benchmark::State& state)
{
    const std::string site = g_site.string();
    std::size_t missing = 0;
    for (auto _ : state) {
        missing = zorvik::CheckAllLinks(benchfiles::FilledMenu(), benchfiles::ItemCount, site)
                      .missing.size();
        benchmark::DoNotOptimize(missing);
    }
    // Checked rather than reported: one CSV holds every row, and a counter that only this
    // row carries makes the CSV reporter refuse the file.
    if (missing != std::size_t(benchfiles::ItemCount / 10))
        state.SkipWithError("the site does not miss every tenth file");
}

// The same files asked about with the paths built beforehand: what the file system
// costs, with none of the link rules.
void BM_BareStat(benchmark::State& state)
{
    std::vector<std::string> paths;
    for (int n = 1; n <= benchfiles::ItemCount; ++n)
        paths.push_back((g_site / benchfiles::FilledMenu().Links[n]).string());
    for (auto _ : state) {
        int found = 0;
        for (const std::string& path : paths) {
            struct stat info { };
            found += ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        }
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_CheckAllLinks)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStat)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchfiles::RunInFolder(argc, argv, [](const fs::path& folder) {
        g_site = folder / "site";
        MakeSite();
    });
}
