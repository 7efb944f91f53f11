// Cuts the power under the store, at random points of a save and between saves, and checks
// what the disk would then hold: after every cut the store must open and hold exactly the
// state of the last completed save, or for a cut during a save, the state before or after it.
// A killed process cannot show this, since the page cache keeps every write it accepted.
//
// The same rounds run against a store whose pragmas were changed (synchronous=OFF, journal
// off) and must catch the loss there, so a check that cannot fail would be seen.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <variant>

#include "engine/log/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "tests/engine/prefs/TempFolder.h"
#include "tests/support/ForcedPragma.h"
#include "tests/support/PowerCutVfs.h"

namespace engine {
namespace {

using cats::testing::ForcedPragma;
using cats::testing::PowerCutVfs;
using Value = std::variant<std::string, int32_t, float>;
using State = std::map<std::string, Value>;

constexpr int kKeyCount = 40;

std::string keyName(int k) {
    return "key" + std::to_string(k);
}

bool holds(const PrefsStore& store, const std::string& key, const Value& value) {
    if (auto s = std::get_if<std::string>(&value))
        return store.getString(key, "\x01 not this") == *s;
    if (auto i = std::get_if<int32_t>(&value)) return store.getInt(key, *i ^ 1) == *i;
    float f = std::get<float>(value);
    return std::bit_cast<uint32_t>(store.getFloat(key, -f - 1.0f)) == std::bit_cast<uint32_t>(f);
}

bool storeHolds(const PrefsStore& store, const State& state) {
    for (int k = 0; k < kKeyCount; ++k) {
        std::string key = keyName(k);
        auto it = state.find(key);
        if (store.hasKey(key) != (it != state.end())) return false;
        if (it != state.end() && !holds(store, key, it->second)) return false;
    }
    return true;
}

std::string describe(const PrefsStore& store, const State& before, const State& after) {
    std::string out;
    for (int k = 0; k < kKeyCount; ++k) {
        std::string key = keyName(k);
        auto matches = [&](const State& s) {
            auto it = s.find(key);
            return store.hasKey(key) == (it != s.end()) &&
                   (it == s.end() || holds(store, key, it->second));
        };
        bool old = matches(before), now = matches(after);
        if (!old || !now) out += " " + key + (old ? "=before" : now ? "=after" : "=neither");
    }
    return out;
}

void applyChanges(PrefsStore& store, State& state, std::mt19937& random) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    if (pick(50) == 0) {
        store.deleteAll();
        state.clear();
    }
    for (int n = 1 + pick(12); n > 0; --n) {
        std::string key = keyName(pick(kKeyCount));
        Value value;
        switch (pick(5)) {
            case 0:
                store.deleteKey(key);
                state.erase(key);
                continue;
            case 1:
                value = static_cast<int32_t>(random());
                break;
            case 2:
                value = std::uniform_real_distribution<float>(-1e6f, 1e6f)(random);
                break;
            default:
                // Long enough that the table spans several pages and a save touches more than one.
                value =
                    std::string(static_cast<size_t>(pick(400)), static_cast<char>('a' + pick(26)));
                break;
        }
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) store.setString(key, v);
                if constexpr (std::is_same_v<T, int32_t>) store.setInt(key, v);
                if constexpr (std::is_same_v<T, float>) store.setFloat(key, v);
            },
            value);
        state[key] = value;
    }
}

struct Outcome {
    int rounds = 0;
    int cutsDuringSave = 0;
    int rolledBack = 0;   // cuts during a save that left the state before it
    std::string failure;  // empty while every cut left a state that is allowed
};

// Saves, cuts and reopens `rounds` times, or until a cut leaves a state that is not allowed.
Outcome runRounds(PowerCutVfs& vfs, const std::filesystem::path& folder, int rounds,
                  uint32_t seed) {
    std::mt19937 random(seed);
    const std::filesystem::path file = folder / "prefs.db";
    State committed;
    Outcome out;
    // Cut points are drawn up to a little past the length of the last whole save, so most
    // cuts land inside one and some just after its commit.
    uint64_t saveLength = 8;
    for (int round = 0; round < rounds; ++round) {
        out.rounds = round + 1;
        State next = committed;
        bool saved = false;
        bool duringSave = random() % 3 != 0;
        {
            PrefsStore store(file);
            if (!store.isPersistent()) {
                out.failure = "round " + std::to_string(round) + ": the store did not open";
                return out;
            }
            if (!storeHolds(store, committed)) {
                out.failure = "round " + std::to_string(round) + ": reopened without a cut and" +
                              " lost:" + describe(store, committed, committed);
                return out;
            }
            applyChanges(store, next, random);
            if (duringSave) vfs.cutAfter(1 + random() % (saveLength + saveLength / 2 + 1));
            uint64_t before = vfs.operations();
            saved = store.save();
            if (!vfs.powerOff()) saveLength = std::max<uint64_t>(1, vfs.operations() - before);
            if (!vfs.powerOff()) {
                // A clean close now and then, so checkpoints and the WAL's removal are cut too.
                if (random() % 8 != 0) vfs.cutNow();
            }
            if (vfs.powerOff()) out.cutsDuringSave += duringSave && !saved;
        }
        if (!vfs.powerOff()) vfs.cutNow();
        auto loss = static_cast<PowerCutVfs::Loss>(random() % 4);
        vfs.restore(loss, random);

        PrefsStore reopened(file);
        std::string where = "round " + std::to_string(round) + " (loss " +
                            std::to_string(static_cast<int>(loss)) + ", save " +
                            (saved ? "returned true" : "was cut") + "):";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
                out.failure = where + " the file was found broken and moved aside";
                return out;
            }
        }
        if (storeHolds(reopened, next)) {
            committed = next;
        } else if (!saved && storeHolds(reopened, committed)) {
            ++out.rolledBack;
        } else {
            out.failure = where + describe(reopened, committed, next);
            return out;
        }
    }
    return out;
}

class PrefsPowerCutTest : public ::testing::Test {
protected:
    // Every failed save logs an error; thousands of them would bury the test's own output.
    void SetUp() override { Log::setPrintLevel(LogKind::Exception); }
    void TearDown() override { Log::setPrintLevel(LogKind::Error); }

    testing::TempFolder folder_;
    PowerCutVfs vfs_;
};

TEST_F(PrefsPowerCutTest, EveryCutLeavesTheLastSaveOrTheOneBefore) {
    constexpr int kRounds = 2000;
    auto start = std::chrono::steady_clock::now();
    Outcome out = runRounds(vfs_, folder_.path(), kRounds, 20261223);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(out.failure, "");
    EXPECT_EQ(out.rounds, kRounds);
    // The rounds must have cut inside saves often, and some of those cuts must have rolled back.
    EXPECT_GT(out.cutsDuringSave, kRounds / 4);
    EXPECT_GT(out.rolledBack, kRounds / 10);
    std::printf(
        "power cut: %d rounds, %d cuts during a save (%d rolled back), %llu file "
        "operations, %.2f s\n",
        out.rounds, out.cutsDuringSave, out.rolledBack,
        static_cast<unsigned long long>(vfs_.operations()), seconds);
}

// The negative controls: the same rounds must catch the loss once the store's pragmas are
// weakened, each of which the store's promise depends on.
TEST_F(PrefsPowerCutTest, CatchesTheLossWithoutSync) {
    ForcedPragma weaker("synchronous", "PRAGMA synchronous=OFF");
    Outcome out = runRounds(vfs_, folder_.path(), 500, 7);
    EXPECT_NE(out.failure, "") << "500 rounds without a sync found no loss";
    std::printf("without sync: %s\n", out.failure.c_str());
}

TEST_F(PrefsPowerCutTest, CatchesTheLossWithoutJournal) {
    ForcedPragma weaker("journal_mode", "PRAGMA journal_mode=OFF");
    Outcome out = runRounds(vfs_, folder_.path(), 500, 7);
    EXPECT_NE(out.failure, "") << "500 rounds without a journal found no loss";
    std::printf("without journal: %s\n", out.failure.c_str());
}

}  // namespace
}  // namespace engine
