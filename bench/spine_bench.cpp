// The main record is stored every second of play, and gold texts are redrawn on every counter
// refresh: these measure both next to their floors (serializing alone; GMP's own decimal text).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include <gmp.h>

#include "engine/json/Serializer.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/player/PlayerRecords.h"
#include "src/tables/TableManager.h"

namespace {

// Thirty digits, about 1.2e29, are far past the 1.8e19 limit of an unsigned 64-bit integer, so the
// value is kept as text and parsed.
const char* kThirtyDigits = "123456789012345678901234567890";

// Fixture for the record benchmarks: the constructor opens a store in its own temporary folder,
// loads the tables and fills the shared player record, and the destructor undoes the folder and
// store.
struct World {
    std::filesystem::path dir;
    World() {
        engine::Log::setPrintLevel(engine::LogKind::Error);
        // The process id keeps two runs at the same time out of each other's database.
        dir = std::filesystem::temp_directory_path() /
              ("cats-spine-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        engine::Prefs::open(dir / "prefs.db");
        TableManager::firstLoadTablesNow();
        TableManager::loadTablesNow();
        auto& p = Player::PlayerRecords::instance().PlayerData();
        p.Name = "Whiskers";
        p.setCurGold(BigGold::parse(kThirtyDigits));
        p.ProfitSpeedUp = 2;
        p.CurrentMaxLv = 30;
        p.ProfitPersentIdList = {1, 2};
        p.ShopBuyNumList.assign(40, 3);
        // Thirty cats with CatId 1 to 30; IsBox is true for i = 0, 7, 14, 21 and 28, so the record
        // holds both kinds.
        for (int i = 0; i < 30; ++i) {
            Player::CatAllData c;
            c.Guid = Global::GenerateId();
            c.Index = i;
            c.CatId = 1 + i % 30;
            c.IsBox = i % 7 == 0;
            p.CatAllDataList.push_back(c);
        }
    }
    ~World() {
        // Close comes first so the database is no longer open when its folder is deleted.
        engine::Prefs::close();
        std::filesystem::remove_all(dir);
    }
};

// Built on the first call and shared from then on. Benchmarks call it before their timing loop,
// which keeps the set-up out of the measured time.
World& world() {
    static World w;
    return w;
}

void BM_PlayerDataSerialize(benchmark::State& state) {
    world();
    const auto& p = Player::PlayerRecords::instance().PlayerData();
    for (auto _ : state) {
        std::string text = engine::json::serialize(p);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_PlayerDataSerialize);

void BM_PlayerDataSerializeAndStore(benchmark::State& state) {
    world();
    const auto& p = Player::PlayerRecords::instance().PlayerData();
    for (auto _ : state) JsonHelper::Save(CacheKey::PlayerData, p);
}
BENCHMARK(BM_PlayerDataSerializeAndStore);

// What the every-second-save flush adds once per 10 minutes of play (SQLite, synchronous=FULL).
void BM_PlayerDataStoreAndFlush(benchmark::State& state) {
    world();
    const auto& p = Player::PlayerRecords::instance().PlayerData();
    for (auto _ : state) {
        JsonHelper::Save(CacheKey::PlayerData, p);
        // Flushing inside the loop makes each iteration pay for one store plus one full flush.
        engine::Prefs::save();
    }
}
BENCHMARK(BM_PlayerDataStoreAndFlush)->Unit(benchmark::kMicrosecond);

void BM_GmpDecimalText(benchmark::State& state) {
    const BigGold v = BigGold::parse(kThirtyDigits);
    // mpz_get_str needs the digits plus two bytes for a sign and the terminator: 32 here, so 64 is
    // enough. A longer kThirtyDigits must still fit.
    char buf[64];
    for (auto _ : state) {
        mpz_get_str(buf, 10, v.value().get_mpz_t());
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_GmpDecimalText);

void BM_SetCurrencyShow(benchmark::State& state) {
    const BigGold v = BigGold::parse(kThirtyDigits);
    for (auto _ : state) {
        std::string text = Global::SetCurrencyShow(v);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SetCurrencyShow);

void BM_Calculationresults(benchmark::State& state) {
    const BigGold v = BigGold::parse(kThirtyDigits);
    for (auto _ : state) {
        // The result goes into a fresh r and v stays const, so each iteration starts from the same
        // 30-digit value instead of a growing one.
        BigGold r = Global::Calculationresults(v, 1.07);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Calculationresults);

}  // namespace

BENCHMARK_MAIN();
