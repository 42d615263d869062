// Finding items in a full menu as the find line does at every key: captions as shown, without
// their indent, and links, letter case aside. The floor beneath it is a byte search of the same
// word, spelt as the file has it, in the same texts: no decoding and no letter case.
#include "BenchFiles.h"
#include "MenuFind.h"
#include "Win1251.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void BM_FindItems(benchmark::State& state)
{
    std::size_t found = 0;
    for (auto _ : state) {
        found = zorvik::FindItems(benchfiles::FilledMenu(), benchfiles::ItemCount,
            zorvik::MenuEncoding::Windows1251, "ДОСТАВКА")
                    .size();
        benchmark::DoNotOptimize(found);
    }
    if (found == 0)
        state.SkipWithError("the menu holds no item to find");
}

void BM_BareFind(benchmark::State& state)
{
    const std::string word = zorvik::Utf8ToCp1251("Доставка");
    for (auto _ : state) {
        int found = 0;
        for (int p = 0; p < benchfiles::ItemCount; ++p)
            found
                += benchfiles::FilledMenu().Captions[std::size_t(p)].find(word) != std::string::npos
                || benchfiles::FilledMenu().Links[std::size_t(p) + 1].find(word)
                    != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_FindItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFind)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
