// Design tables: reading the whole built-in set at start-up, next to parsing the same texts
// with the JSON reader alone (the floor), and a row lookup next to a bare hash map.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/languageData.h"

namespace {

std::vector<std::string> allTexts() {
    std::vector<std::string> out;
    for (const auto& path : TableManager::tablePaths("_en")) {
        out.push_back(tableTextLoader().LoadTable(path)->result().value());
    }
    return out;
}

void BM_LoadAllTables(benchmark::State& state) {
    for (auto _ : state) {
        TableWrapper<languageData>::unload();  // so the first set is read again
        TableManager::firstLoadTablesNow();
        TableManager::loadTablesNow();
        benchmark::DoNotOptimize(TableWrapper<catData>::Instance);
    }
}
BENCHMARK(BM_LoadAllTables)->Unit(benchmark::kMicrosecond);

// The floor: file reads plus JSON parsing, no rows built.
void BM_ReadAndParseTextsOnly(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& text : allTexts()) {
            benchmark::DoNotOptimize(engine::json::parse(text));
        }
    }
}
BENCHMARK(BM_ReadAndParseTextsOnly)->Unit(benchmark::kMicrosecond);

void BM_GetData(benchmark::State& state) {
    TableManager::loadTablesNow();
    const auto* cats = TableWrapper<catData>::Instance;
    int32_t id = 0;
    for (auto _ : state) {
        id = id % 45 - 1;  // includes -1 and ids past the last cat
        benchmark::DoNotOptimize(cats->GetData(id));
        id += 2;
    }
}
BENCHMARK(BM_GetData);

void BM_UnorderedMapFind(benchmark::State& state) {
    std::unordered_map<int32_t, catData> cats;
    for (int32_t i = 1; i <= 40; ++i) cats[i].ID = i;
    int32_t id = 0;
    for (auto _ : state) {
        id = id % 45 - 1;
        auto it = cats.find(id);
        benchmark::DoNotOptimize(it == cats.end() ? nullptr : &it->second);
        id += 2;
    }
}
BENCHMARK(BM_UnorderedMapFind);

}  // namespace

BENCHMARK_MAIN();
