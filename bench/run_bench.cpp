// The cat run: laying the longest shipped map next to walking its table rows alone (the floor),
// one frame of the run's rules on the longest map next to the shortest (the path's length
// should not matter) against the 16.7 ms of a frame, and a challenge's start (the draw and the
// chain laid as one path) next to laying the same maps one by one.
#include <benchmark/benchmark.h>

#include "src/run/ChallengeRun.h"
#include "src/run/MapRun.h"
#include "src/run/RunSolver.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/terrainsData.h"
#include "src/tables/tilesData.h"

namespace {

size_t rowsOf(const mapsData& m) {
    size_t n = 0;
    for (int32_t t : m.Terrain)
        if (const terrainsData* row = TableWrapper<terrainsData>::Instance->GetData(t))
            n += row->TileGroup.size();
    return n;
}

const mapsData& pick(bool longest) {
    TableManager::loadTablesNow();
    const mapsData* best = nullptr;
    for (const auto& [id, m] : TableWrapper<mapsData>::Instance->GetDictionary())
        if (!best || (longest ? rowsOf(m) > rowsOf(*best) : rowsOf(m) < rowsOf(*best))) best = &m;
    return *best;
}

void BM_LayLongestMap(benchmark::State& state) {
    const mapsData& m = pick(true);
    size_t nodes = 0;
    for (auto _ : state) {
        RunPath p = LayMap(m);
        nodes = p.linkedPoints.size();
        benchmark::DoNotOptimize(p);
    }
    if (nodes != rowsOf(m)) state.SkipWithError("the map was not laid whole");
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_LayLongestMap)->Unit(benchmark::kMicrosecond);

// The floor: the same terrain and tile lookups, nothing laid.
void BM_WalkLongestMapRowsOnly(benchmark::State& state) {
    const mapsData& m = pick(true);
    for (auto _ : state) {
        size_t codes = 0;
        for (int32_t t : m.Terrain)
            if (const terrainsData* row = TableWrapper<terrainsData>::Instance->GetData(t))
                for (int32_t id : row->TileGroup)
                    if (const tilesData* tile = TableWrapper<tilesData>::Instance->GetData(id))
                        codes += tile->Code.size();
        benchmark::DoNotOptimize(codes);
    }
}
BENCHMARK(BM_WalkLongestMapRowsOnly)->Unit(benchmark::kMicrosecond);

// The longest challenge level's start: its maps drawn and chained, the cat placed.
int32_t longestChallenge() {
    TableManager::loadTablesNow();
    int32_t best = 0, most = 0;
    for (const auto& [id, c] : TableWrapper<challengeData>::Instance->GetDictionary())
        if (c.MapNumber > most) most = c.MapNumber, best = id;
    return best;
}

void BM_StartLongestChallenge(benchmark::State& state) {
    const int32_t level = longestChallenge();
    const catData* cat = TableWrapper<catData>::Instance->GetData(1);
    std::mt19937 rnd(1);
    ChallengeRun c;
    size_t nodes = 0, maps = 0;
    for (auto _ : state) {
        if (!c.Start(level, cat, true, rnd, 6)) state.SkipWithError("the challenge did not start");
        nodes = c.run.path.linkedPoints.size();
        maps = c.MapNumberList.size();
        benchmark::DoNotOptimize(c.run.pos1);
    }
    size_t laid = 0;
    for (int32_t id : c.MapNumberList)
        laid += rowsOf(*TableWrapper<mapsData>::Instance->GetData(id));
    if (nodes != laid) state.SkipWithError("the chain was not laid whole");
    state.counters["maps"] = static_cast<double>(maps);
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_StartLongestChallenge)->Unit(benchmark::kMicrosecond);

// The peer: the same drawn maps laid each alone.
void BM_LayTheSameMapsAlone(benchmark::State& state) {
    const catData* cat = TableWrapper<catData>::Instance->GetData(1);
    std::mt19937 rnd(1);
    ChallengeRun c;
    c.Start(longestChallenge(), cat, false, rnd, 6);
    for (auto _ : state)
        for (int32_t id : c.MapNumberList) {
            RunPath p = LayMap(*TableWrapper<mapsData>::Instance->GetData(id));
            benchmark::DoNotOptimize(p);
        }
}
BENCHMARK(BM_LayTheSameMapsAlone)->Unit(benchmark::kMicrosecond);

// One frame of the solver's winning run, restarted at its end; the taps come from the solution
// (the tutorial's overlays of map 1 are answered at once).
void runFrames(benchmark::State& state, bool longest) {
    const mapsData& m = pick(longest);
    const catData* cat = TableWrapper<catData>::Instance->GetData(1);
    const RunSolution s = RunSolver::solve(m.ID, cat);
    if (s.outcome != MapRun::Outcome::Won) {
        state.SkipWithError("the solver did not win the map");
        return;
    }
    std::vector<bool> tap(static_cast<size_t>(s.frames) + 2, false);
    for (const RunTap& t : s.taps)
        if (!t.tutorial) tap[static_cast<size_t>(t.frame)] = true;
    MapRun run;
    run.Start(m.ID, cat);
    int f = 1, wins = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        if (run.outcome != MapRun::Outcome::Running) {
            wins += run.outcome == MapRun::Outcome::Won;
            state.PauseTiming();
            run.Start(m.ID, cat);
            f = 1;
            state.ResumeTiming();
        }
        if (run.tutorialOpen) run.ClickTutorial();
        run.Step(RunSolver::kFrame, tap[static_cast<size_t>(f)]);
        ++f;
        ++frames;
    }
    if (frames > s.frames && wins == 0) state.SkipWithError("no run was won");
    state.counters["nodes"] = static_cast<double>(run.path.linkedPoints.size());
}

void BM_RunFrameLongestMap(benchmark::State& state) {
    runFrames(state, true);
}
BENCHMARK(BM_RunFrameLongestMap);

void BM_RunFrameShortestMap(benchmark::State& state) {
    runFrames(state, false);
}
BENCHMARK(BM_RunFrameShortestMap);

}  // namespace

BENCHMARK_MAIN();
