// The object serializer against nlohmann's own struct macros (plain json, keys sorted) on a
// 1000-row table, and a prefs
// save against writing the same record as a file (temp file, fsync, rename).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/json/Serializer.h"
#include "engine/prefs/PrefsStore.h"

namespace bench {

// Times two ways of turning the same table into JSON text and back, and compares storing a record
// through PrefsStore with an fsynced file write. makeTable supplies the rows for both JSON
// libraries, and recordText cuts the same data down to ten rows for the storage runs. The storage
// benchmarks share one temporary folder, which main deletes after the runs. Input is prepared
// outside the timed loops in the write and storage benchmarks.
struct Row {
    int32_t ID = 0;
    int32_t Lv = 0;
    std::string Note;
    int32_t Name = 0;
    std::string Icon;
    std::string Model;
    int32_t NextCatID = 0;
    int32_t Exp = 0;
    int64_t ProduceGold = 0;
    int32_t ProduceGoldInterval = 0;
    int64_t ProduceGoldPreSecond = 0;
    std::string PriceGold;
    float PriceGoldGowthFactor = 0;
    int32_t PriceDiamond = 0;
    std::string RecoverGold;
    float Slowdown = 0;
    float JudgmentSize = 0;
};
// Both macro lists name the same 17 members. A member added to Row has to go into both, or the two
// libraries would no longer do the same work.
ENGINE_JSON_FIELDS(Row, ID, Lv, Note, Name, Icon, Model, NextCatID, Exp, ProduceGold,
                   ProduceGoldInterval, ProduceGoldPreSecond, PriceGold, PriceGoldGowthFactor,
                   PriceDiamond, RecoverGold, Slowdown, JudgmentSize)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Row, ID, Lv, Note, Name, Icon, Model, NextCatID,
                                                Exp, ProduceGold, ProduceGoldInterval,
                                                ProduceGoldPreSecond, PriceGold,
                                                PriceGoldGowthFactor, PriceDiamond, RecoverGold,
                                                Slowdown, JudgmentSize)

struct Table {
    std::vector<Row> JsonUtility;
};
ENGINE_JSON_FIELDS(Table, JsonUtility)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Table, JsonUtility)

Table makeTable() {
    Table t;
    // Depends on i alone, so repeated calls give identical tables and the benchmarks work on equal
    // data.
    for (int i = 1; i <= 1000; ++i) {
        Row r;
        r.ID = r.Lv = i;
        r.Note = "cat number " + std::to_string(i);
        r.Name = 1000 + i;
        r.Icon = "Assets/Textures/Cat/icon_" + std::to_string(i);
        r.Model = "Assets/Prefabs/Cat/cat_" + std::to_string(i);
        r.NextCatID = i + 1;
        r.Exp = i * 3;
        r.ProduceGold = int64_t{i} * 1'000'003;
        r.ProduceGoldInterval = 5000;
        r.ProduceGoldPreSecond = int64_t{i} * 200'001;
        // Lengths run from 10 digits (i = 30) to 39 (i = 29), too long for a 64-bit integer at the
        // upper end, so the amount is kept as text.
        r.PriceGold = std::string(static_cast<size_t>(10 + i % 30), '7');
        r.PriceGoldGowthFactor = 1.175f;
        r.PriceDiamond = i * 2;
        r.RecoverGold = std::string(static_cast<size_t>(8 + i % 30), '3');
        r.Slowdown = 0.05f * static_cast<float>(i % 7);
        r.JudgmentSize = 1.5f;
        t.JsonUtility.push_back(r);
    }
    return t;
}

const std::string& tableText() {
    // Built once, on the first call. Both read benchmarks parse this same text, so a difference
    // comes from the reader and not the input.
    static const std::string text = engine::json::serialize(makeTable());
    return text;
}

void BM_ReadTable_Serializer(benchmark::State& state) {
    for (auto _ : state) {
        auto table = engine::json::deserialize<Table>(tableText());
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(table);
    }
    // Iterations times text size lets the library report bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tableText().size()));
}
BENCHMARK(BM_ReadTable_Serializer);

void BM_ReadTable_NlohmannMacros(benchmark::State& state) {
    for (auto _ : state) {
        // Works in two steps, first a generic json tree and then the structs, and both are timed.
        auto table = nlohmann::json::parse(tableText()).get<Table>();
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tableText().size()));
}
BENCHMARK(BM_ReadTable_NlohmannMacros);

void BM_WriteTable_Serializer(benchmark::State& state) {
    Table table = makeTable();
    for (auto _ : state) benchmark::DoNotOptimize(engine::json::serialize(table));
}
BENCHMARK(BM_WriteTable_Serializer);

void BM_WriteTable_NlohmannMacros(benchmark::State& state) {
    Table table = makeTable();
    // The json tree is built anew in each iteration, so its cost is part of the result along with
    // dump.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json(table).dump());
}
BENCHMARK(BM_WriteTable_NlohmannMacros);

std::filesystem::path benchFolder() {
    // The static makes one folder per process, on first use. mkdtemp replaces the X characters in
    // pattern itself, hence the mutable string.
    static std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cats-bench-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

// A PlayerData-sized record (a few kB) stored and flushed, as after each server entry.
std::string recordText() {
    Table table = makeTable();
    table.JsonUtility.resize(10);
    return engine::json::serialize(table);
}

void BM_PrefsSetAndSave(benchmark::State& state) {
    engine::PrefsStore store(benchFolder() / "prefs.db");
    std::string record = recordText();
    int n = 0;
    for (auto _ : state) {
        // Changes one character per iteration, '0' to '9' and round again, so two successive
        // values differ while the length stays the same. The record is handled as plain text here,
        // so it needn't remain valid JSON.
        record[10] = static_cast<char>('0' + n++ % 10);
        store.setString("PlayerData", record);
        store.setInt("language", n);
        // Inside the timed loop, so each iteration pays for a save and not just for the two set
        // calls.
        if (!store.save()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_PrefsSetAndSave)->Unit(benchmark::kMicrosecond);

void BM_AtomicFileWrite(benchmark::State& state) {
    std::string record = recordText();
    auto file = benchFolder() / "PlayerData.json";
    // In the same folder as the target, because rename can't move a file across file systems.
    std::string temp = file.string() + ".tmp";
    int n = 0;
    for (auto _ : state) {
        record[10] = static_cast<char>('0' + n++ % 10);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A short write counts as a failure, as the file would then hold only part of the record.
        bool ok = fd >= 0 &&
                  ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        // fsync comes before the rename, so the final name isn't given to data that has yet to
        // reach the disk. It runs even after a failed write, and the trailing ok keeps that
        // failure.
        ok = fd >= 0 && ::fsync(fd) == 0 && ok;
        if (fd >= 0) ::close(fd);
        // rename replaces the target in one step, so a reader finds either the old record or the
        // new one.
        if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_AtomicFileWrite)->Unit(benchmark::kMicrosecond);

void BM_PrefsSetInMemory(benchmark::State& state) {
    engine::PrefsStore store(benchFolder() / "memory.db");
    std::string record = recordText();
    // There is no save() in this loop, so compared with BM_PrefsSetAndSave it shows the cost of
    // setting a value without an explicit flush.
    for (auto _ : state) store.setString("PlayerData", record);
    // After the loop, so it isn't timed.
    store.deleteAll();
}
BENCHMARK(BM_PrefsSetInMemory);

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // Creates the folder first if no benchmark that uses it was selected, then removes it. With
    // ec, a failed removal is ignored instead of throwing.
    std::filesystem::remove_all(bench::benchFolder(), ec);
    return 0;
}
